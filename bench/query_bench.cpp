// 組合檢索 on a data folder, side by side with SQLite FTS5 (its AND, OR,
// NOT and NEAR() on the trigram table) and Xapian (OP_AND, OP_OR,
// OP_AND_NOT, OP_NEAR), on queries drawn afresh each run from the folder's
// own texts:
//
//   and, near, line   two phrases of one text (near: a few units apart,
//                     NEAR/n with n at least their gap; line: both in one
//                     verse line);
//   not, or           phrases of two different texts.
//
//   query_bench --data DIR [--seed N] [--per-class N] [--repeat R]
//               [--work DIR] [--json FILE] [--no-peers]
//
// Phrases are of three and four units, so that FTS5 answers every one by
// MATCH on its trigrams. Every engine is given the same question (the
// export the peers are built from holds the index's units, one code point
// each) and must give the texts that plain string search over the export
// gives (exit status 1 otherwise). LINE is Corvel's alone: neither peer
// knows a verse line.
//
// Corvel is timed as the search bar runs a query: parsed, searched on the
// open catalogue with the index kept open and the searchable-text store
// beside it, every matching line's hits (its spans) counted and stored.
// Everything runs at one thread (CORVEL_SEARCH_THREADS=1; the peers search
// on the calling thread). Each query once to warm up, then --repeat times,
// the median kept. Prints the seed first, per class Corvel's p50 and p95
// and each peer's, the queries each peer answers faster, and the share of
// queries Corvel answers ahead of both; writes every query's figures to
// WORK/query-SEED.json (--json FILE elsewhere). The peers' indexes are those
// of peers_bench, kept in WORK (DIR/../peers unless --work).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "peers/pair_questions.h"
#include "peers/peer_engines.h"
#include "peers/peer_indexes.h"
#include "query/catalogue_query.h"
#include "query/query_parser.h"
#include "text/decimal.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

using namespace corvel;
using namespace corvel::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kUsage =
    "usage: query_bench --data DIR [--seed N] [--per-class N] [--repeat R] [--work DIR] [--json FILE] [--no-peers]\n";

enum Class { kAnd, kNear, kLine, kNot, kOr, kClassCount };
const char* const kClassNames[kClassCount] = {"and", "near", "line", "not", "or"};

struct Drawn {
  Class cls = kAnd;
  PairQuestion question;  // as the export holds the phrases
  std::u16string typed;   // what the search box is given
  int64_t truth = 0;      // texts, by plain string search
};

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One warm-up, then `repeat` timed runs (two when the warm-up was slow);
// the median in µs.
double time_runs(int repeat, const std::function<void()>& run) {
  auto start = Clock::now();
  run();
  const double warm = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  const int runs = warm > 200000 ? 2 : repeat;
  std::vector<double> us;
  for (int k = 0; k < runs; ++k) {
    start = Clock::now();
    run();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return median_of(us);
}

double rank(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * v.size())) - 1)];
}

class Draw {
 public:
  Draw(const SearchableExport& texts, const SearchableTextStore& store, const std::vector<uint32_t>& line_of_text,
       uint64_t seed)
      : texts_(texts), store_(store), line_of_text_(line_of_text), rng_(seed) {
    for (size_t t = 0; t < texts_.text_count(); ++t)
      if (texts_.text(t).size() >= 14) usable_.push_back(static_cast<uint32_t>(t));
  }

  // A question of the class, or false when the draw found none to make.
  bool draw(Class cls, Drawn& out) {
    for (int attempt = 0; attempt < 200; ++attempt)
      if (try_draw(cls, out)) return true;
    return false;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::u16string phrase(const std::u32string& text, size_t at, size_t length) const {
    std::u16string s;
    for (size_t k = at; k < at + length; ++k) append_code_point(s, text[k]);
    return s;
  }

  bool try_draw(Class cls, Drawn& out) {
    const uint32_t t = usable_[pick(usable_.size())];
    const std::u32string text = code_points(texts_.text(t));
    const size_t la = 3 + pick(2), lb = 3 + pick(2);
    out = Drawn();
    out.cls = cls;
    PairQuestion& q = out.question;
    if (cls == kNot || cls == kOr) {
      const uint32_t other = usable_[pick(usable_.size())];
      if (other == t) return false;
      const std::u32string second = code_points(texts_.text(other));
      q.a = phrase(text, pick(text.size() - la + 1), la);
      q.b = phrase(second, pick(second.size() - lb + 1), lb);
      q.kind = cls == kNot ? PairQuestion::Kind::kNot : PairQuestion::Kind::kOr;
    } else if (cls == kLine) {
      // Two phrases of one verse line.
      const std::optional<TextBoundaries> bounds = store_.boundaries(line_of_text_[t]);
      if (!bounds || bounds->line_starts.empty()) return false;
      const size_t line = pick(bounds->line_starts.size());
      const size_t from = bounds->line_starts[line];
      const size_t to = line + 1 < bounds->line_starts.size() ? bounds->line_starts[line + 1] : text.size();
      if (to - from < la + lb) return false;
      const size_t a = from + pick(to - from - la - lb + 1);
      const size_t b = a + la + pick(to - (a + la) - lb + 1);
      q.a = phrase(text, a, la);
      q.b = phrase(text, b, lb);
      if (pick(2)) std::swap(q.a, q.b);
      q.kind = PairQuestion::Kind::kAnd;  // the peers are not asked
    } else {
      const size_t gap = pick(9);
      if (text.size() < la + gap + lb) return false;
      const size_t a = pick(text.size() - la - gap - lb + 1), b = a + la + gap;
      q.a = phrase(text, a, la);
      q.b = phrase(text, b, lb);
      if (pick(2)) std::swap(q.a, q.b);
      q.kind = cls == kNear ? PairQuestion::Kind::kNear : PairQuestion::Kind::kAnd;
      q.distance = static_cast<uint32_t>(std::max<size_t>(1, gap + pick(5)));
    }
    if (q.a == q.b || !texts_.typeable(q.a) || !texts_.typeable(q.b)) return false;
    const std::u16string a = texts_.typed(q.a), b = texts_.typed(q.b);
    switch (cls) {
      case kAnd: out.typed = a + u" " + b; break;
      case kOr: out.typed = a + u" | " + b; break;
      case kNot: out.typed = a + u" -" + b; break;
      case kNear: out.typed = a + u" NEAR/" + from_utf8(std::to_string(q.distance)) + u" " + b; break;
      default: out.typed = a + u" LINE " + b; break;
    }
    return true;
  }

  const SearchableExport& texts_;
  const SearchableTextStore& store_;
  const std::vector<uint32_t>& line_of_text_;
  std::mt19937_64 rng_;
  std::vector<uint32_t> usable_;
};

// The texts where the two phrases stand in one verse line, not overlapping.
int64_t line_truth(const SearchableExport& texts, const SearchableTextStore& store,
                   const std::vector<uint32_t>& line_of_text, const PairQuestion& q) {
  PairQuestion both = q;
  both.kind = PairQuestion::Kind::kAnd;
  const std::u32string a = code_points(q.a), b = code_points(q.b);
  int64_t n = 0;
  for (uint32_t t : texts_answering(texts, both)) {
    const std::u32string text = code_points(texts.text(t));
    const std::optional<TextBoundaries> bounds = store.boundaries(line_of_text[t]);
    if (!bounds) continue;
    auto line_of = [&](uint32_t p) {
      return std::upper_bound(bounds->line_starts.begin(), bounds->line_starts.end(), p) - bounds->line_starts.begin();
    };
    bool found = false;
    for (uint32_t x : occurrences_in(text, a))
      for (uint32_t y : occurrences_in(text, b)) {
        const uint32_t xe = x + static_cast<uint32_t>(a.size()), ye = y + static_cast<uint32_t>(b.size());
        if (!(xe <= y || ye <= x)) continue;
        found = found || line_of(std::min(x, y)) == line_of(std::max(xe, ye) - 1);
      }
    n += found;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // One thread: the pool is made on first use, after this.
  setenv("CORVEL_SEARCH_THREADS", "1", 1);
  std::string data, work, json_path;
  size_t per_class = 100;
  int repeat = 5;
  bool peers = true;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a);
        return argv[++i];
      };
      if (a == "--data") data = value();
      else if (a == "--work") work = value();
      else if (a == "--json") json_path = value();
      else if (a == "--seed") seed = std::stoull(value());
      else if (a == "--per-class") per_class = std::stoul(value());
      else if (a == "--repeat") repeat = std::max(1, std::stoi(value()));
      else if (a == "--no-peers") peers = false;
      else throw std::invalid_argument(a);
    }
  } catch (const std::exception&) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (data.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  data = fs::absolute(data).lexically_normal().string();
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  if (work.empty()) work = (fs::path(data).parent_path() / "peers").string();
  fs::create_directories(work);
  std::printf("seed %llu (--seed %llu repeats this run)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  const std::string catalogue_path = in_folder(data, "Veltar.sdc");
  SearchableExport texts;
  std::string error;
  if (!texts.read(second_text_store_file(catalogue_path), &error)) {
    std::fprintf(stderr, "query_bench: %s\n", error.c_str());
    return 2;
  }
  DDir catalogue;
  TextIndex index;
  SearchableTextStore store;
  const std::string posting = index_posting_file(catalogue_path, "");
  if (!catalogue.open(catalogue_path) || index.open(index_word_file(catalogue_path, ""), posting) != IndexStatus::Ok ||
      open_searchable_text_store(store, index, posting) != SearchableTextStore::OpenResult::kOk) {
    std::fprintf(stderr, "query_bench: cannot open the catalogue, its index and its searchable-text store in %s\n",
                 data.c_str());
    return 2;
  }
  // The export holds the texts by text number, the index by line: the
  // lines with a text of their own, in order, are the texts.
  std::vector<uint32_t> line_of_text;
  for (int line = 0; line < catalogue.line_count(); ++line)
    if (decimal_int(DirBase::column_value(*catalogue.line(line), 2)) > 0) line_of_text.push_back(static_cast<uint32_t>(line));
  bool aligned = line_of_text.size() == texts.text_count();
  for (size_t t = 0; aligned && t < texts.text_count(); ++t)
    aligned = store.length(line_of_text[t]) == code_points(texts.text(t)).size();
  if (!aligned) {
    std::fprintf(stderr, "query_bench: the export's texts are not the index's lines with a text, in order\n");
    return 2;
  }
  std::printf("corpus: %s, %zu texts, %llu units%s\n", data.c_str(), texts.text_count(),
              static_cast<unsigned long long>(texts.unit_total()), index.has_pair_file() ? ", pair file" : "");
  std::fflush(stdout);

  Fts5Peer fts;
  XapianPeer xapian;
  if (peers) {
    const PeerIndexes files = peer_indexes_in(work);
    if (!keep_peer_indexes(texts, files, &error) || !fts.open(files.fts_path, &error) ||
        !xapian.open(files.xapian_path, &error)) {
      std::fprintf(stderr, "query_bench: %s\n", error.c_str());
      return 2;
    }
  }

  // The queries and their ground truth.
  const auto draw_start = Clock::now();
  Draw draw(texts, store, line_of_text, seed);
  std::vector<Drawn> queries;
  for (int c = 0; c < kClassCount; ++c)
    for (size_t k = 0; k < per_class; ++k) {
      Drawn d;
      if (!draw.draw(static_cast<Class>(c), d)) break;
      d.truth = d.cls == kLine ? line_truth(texts, store, line_of_text, d.question)
                               : static_cast<int64_t>(texts_answering(texts, d.question).size());
      queries.push_back(std::move(d));
    }
  std::printf("%zu queries drawn, ground truth by plain string search, in %.1f s\n", queries.size(),
              std::chrono::duration<double>(Clock::now() - draw_start).count());
  std::fflush(stdout);

  struct Row {
    double corvel = NAN, fts = NAN, xapian = NAN;
    int64_t corvel_texts = -1, corvel_hits = -1, fts_texts = -1, xapian_texts = -1;
  };
  std::vector<Row> rows(queries.size());
  int differences = 0;
  for (size_t i = 0; i < queries.size(); ++i) {
    const Drawn& d = queries[i];
    Row& r = rows[i];
    CatalogueQueryOptions options;
    options.store = &store;
    r.corvel = time_runs(repeat, [&] {
      const ParsedQuery parsed = parse_query(d.typed);
      CatalogueSearchResult result;
      std::u16string refusal;
      if (parsed.query) query_full_text_search(catalogue, *parsed.query, result, &refusal, options);
      r.corvel_texts = result.lines.empty() ? 0 : result.text_count;
      r.corvel_hits = result.lines.empty() ? 0 : result.hit_count;
    });
    if (peers && d.cls != kLine) {
      r.fts = time_runs(repeat, [&] { r.fts_texts = fts.texts_matching(d.question); });
      r.xapian = time_runs(repeat, [&] { r.xapian_texts = xapian.texts_matching(d.question); });
    }
    auto check = [&](const char* engine, int64_t got) {
      if (got == d.truth) return;
      ++differences;
      std::printf("  %s gives %lld texts, plain search %lld: %s\n", engine, static_cast<long long>(got),
                  static_cast<long long>(d.truth), to_utf8(d.typed).c_str());
    };
    check("corvel", r.corvel_texts);
    if (peers && d.cls != kLine) {
      check("fts5", r.fts_texts);
      check("xapian", r.xapian_texts);
    }
  }

  nlohmann::ordered_json report;
  report["seed"] = seed;
  report["data"] = data;
  report["threads"] = 1;
  report["repeat"] = repeat;
  report["peers"] = peers ? nlohmann::ordered_json{Fts5Peer::version(), XapianPeer::version()} : nlohmann::ordered_json();
  std::printf("\n%-6s %5s  %20s  %20s  %20s  %9s %9s  %s\n", "class", "n", "corvel p50/p95 ms", "fts5 p50/p95 ms",
              "xapian p50/p95 ms", "fts5 wins", "xap wins", "corvel ahead of both");
  size_t all_compared = 0, all_ahead = 0;
  for (int c = 0; c < kClassCount; ++c) {
    std::vector<double> cv, fv, xv;
    size_t fts_wins = 0, xapian_wins = 0, ahead = 0, compared = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
      if (queries[i].cls != c) continue;
      const Row& r = rows[i];
      cv.push_back(r.corvel / 1000);
      if (!std::isfinite(r.fts)) continue;
      fv.push_back(r.fts / 1000);
      xv.push_back(r.xapian / 1000);
      ++compared;
      fts_wins += r.fts < r.corvel;
      xapian_wins += r.xapian < r.corvel;
      ahead += r.corvel < r.fts && r.corvel < r.xapian;
    }
    if (cv.empty()) continue;
    all_compared += compared;
    all_ahead += ahead;
    auto pair = [](const std::vector<double>& v) {
      if (v.empty()) return std::string("-");
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.3f / %.3f", rank(v, 0.5), rank(v, 0.95));
      return std::string(buf);
    };
    char share[64] = "-";
    if (compared) std::snprintf(share, sizeof share, "%zu of %zu (%.1f %%)", ahead, compared, 100.0 * ahead / compared);
    std::printf("%-6s %5zu  %20s  %20s  %20s  %9s %9s  %s\n", kClassNames[c], cv.size(), pair(cv).c_str(),
                pair(fv).c_str(), pair(xv).c_str(), compared ? std::to_string(fts_wins).c_str() : "-",
                compared ? std::to_string(xapian_wins).c_str() : "-", share);
    report["classes"][kClassNames[c]] = {{"queries", cv.size()},
                                         {"corvel_p50_ms", rank(cv, 0.5)},
                                         {"corvel_p95_ms", rank(cv, 0.95)},
                                         {"fts5_p50_ms", rank(fv, 0.5)},
                                         {"fts5_p95_ms", rank(fv, 0.95)},
                                         {"xapian_p50_ms", rank(xv, 0.5)},
                                         {"xapian_p95_ms", rank(xv, 0.95)},
                                         {"fts5_wins", fts_wins},
                                         {"xapian_wins", xapian_wins},
                                         {"corvel_ahead_of_both", ahead},
                                         {"compared", compared}};
  }
  if (all_compared)
    std::printf("\ncorvel ahead of both peers on %zu of %zu queries (%.1f %%)\n", all_ahead, all_compared,
                100.0 * all_ahead / all_compared);
  std::printf("%s\n", differences ? "COUNTS DIFFER (above)" : "every engine gave the plain search's texts");
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t i = 0; i < queries.size(); ++i) {
    const Row& r = rows[i];
    list.push_back({{"class", kClassNames[queries[i].cls]},
                    {"query", to_utf8(queries[i].typed)},
                    {"texts", queries[i].truth},
                    {"corvel_hits", r.corvel_hits},
                    {"corvel_us", r.corvel},
                    {"fts5_us", std::isfinite(r.fts) ? nlohmann::ordered_json(r.fts) : nlohmann::ordered_json()},
                    {"xapian_us", std::isfinite(r.xapian) ? nlohmann::ordered_json(r.xapian) : nlohmann::ordered_json()}});
  }
  report["queries"] = std::move(list);
  if (json_path.empty()) json_path = work + "/query-" + std::to_string(seed) + ".json";
  const std::string dumped = report.dump(1);
  write_file_atomically(json_path, std::span(reinterpret_cast<const uint8_t*>(dumped.data()), dumped.size()));
  std::printf("every query's figures: %s\n", json_path.c_str());
  return differences ? 1 : 0;
}
