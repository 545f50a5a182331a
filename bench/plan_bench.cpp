// The planned phrase search phrase by phrase: what it read and how long it
// took, beside the search that reads every unit's list whole.
//
//   plan_bench explain --data DIR [--repeat R] PHRASE...
//       For each phrase (typed as in the search bar): the plan's lists in
//       the order they were matched, each with its size and the bytes read
//       of it, and the median time of the index search alone (search_counts
//       on the open index) with the side data and without, at the threads
//       the process may use (CORVEL_SEARCH_THREADS=1 for one).
//   plan_bench check --data DIR [--phrases N] [--seed N]
//       Draws N phrases (default 20,000) of 2 to 30 units from random places
//       of the folder's searchable texts (VeltarTO.sdt), some with a unit
//       changed, some said twice over, some one unit repeated; answers each
//       planned, from the units' lists, and by a scan of the texts; prints
//       how many were found, planned and different (exit status 1 when any
//       differs). The seed is taken from the clock unless given, and printed.
//   plan_bench time --data DIR [--pair-file PATH] [--seed N] [--repeat R]
//       Draws the classes of phrases peers_bench draws (peers/phrase_draw.h)
//       with a printed seed and times the index search alone on each
//       (search_counts on the open index, the median of R runs), with the
//       pair file beside the index or the one given (to compare builds of
//       it): per class the geometric mean, p95 and slowest phrase, and the
//       pair file's size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/text_index.h"
#include "corpus/texts/text_store.h"
#include "peers/phrase_draw.h"
#include "peers/searchable_export.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

double median_us(int repeat, const std::function<void()>& run) {
  run();
  std::vector<double> us;
  for (int k = 0; k < repeat; ++k) {
    const auto start = Clock::now();
    run();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

int explain(const std::string& data, int repeat, const std::vector<std::string>& phrases) {
  const std::string cat = in_folder(data, "Veltar.sdc");
  TextIndex index;
  if (index.open(index_word_file(cat, ""), index_posting_file(cat, "")) != IndexStatus::Ok) {
    std::fprintf(stderr, "plan_bench: cannot open the index of %s\n", data.c_str());
    return 2;
  }
  std::printf("side data: %s\n", index.has_pair_file() ? "open" : "none");
  for (const std::string& typed : phrases) {
    const std::u16string term = normalise_query(from_utf8(typed));
    PhraseExplain ex;
    SearchOptions with, without;
    with.explain = &ex;
    without.use_side_data = false;
    SearchHits hits;
    index.search_counts(term, hits, with);
    const long long texts = hits.text_count, hit_count = hits.hit_count;
    SearchOptions timed;
    const double planned_us = median_us(repeat, [&] { index.search_counts(term, hits, timed); });
    const double whole_us = median_us(repeat, [&] { index.search_counts(term, hits, without); });
    std::printf("%s: %lld texts %lld hits, %s, %.1f µs (whole lists %.1f µs), est %llu B, read %llu B\n",
                typed.c_str(), texts, hit_count, ex.planned ? "planned" : "whole lists", planned_us, whole_us,
                static_cast<unsigned long long>(ex.estimated_bytes), static_cast<unsigned long long>(ex.read_bytes));
    for (const PhraseComponent& c : ex.components)
      std::printf("   %-8s %-6s %-13s size %10llu B  read %10llu B\n", to_utf8(c.units).c_str(), c.length == 3 ? "triple" : c.length == 2 ? "pair" : "unit",
                  c.by_candidate ? "by candidate" : "whole", static_cast<unsigned long long>(c.estimated_bytes),
                  static_cast<unsigned long long>(c.read_bytes));
  }
  return 0;
}

// The searchable texts as units numbered in order of first sight, with
// where each unit stands: a phrase is found by looking at every place of its
// first unit, nothing shared with the index.
struct ScannedTexts {
  std::map<std::u16string, uint32_t> number;
  std::vector<std::u16string> unit;
  std::vector<std::vector<uint32_t>> texts;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> places;

  bool read(const std::string& store_path) {
    TextStore store;
    if (!store.open_store(store_path)) return false;
    for (int k = 0; k < store.text_count(); ++k) {
      texts.emplace_back();
      const std::optional<std::u16string> t = store.text(k);
      if (!t) continue;
      for (const std::u16string& u : unit_strings(*t)) {
        const auto [it, added] = number.try_emplace(u, static_cast<uint32_t>(number.size()));
        if (added) {
          places.emplace_back();
          unit.push_back(u);
        }
        places[it->second].emplace_back(k, static_cast<uint32_t>(texts.back().size()));
        texts.back().push_back(it->second);
      }
    }
    return !texts.empty();
  }

  // Per text holding the phrase, in store order, where each occurrence ends.
  std::vector<std::vector<uint32_t>> find(std::u16string_view phrase) const {
    std::vector<std::vector<uint32_t>> out;
    std::vector<uint32_t> q;
    for (const std::u16string& u : unit_strings(phrase)) {
      const auto it = number.find(u);
      if (it == number.end()) return out;
      q.push_back(it->second);
    }
    if (q.empty()) return out;
    uint32_t last_text = UINT32_MAX;
    for (const auto& [t, p] : places[q[0]]) {
      const std::vector<uint32_t>& units = texts[t];
      if (p + q.size() > units.size() || !std::equal(q.begin(), q.end(), units.begin() + p)) continue;
      if (t != last_text) out.emplace_back();
      last_text = t;
      out.back().push_back(static_cast<uint32_t>(p + q.size() - 1));
    }
    return out;
  }
};

int check(const std::string& data, size_t count, uint64_t seed) {
  const std::string cat = in_folder(data, "Veltar.sdc");
  TextIndex index;
  if (index.open(index_word_file(cat, ""), index_posting_file(cat, "")) != IndexStatus::Ok || !index.has_pair_file()) {
    std::fprintf(stderr, "plan_bench: cannot open the index of %s with its pair file\n", data.c_str());
    return 2;
  }
  ScannedTexts scanned;
  if (!scanned.read(second_text_store_file(cat))) {
    std::fprintf(stderr, "plan_bench: cannot read the searchable texts of %s\n", data.c_str());
    return 2;
  }
  std::printf("seed %llu (--seed %llu repeats this run)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  size_t checked = 0, found = 0, planned = 0, differ = 0;
  uint64_t read_planned = 0, read_whole = 0;
  const auto start = Clock::now();
  while (checked < count) {
    const std::vector<uint32_t>& t = scanned.texts[rng() % scanned.texts.size()];
    if (t.size() < 2) continue;
    const size_t len = std::min<size_t>(t.size(), 2 + (rng() % 4 == 0 ? rng() % 29 : rng() % 6));
    const size_t at = rng() % (t.size() - len + 1);
    std::u16string q;
    for (size_t i = at; i < at + len; ++i) q += scanned.unit[t[i]];
    switch (rng() % 8) {
      case 0: q[rng() % q.size()] = static_cast<char16_t>(0x4E00 + rng() % 0x5000); break;
      case 1: q += q; break;
      case 2: q = std::u16string(2 + rng() % 5, q[0]); break;
      default: break;
    }
    q = normalise_query(q);
    if (unit_count(q) < 2) continue;
    ++checked;
    PhraseExplain explain;
    SearchOptions with, without;
    with.explain = &explain;
    without.use_side_data = false;
    const std::optional<PostingList> a = index.search(q, with), b = index.search(q, without);
    bool same = a.has_value() && b.has_value() && a->text_count() == b->text_count();
    std::vector<std::vector<uint32_t>> ends;
    if (same)
      for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
        same = same && (*i).text_id == (*j).text_id && std::ranges::equal((*i).positions, (*j).positions);
        ends.emplace_back((*i).positions.begin(), (*i).positions.end());
      }
    same = same && ends == scanned.find(q);
    if (!same && ++differ <= 20) std::printf("  differs: %s\n", to_utf8(q).c_str());
    found += a && !a->empty();
    if (explain.planned) {
      ++planned;
      read_planned += explain.read_bytes;
      read_whole += index.posting_bytes(q);
    }
  }
  std::printf("%zu phrases in %.1f s: %zu found, %zu planned (reading %.4f of the units' lists), %zu differ from the "
              "units' lists or the scan\n",
              checked, std::chrono::duration<double>(Clock::now() - start).count(), found, planned,
              read_whole ? double(read_planned) / double(read_whole) : 0.0, differ);
  return differ == 0 && index.has_pair_file() ? 0 : 1;
}

int time_classes(const std::string& data, const std::string& pair_file, uint64_t seed, int repeat) {
  const std::string cat = in_folder(data, "Veltar.sdc");
  TextIndex index;
  if (index.open(index_word_file(cat, ""), index_posting_file(cat, "")) != IndexStatus::Ok) {
    std::fprintf(stderr, "plan_bench: cannot open the index of %s\n", data.c_str());
    return 2;
  }
  if (!pair_file.empty() && index.attach_pair_file(pair_file) != PairIndex::OpenResult::Ok) {
    std::fprintf(stderr, "plan_bench: cannot use the pair file %s\n", pair_file.c_str());
    return 2;
  }
  bench::SearchableExport texts;
  std::string error;
  if (!texts.read(second_text_store_file(cat), &error)) {
    std::fprintf(stderr, "plan_bench: %s\n", error.c_str());
    return 2;
  }
  std::printf("seed %llu (--seed %llu repeats this run), pair file %s\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed), index.has_pair_file() ? "open" : "none");
  const std::vector<bench::Phrase> phrases = bench::draw_phrases(texts, seed, bench::DrawCounts{}, 6);
  std::map<std::string, std::vector<std::pair<double, std::string>>> by_class;
  std::vector<std::string> order;
  for (const bench::Phrase& p : phrases) {
    const std::u16string term = normalise_query(p.typed);
    SearchHits hits;
    const double us = median_us(repeat, [&] { index.search_counts(term, hits); });
    if (!by_class.count(p.group)) order.push_back(p.group);
    by_class[p.group].emplace_back(us, to_utf8(p.typed));
  }
  std::printf("%-14s %5s %9s %9s %9s  %s\n", "class", "n", "geomean", "p95", "max", "slowest");
  for (const std::string& g : order) {
    std::vector<std::pair<double, std::string>>& v = by_class[g];
    std::sort(v.begin(), v.end());
    double logs = 0;
    for (const auto& [us, _] : v) logs += std::log(std::max(us, 0.001));
    const double p95 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.95 * v.size())) - 1)].first;
    std::printf("%-14s %5zu %9.2f %9.2f %9.2f  %s\n", g.c_str(), v.size(), std::exp(logs / v.size()), p95,
                v.back().first, v.back().second.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: plan_bench explain --data DIR [--repeat R] PHRASE...\n"
      "       plan_bench check --data DIR [--phrases N] [--seed N]\n"
      "       plan_bench time --data DIR [--pair-file PATH] [--seed N] [--repeat R]\n";
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  std::string data, pair_file;
  int repeat = 31;
  size_t phrases = 20000;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::vector<std::string> rest;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::stoi(argv[++i]));
    else if (a == "--phrases" && i + 1 < argc) phrases = std::stoul(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::stoull(argv[++i]);
    else if (a == "--pair-file" && i + 1 < argc) pair_file = argv[++i];
    else rest.push_back(a);
  }
  if (data.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (command == "explain") return explain(data, repeat, rest);
  if (command == "check" && rest.empty()) return check(data, phrases, seed);
  if (command == "time" && rest.empty()) return time_classes(data, pair_file, seed, repeat);
  std::fputs(kUsage, stderr);
  return 2;
}
