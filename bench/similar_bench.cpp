// The similar search (相似檢索) and the parallel passages on a data folder,
// on quotations drawn afresh each run and changed, beside tre-agrep and a
// plain scan of every window.
//
//   similar_bench --data DIR [--seed N] [--per-class N] [--peers N]
//                 [--brute N] [--stanzas N] [--work DIR] [--cli PATH]
//
// The seed is taken from the clock unless --seed repeats a run; it is
// printed first. Classes: passages of 8, 12, 20 and 30 units drawn from the
// texts by length, each changed by 0 to K edits (substitutions; with indels
// also units put in or left out, each edit one of the three), searched with
// K = 1 and 2, with and without indels: --per-class of each (500).
//
//   corvel 1, corvel N  the search (corpus/similar) on an index and store
//                       opened once, in a process of its own at one thread
//                       (CORVEL_SEARCH_THREADS=1) and at the default
//                       width: each query once, after 20 unmeasured;
//   cli (process)       corvel-cli search --kind similar --count as a whole
//                       process, on --peers queries of the class (10);
//   tre-agrep           tre-agrep -k -c -E K (with -D and -I past K for
//                       substitutions only) over the store exported one
//                       text a line, every unit one code point, as a whole
//                       process, on the same queries;
//   brute               every window of every text measured in this
//                       process (the tests' oracle), on --brute queries of
//                       the class (3).
//
// Every answer is checked: the texts tre-agrep counts and those the brute
// scan finds against Corvel's, and Corvel's at both widths against each
// other. Then the parallels of --stanzas four-line stanzas (100) drawn from
// the texts' bodies, at both widths. Prints per class n, median and p95;
// ratios of tre-agrep to corvel 1 in process and to the cli as a process.
// The figures are printed, never asserted. Exit status 1 when an answer
// differs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/parallel_passages.h"
#include "corpus/similar/similar_search.h"
#include "corpus/base/task_pool.h"
#include "peers/process_run.h"
#include "similar_oracle.h"
#include "text/file_bytes.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

namespace corvel::bench {
namespace {

using Clock = std::chrono::steady_clock;

double since_us(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Class {
  size_t length;
  uint32_t k;
  bool indels;
  std::string name() const {
    return std::to_string(length) + " K=" + std::to_string(k) + (indels ? " indels" : "");
  }
};

struct Query {
  size_t class_index;
  std::u16string term;
  std::vector<uint32_t> codes;
};

struct Opened {
  TextIndex index;
  SearchableTextStore store;
  bool open(const std::string& folder, std::string& error) {
    const std::string catalogue = in_folder(folder, "Veltar.sdc");
    if (index.open(index_word_file(catalogue, ""), index_posting_file(catalogue, "")) != IndexStatus::Ok) {
      error = "cannot open the full-text index of " + catalogue;
      return false;
    }
    if (open_searchable_text_store(store, index, index_posting_file(catalogue, "")) != SearchableTextStore::OpenResult::kOk) {
      error = "no searchable-text store beside the index of " + catalogue;
      return false;
    }
    return true;
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[at];
}

// ---- the child: the searches, timed, in a process of their own ----

int similar_child(const std::string& folder, const std::string& queries_file) {
  Opened opened;
  std::string error;
  if (!opened.open(folder, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  SimilarSearch search(opened.index, opened.store);
  std::ifstream in(queries_file);
  struct Line {
    uint32_t k;
    bool indels;
    std::u16string term;
  };
  std::vector<Line> lines;
  std::string term;
  for (uint32_t k, indels; in >> k >> indels >> term;) lines.push_back({k, indels != 0, from_utf8(term)});
  for (size_t w = 0; w < std::min<size_t>(20, lines.size()); ++w) search.run(lines[w].term, {lines[w].k, lines[w].indels});
  std::printf("%zu\n", TaskPool::shared().width());
  for (const Line& l : lines) {
    const Clock::time_point start = Clock::now();
    const SimilarAnswer a = search.run(normalise_query(l.term), {l.k, l.indels});
    const double us = since_us(start);
    std::printf("%.1f %d %zu %zu\n", us, static_cast<int>(a.status), a.text_count(), a.matches.size());
  }
  return 0;
}

int parallels_child(const std::string& folder, const std::string& stanzas_file) {
  Opened opened;
  std::string error;
  if (!opened.open(folder, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ParallelSearch search(opened.index, opened.store);
  std::ifstream in(stanzas_file);
  std::vector<std::array<uint32_t, 3>> stanzas;
  for (uint32_t t, b, e; in >> t >> b >> e;) stanzas.push_back({t, b, e});
  for (size_t w = 0; w < std::min<size_t>(5, stanzas.size()); ++w) search.find_in_text(stanzas[w][0], stanzas[w][1], stanzas[w][2]);
  std::printf("%zu\n", TaskPool::shared().width());
  for (const auto& s : stanzas) {
    const Clock::time_point start = Clock::now();
    const ParallelAnswer a = search.find_in_text(s[0], s[1], s[2]);
    const double us = since_us(start);
    std::printf("%.1f %d %zu\n", us, static_cast<int>(a.status), a.parallels.size());
  }
  return 0;
}

// ---- drawing ----

struct Corpus {
  std::vector<std::vector<uint32_t>> texts;
  uint64_t total = 0;
};

Corpus read_units(const SearchableTextStore& store) {
  Corpus c;
  c.texts.resize(store.text_count());
  for (uint32_t t = 0; t < store.text_count(); ++t) {
    const std::optional<UnitCodes> units = store.units(t);
    if (!units) continue;
    c.texts[t].reserve(units->size());
    for (size_t p = 0; p < units->size(); ++p) c.texts[t].push_back((*units)[p]);
    c.total += units->size();
  }
  return c;
}

std::vector<Query> draw_queries(const Corpus& corpus, const SearchableTextStore& store, const std::vector<Class>& classes,
                                size_t per_class, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Query> out;
  auto some_code = [&] {
    for (;;) {
      const auto& t = corpus.texts[random() % corpus.texts.size()];
      if (!t.empty()) return t[random() % t.size()];
    }
  };
  for (size_t c = 0; c < classes.size(); ++c) {
    const Class& cls = classes[c];
    for (size_t n = 0; n < per_class;) {
      uint64_t at = std::uniform_int_distribution<uint64_t>(0, corpus.total - 1)(random);
      size_t t = 0;
      while (at >= corpus.texts[t].size()) at -= corpus.texts[t++].size();
      const auto& text = corpus.texts[t];
      if (text.size() < cls.length) continue;
      const size_t start = std::uniform_int_distribution<size_t>(0, text.size() - cls.length)(random);
      std::vector<uint32_t> codes(text.begin() + static_cast<std::ptrdiff_t>(start),
                                  text.begin() + static_cast<std::ptrdiff_t>(start + cls.length));
      const uint32_t changes = static_cast<uint32_t>(random() % (cls.k + 1));
      for (uint32_t e = 0; e < changes; ++e) {
        const size_t p = random() % codes.size();
        const int kind = cls.indels ? static_cast<int>(random() % 3) : 0;
        if (kind == 0) codes[p] = some_code();
        else if (kind == 1) codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(p), some_code());
        else codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(p));
      }
      std::u16string term;
      for (uint32_t code : codes) term += store.unit_of(code);
      size_t cut = 0;
      for_each_unit(term, [&](size_t, size_t) { ++cut; });
      // A query the search bar can be given: each unit spelt alone, and
      // nothing the normalisation would change.
      if (cut != codes.size() || normalise_query(term) != term || term.find(u' ') != std::u16string::npos) continue;
      if (largest_difference_count(codes.size()) < cls.k) continue;
      out.push_back({c, std::move(term), std::move(codes)});
      ++n;
    }
  }
  return out;
}

// ---- the peers ----

// The store as one text a line, each unit one code point (a stand-in of
// plane 15 for a unit that is none), as tre-agrep is given it.
struct Export {
  std::unordered_map<uint32_t, char32_t> point_of;  // code -> code point
  std::string path;
};

bool write_export(const Corpus& corpus, const SearchableTextStore& store, Export& e, std::string& error) {
  char32_t next = 0xF0000;
  auto point = [&](uint32_t code) {
    auto found = e.point_of.find(code);
    if (found != e.point_of.end()) return found->second;
    const std::u16string_view unit = store.unit_of(code);
    char32_t p;
    if (unit.size() == 1 && !(unit[0] >= 0xD800 && unit[0] <= 0xDFFF)) p = unit[0];
    else if (unit.size() == 2 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF)
      p = 0x10000 + ((char32_t(unit[0]) - 0xD800) << 10) + (unit[1] - 0xDC00);
    else p = next++;
    e.point_of.emplace(code, p);
    return p;
  };
  std::u16string all;
  for (const auto& text : corpus.texts) {
    for (uint32_t code : text) {
      const char32_t p = point(code);
      if (p < 0x10000) {
        all.push_back(static_cast<char16_t>(p));
      } else {
        all.push_back(static_cast<char16_t>(0xD800 + ((p - 0x10000) >> 10)));
        all.push_back(static_cast<char16_t>(0xDC00 + ((p - 0x10000) & 0x3FF)));
      }
    }
    all.push_back(u'\n');
  }
  const std::string bytes = to_utf8(all);
  if (!write_file_atomically(e.path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
    error = "cannot write " + e.path;
    return false;
  }
  return true;
}

std::string exported(const Export& e, const std::vector<uint32_t>& codes) {
  std::u16string s;
  for (uint32_t code : codes) {
    const char32_t p = e.point_of.at(code);
    if (p < 0x10000) s.push_back(static_cast<char16_t>(p));
    else {
      s.push_back(static_cast<char16_t>(0xD800 + ((p - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((p - 0x10000) & 0x3FF)));
    }
  }
  return to_utf8(s);
}

// The brute force: every window of every text, measured as the tests'
// oracle measures them (one table per start, each row over the whole
// query, stopping where a row has gone past K).
struct BruteCount {
  size_t texts = 0, places = 0;
};
BruteCount brute_scan(const Corpus& corpus, const std::vector<uint32_t>& query, MatchRule rule) {
  BruteCount count;
  for (const auto& text : corpus.texts) {
    const size_t n = oracle::places(oracle::windows_within_by_rows(query, text, rule), query.size()).size();
    count.texts += n > 0 ? 1 : 0;
    count.places += n;
  }
  return count;
}

struct Timed {
  double us = 0;
  int status = 0;
  size_t texts = 0, hits = 0;
};

// Runs the child at a width ("" the default), one line per query.
bool run_child(const std::string& self, const std::vector<std::string>& args, const std::string& width, size_t count,
               std::vector<Timed>& out, size_t& threads, bool parallels) {
  std::vector<std::string> argv = {self};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessRun run =
      run_process(argv, {width.empty() ? "CORVEL_SEARCH_THREADS" : "CORVEL_SEARCH_THREADS=" + width});
  if (run.exit_code != 0) return false;
  std::istringstream in(run.out);
  in >> threads;
  out.assign(count, Timed{});
  for (Timed& t : out) {
    if (parallels ? !(in >> t.us >> t.status >> t.hits) : !(in >> t.us >> t.status >> t.texts >> t.hits)) return false;
  }
  return true;
}

std::string ms(double us) {
  char buf[32];
  std::snprintf(buf, sizeof buf, us >= 100000 ? "%.0f" : us >= 1000 ? "%.1f" : "%.2f", us / 1000);
  return buf;
}

int usage() {
  std::fprintf(stderr,
               "usage: similar_bench --data DIR [--seed N] [--per-class N] [--peers N] [--brute N] [--stanzas N]\n"
               "                     [--work DIR] [--cli PATH]\n");
  return 2;
}

}  // namespace
}  // namespace corvel::bench

int main(int argc, char** argv) {
  using namespace corvel;
  using namespace corvel::bench;
  std::string data, work, cli;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  size_t per_class = 500, peers = 10, brute = 3, stanza_count = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--similar-child" && i + 2 < argc) return similar_child(argv[i + 2], argv[i + 1]);
    if (a == "--parallels-child" && i + 2 < argc) return parallels_child(argv[i + 2], argv[i + 1]);
    if (a == "--data") data = value();
    else if (a == "--work") work = value();
    else if (a == "--cli") cli = value();
    else if (a == "--seed") seed = std::stoull(value());
    else if (a == "--per-class") per_class = std::stoul(value());
    else if (a == "--peers") peers = std::stoul(value());
    else if (a == "--brute") brute = std::stoul(value());
    else if (a == "--stanzas") stanza_count = std::stoul(value());
    else return usage();
  }
  if (data.empty()) return usage();
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  if (cli.empty()) cli = (std::filesystem::path(self).parent_path().parent_path() / "tools" / "corvel-cli").string();
  if (work.empty()) work = (std::filesystem::path(data).parent_path() / "similar-bench").string();
  std::filesystem::create_directories(work);
  std::printf("seed %llu (--seed %llu repeats this run)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));

  Opened opened;
  std::string error;
  if (!opened.open(data, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const Corpus corpus = read_units(opened.store);
  std::printf("data %s: %zu texts, %llu units\n", data.c_str(), corpus.texts.size(),
              static_cast<unsigned long long>(corpus.total));
  std::vector<Class> classes;
  for (size_t length : {8, 12, 20, 30})
    for (uint32_t k : {1u, 2u})
      for (bool indels : {false, true}) classes.push_back({length, k, indels});
  const std::vector<Query> queries = draw_queries(corpus, opened.store, classes, per_class, seed);
  const std::string queries_file = work + "/queries-" + std::to_string(seed) + ".txt";
  {
    std::ofstream out(queries_file);
    for (const Query& q : queries)
      out << classes[q.class_index].k << ' ' << (classes[q.class_index].indels ? 1 : 0) << ' ' << to_utf8(q.term) << '\n';
  }

  // Corvel at one thread and at the default width.
  std::vector<Timed> one, wide;
  size_t one_threads = 0, wide_threads = 0;
  if (!run_child(self, {"--similar-child", queries_file, data}, "1", queries.size(), one, one_threads, false) ||
      !run_child(self, {"--similar-child", queries_file, data}, "", queries.size(), wide, wide_threads, false)) {
    std::fprintf(stderr, "the timed searches failed\n");
    return 2;
  }
  bool differs = false;
  size_t refused = 0;
  for (size_t q = 0; q < queries.size(); ++q) {
    if (one[q].texts != wide[q].texts || one[q].hits != wide[q].hits || one[q].status != wide[q].status) {
      std::printf("differs at %s width: %s\n", classes[queries[q].class_index].name().c_str(), to_utf8(queries[q].term).c_str());
      differs = true;
    }
    refused += one[q].status != 0;
  }

  // The peers on a few queries of each class.
  Export exported_store;
  exported_store.path = work + "/export.txt";
  if (peers > 0 && !write_export(corpus, opened.store, exported_store, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  struct ClassFigures {
    std::vector<double> one, wide, tre, cli, brute, one_on_peers;
  };
  std::vector<ClassFigures> figures(classes.size());
  std::vector<size_t> taken_peers(classes.size(), 0), taken_brute(classes.size(), 0);
  for (size_t q = 0; q < queries.size(); ++q) {
    const size_t c = queries[q].class_index;
    const Class& cls = classes[c];
    if (one[q].status == 0) {
      figures[c].one.push_back(one[q].us);
      figures[c].wide.push_back(wide[q].us);
    }
    if (one[q].status != 0) continue;
    if (taken_peers[c] < peers) {
      ++taken_peers[c];
      figures[c].one_on_peers.push_back(one[q].us);
      const std::string k = std::to_string(cls.k), over = std::to_string(cls.k + 1);
      std::vector<std::string> tre = {"tre-agrep", "-k", "-c", "-E", k};
      if (!cls.indels) tre.insert(tre.end(), {"-D", over, "-I", over});
      tre.insert(tre.end(), {"--", exported(exported_store, queries[q].codes), exported_store.path});
      const ProcessRun t = run_process(tre, {"LC_ALL=C.UTF-8"});
      figures[c].tre.push_back(t.wall_us);
      const size_t tre_texts = t.out.empty() ? 0 : std::stoul(t.out);
      if (tre_texts != one[q].texts) {
        std::printf("tre-agrep counts %zu texts, Corvel %zu: %s (%s)\n", tre_texts, one[q].texts,
                    to_utf8(queries[q].term).c_str(), cls.name().c_str());
        differs = true;
      }
      std::vector<std::string> cli_args = {cli, "search", "--data", data, "--kind", "similar", "--count", "--max-diff", k};
      if (cls.indels) cli_args.push_back("--indels");
      cli_args.insert(cli_args.end(), {"--", to_utf8(queries[q].term)});
      const ProcessRun r = run_process(cli_args);
      figures[c].cli.push_back(r.wall_us);
      if (r.exit_code != 0) {
        std::printf("corvel-cli failed on %s\n", to_utf8(queries[q].term).c_str());
        differs = true;
      }
    }
    if (taken_brute[c] < brute) {
      ++taken_brute[c];
      const Clock::time_point start = Clock::now();
      const BruteCount b = brute_scan(corpus, queries[q].codes, {cls.k, cls.indels});
      figures[c].brute.push_back(since_us(start));
      if (b.texts != one[q].texts || b.places != one[q].hits) {
        std::printf("the brute scan finds %zu places in %zu texts, Corvel %zu in %zu: %s (%s)\n", b.places, b.texts,
                    one[q].hits, one[q].texts, to_utf8(queries[q].term).c_str(), cls.name().c_str());
        differs = true;
      }
    }
  }

  std::printf("\n%zu quotations a class, changed by 0 to K edits; times in ms (median / p95)\n", per_class);
  std::printf("corvel 1 and corvel %zu: in process; cli and tre-agrep: whole processes on %zu a class; brute: %zu a class\n\n",
              wide_threads, peers, brute);
  std::printf("%-17s %5s %15s %15s %15s %15s %12s %9s %9s\n", "class", "n", "corvel 1", "corvel N", "cli (process)",
              "tre-agrep", "brute", "tre/c1", "tre/cli");
  for (size_t c = 0; c < classes.size(); ++c) {
    const ClassFigures& f = figures[c];
    auto pair = [](const std::vector<double>& v) { return ms(percentile(v, 0.5)) + " / " + ms(percentile(v, 0.95)); };
    const double tre = percentile(f.tre, 0.5);
    std::printf("%-17s %5zu %15s %15s %15s %15s %12s %8.0fx %8.1fx\n", classes[c].name().c_str(), f.one.size(),
                pair(f.one).c_str(), pair(f.wide).c_str(), pair(f.cli).c_str(), pair(f.tre).c_str(),
                ms(percentile(f.brute, 0.5)).c_str(), f.one_on_peers.empty() ? 0 : tre / percentile(f.one_on_peers, 0.5),
                f.cli.empty() ? 0 : tre / percentile(f.cli, 0.5));
  }
  if (refused) std::printf("(%zu queries refused as too common, left out of the figures)\n", refused);

  // Parallels of four-line stanzas.
  std::mt19937_64 random(seed ^ 0x5eed);
  std::vector<std::array<uint32_t, 3>> stanzas;
  for (size_t tries = 0; stanzas.size() < stanza_count && tries < 1000000; ++tries) {
    const uint32_t t = static_cast<uint32_t>(random() % corpus.texts.size());
    const std::optional<TextBoundaries> b = opened.store.boundaries(t);
    if (!b) continue;
    std::vector<uint32_t> body_lines;
    for (uint32_t s : b->line_starts)
      if (s >= b->body_start) body_lines.push_back(s);
    body_lines.push_back(static_cast<uint32_t>(corpus.texts[t].size()));
    if (body_lines.size() < 5) continue;
    const size_t first = random() % (body_lines.size() - 4);
    const uint32_t from = body_lines[first], to = body_lines[first + 4];
    if (to - from < kLeastSelectionUnits || to - from > kMostSelectionUnits) continue;
    stanzas.push_back({t, from, to});
  }
  const std::string stanzas_file = work + "/stanzas-" + std::to_string(seed) + ".txt";
  {
    std::ofstream out(stanzas_file);
    for (const auto& s : stanzas) out << s[0] << ' ' << s[1] << ' ' << s[2] << '\n';
  }
  std::vector<Timed> p_one, p_wide;
  size_t threads = 0;
  if (!run_child(self, {"--parallels-child", stanzas_file, data}, "1", stanzas.size(), p_one, threads, true) ||
      !run_child(self, {"--parallels-child", stanzas_file, data}, "", stanzas.size(), p_wide, threads, true)) {
    std::fprintf(stderr, "the timed parallels failed\n");
    return 2;
  }
  std::vector<double> p1, pn;
  size_t found = 0, units = 0;
  for (size_t s = 0; s < stanzas.size(); ++s) {
    if (p_one[s].hits != p_wide[s].hits) differs = true;
    p1.push_back(p_one[s].us);
    pn.push_back(p_wide[s].us);
    found += p_one[s].hits;
    units += stanzas[s][2] - stanzas[s][1];
  }
  std::printf("\nparallels of %zu four-line stanzas (%.1f units on average, %.1f passages found on average, least score %d):\n",
              stanzas.size(), stanzas.empty() ? 0.0 : static_cast<double>(units) / static_cast<double>(stanzas.size()),
              stanzas.empty() ? 0.0 : static_cast<double>(found) / static_cast<double>(stanzas.size()), kDefaultParallelScore);
  std::printf("  1 thread: %s / %s ms; %zu threads: %s / %s ms (median / p95)\n", ms(percentile(p1, 0.5)).c_str(),
              ms(percentile(p1, 0.95)).c_str(), threads, ms(percentile(pn, 0.5)).c_str(), ms(percentile(pn, 0.95)).c_str());
  std::printf("\ntargets: median <= 50 ms and p95 <= 200 ms at one thread for K <= 2; parallels of a stanza <= 300 ms;\n"
              "every class at least 10x faster than tre-agrep (printed, not asserted)\n");
  if (differs) std::printf("ANSWERS DIFFER\n");
  return differs ? 1 : 0;
}
