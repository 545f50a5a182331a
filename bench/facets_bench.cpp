// Times, on a real data folder, the statistics of full-text searches and
// their scope, in the core (no window):
//  - what is made once per catalogue: the texts' groups, the texts' sizes
//    (from the searchable-text store, from the posting file, from the size
//    cache) and the tree's ranges;
//  - after the search of 之 and of 不, their facets (every facet, with rates
//    per million characters), the tree's running sums and the counts of
//    the items a tree shows with every collection open, and the narrowing
//    to one dynasty;
//  - scoped searches against the same searches unscoped: fresh queries of
//    1 to 4 units cut from random texts (the seed from the clock, printed;
//    --seed N repeats a run), each run in random scopes (a dynasty, a
//    collection, an author, two of them together), timed in turns on the
//    same index in the same process, the fastest of 7 runs of each.
//
//   facets_bench [--data DIR] [--seed N] [--queries N]
//     DIR defaults to build/release/corpus-data/data (the full sample).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/facets/facet_counts.h"
#include "corpus/facets/facet_narrowing.h"
#include "corpus/facets/search_scope.h"
#include "corpus/facets/text_groups.h"
#include "corpus/facets/text_size_cache.h"
#include "corpus/facets/text_sizes.h"
#include "corpus/facets/tree_hit_counts.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "corpus/index/index_writer.h"
#include "text/element.h"
#include "text/fold.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

template <typename F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    f();
    times.push_back(ms_since(t));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<uint32_t> ids_of(const CatalogueSearchResult& r) {
  std::vector<uint32_t> ids;
  ids.reserve(r.lines.size());
  for (const TLine* l : r.lines) ids.push_back(static_cast<uint32_t>(l->index()));
  return ids;
}

ScopeTerm term(ScopeKind kind, std::u16string name) {
  ScopeTerm t;
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "build/release/corpus-data/data";
  uint64_t seed = static_cast<uint64_t>(Clock::now().time_since_epoch().count());
  int queries = 40;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--queries" && i + 1 < argc) queries = std::atoi(argv[++i]);
  }
  std::printf("facets_bench on %s, seed %llu\n", data.c_str(), static_cast<unsigned long long>(seed));
  DDir dir;
  if (!dir.open(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "facets_bench: cannot open %s/Veltar.sdc\n", data.c_str());
    return 1;
  }
  const uint32_t lines = static_cast<uint32_t>(dir.line_count());

  // ---- made once per catalogue ----
  auto t = Clock::now();
  const TextGroups groups = TextGroups::build(dir);
  std::printf("groups of %u lines: %.1f ms (%u dynasties, %u collections and books, %u authors, %u tunes)\n", lines,
              ms_since(t), groups.facet(FacetKind::kDynasty).group_count(),
              groups.facet(FacetKind::kCollection).group_count(), groups.facet(FacetKind::kAuthor).group_count(),
              groups.facet(FacetKind::kTune).group_count());
  const std::string words = index_word_file(dir.path(), ""), postings = index_posting_file(dir.path(), "");
  std::optional<TextSizes> sizes;
  for (const auto& [name, use_store] : {std::pair{"from the searchable-text store", true},
                                        std::pair{"from the size cache (or the posting file)", false},
                                        std::pair{"from the size cache", false}}) {
    t = Clock::now();
    sizes = load_text_sizes(words, postings, lines, nullptr, use_store);
    const char* origin = !sizes ? "none" : sizes->origin == TextSizeOrigin::kTextStore ? "store"
                                       : sizes->origin == TextSizeOrigin::kCacheFile  ? "cache"
                                                                                      : "posting file";
    std::printf("texts' sizes %s: %.1f ms (read from the %s)\n", name, ms_since(t), origin);
  }
  {
    TextIndex index;
    index.open(words, postings);
    t = Clock::now();
    const std::optional<TextSizes> walked = text_sizes_from_postings(index, lines, 15);
    std::printf("texts' sizes walked from the posting file: %.1f ms, %llu characters in all\n", ms_since(t),
                static_cast<unsigned long long>(walked ? walked->total : 0));
  }
  if (!sizes) return 1;
  GroupSizeTable table;
  t = Clock::now();
  for (const FacetKind k : kAllFacetKinds) table.of_facet[facet_slot(k)] = group_sizes(groups.facet(k), sizes->of_text);
  std::printf("group sizes: %.2f ms\n", ms_since(t));
  TreeHitCounts tree;
  t = Clock::now();
  tree.build(dir);
  std::printf("tree's ranges: %.1f ms\n", ms_since(t));

  // ---- after the search ----
  for (const char16_t* q : {u"之", u"不"}) {
    const std::u16string term_text = normalise_query(q);
    CatalogueSearchResult r;
    const double search_ms = median_ms(5, [&] {
      r = CatalogueSearchResult();
      full_text_search(dir, term_text, r);
    });
    const std::vector<uint32_t> ids = ids_of(r);
    SearchFacets facets;
    const double facets_ms = median_ms(9, [&] { facets = count_facets(groups, &table, ids, r.line_hits, kAllFacetKinds); });
    const double sums_ms = median_ms(9, [&] { tree.set_result(ids, r.line_hits); });
    // A tree with every collection open: every part and the books of the
    // first collection, as many items as a tall tree shows.
    const double items_ms = median_ms(9, [&] {
      int64_t n = 0;
      for (int p = 0; p < dir.part_count(); ++p) n += tree.hits_under(kPartKind, p);
      for (int b = 0; b < 100 && b < dir.book_count(); ++b) n += tree.hits_under(kBookKind, b);
      if (n < 0) std::printf("!");
    });
    FacetNarrowing narrowing;
    narrowing.pick_only(FacetKind::kDynasty, 0);
    for (uint32_t g = 0; g < groups.facet(FacetKind::kDynasty).group_count(); ++g)
      if (groups.facet(FacetKind::kDynasty).names[g] == u"唐") narrowing.pick_only(FacetKind::kDynasty, g);
    size_t kept = 0;
    const double narrow_ms = median_ms(9, [&] { kept = passing_entries(narrowing.test(groups), ids).size(); });
    // What the hits-in-context page builds for the narrowed lines.
    std::vector<TLine*> narrowed_lines;
    for (uint32_t k : passing_entries(narrowing.test(groups), ids)) narrowed_lines.push_back(r.lines[k]);
    const double kwic_ms = median_ms(5, [&] { Concordance c(dir, narrowed_lines, term_text); if (c.row_count() == 0 && !narrowed_lines.empty()) std::printf("!"); });
    std::printf("%s: %lld texts, %lld hits; search %.1f ms; then facets (every facet, rates) %.2f ms, tree sums %.2f ms, "
                "counts of %d items %.3f ms, narrowing to 唐 %.2f ms (%zu texts), its hits in context %.1f ms\n",
                to_utf8(q).c_str(), static_cast<long long>(r.text_count), static_cast<long long>(r.hit_count), search_ms,
                facets_ms, sums_ms, dir.part_count() + std::min(100, dir.book_count()), items_ms, narrow_ms, kept, kwic_ms);
  }

  // ---- scoped against unscoped ----
  std::mt19937_64 random(seed);
  std::vector<std::vector<ScopeTerm>> scopes;
  {
    std::vector<std::u16string> dynasty_names, collection_names, author_names;
    for (const DynastyEntry& d : dir.author_table().dynasties) {
      dynasty_names.push_back(d.name);
      for (const AuthorEntry& a : d.authors)
        if (a.lines.size() >= 20) author_names.push_back(a.name);
    }
    for (int p = 1; p < dir.part_count(); ++p) collection_names.push_back(dir.part(p)->name());
    for (int b = 0; b < dir.book_count(); b += 37) collection_names.push_back(dir.book(b)->name());
    auto pick = [&](const std::vector<std::u16string>& v) { return v[random() % v.size()]; };
    for (int i = 0; i < 12; ++i) {
      switch (i % 4) {
        case 0: scopes.push_back({term(ScopeKind::kDynasty, pick(dynasty_names))}); break;
        case 1: scopes.push_back({term(ScopeKind::kCollection, pick(collection_names))}); break;
        case 2: scopes.push_back({term(ScopeKind::kAuthor, pick(author_names))}); break;
        default:
          scopes.push_back({term(ScopeKind::kDynasty, pick(dynasty_names)), term(ScopeKind::kCollection, pick(collection_names))});
      }
    }
  }
  std::vector<ResolvedScope> resolved;
  t = Clock::now();
  for (const auto& s : scopes) resolved.push_back(std::get<ResolvedScope>(resolve_scope(dir, s)));
  std::printf("%zu scopes resolved: %.2f ms each\n", scopes.size(), ms_since(t) / static_cast<double>(scopes.size()));
  // Queries: 1 to 4 units from random texts.
  LineTextReader reader(dir);
  std::vector<std::u16string> picked;
  while (static_cast<int>(picked.size()) < queries) {
    const int line = static_cast<int>(random() % lines);
    if (text_of_line(dir, line).line != line) continue;
    const std::vector<std::u16string> units = unit_strings(fold(full_text_source(reader.text(line))));
    const size_t length = 1 + random() % 4;
    if (units.size() < length) continue;
    const size_t at = random() % (units.size() - length + 1);
    std::u16string q;
    for (size_t k = at; k < at + length; ++k) q += units[k];
    picked.push_back(q);
  }
  double unscoped_total = 0, scoped_total = 0, worst = 0;
  int slower = 0, pairs = 0;
  std::string worst_case;
  // Each pair is timed in turns (unscoped, scoped, unscoped, ...) and
  // each keeps its fastest of 7 runs: on a shared machine a slow run is
  // another process's doing, and turns keep both sides under the same load.
  // A pair found slower is timed again, 21 turns, before it counts: what
  // another process did to one run does not last.
  auto time_pair = [&](const std::u16string& q, const TextScope& scope, int runs, double& plain, double& scoped) {
    plain = scoped = 1e300;
    for (int run = 0; run < runs; ++run) {
      auto t0 = Clock::now();
      {
        CatalogueSearchResult r;
        full_text_search(dir, q, r);
      }
      plain = std::min(plain, ms_since(t0));
      t0 = Clock::now();
      {
        CatalogueSearchResult r;
        full_text_search(dir, q, r, &scope);
      }
      scoped = std::min(scoped, ms_since(t0));
    }
  };
  int rechecked = 0;
  for (const std::u16string& q : picked) {
    CatalogueSearchResult warm;
    full_text_search(dir, q, warm);
    for (size_t s = 0; s < resolved.size(); ++s) {
      double plain = 1e300, scoped = 1e300;
      time_pair(q, resolved[s].scope, 7, plain, scoped);
      if (scoped > plain + 0.05) {
        ++rechecked;
        time_pair(q, resolved[s].scope, 21, plain, scoped);
      }
      unscoped_total += plain;
      scoped_total += scoped;
      ++pairs;
      // Within the timer's noise (a twentieth of a millisecond) is no loss.
      if (scoped > plain + 0.05) ++slower;
      if (scoped - plain > worst) {
        worst = scoped - plain;
        worst_case = to_utf8(q) + " in " + to_utf8(resolved[s].label);
      }
    }
  }
  std::printf("scoped against unscoped, %d queries x %zu scopes: unscoped %.3f ms, scoped %.3f ms on average; "
              "%d of %d pairs slower by more than 0.05 ms after %d were timed again (worst %+.3f ms: %s)\n",
              queries, resolved.size(), unscoped_total / pairs, scoped_total / pairs, slower, pairs, rechecked, worst,
              worst_case.c_str());
  return 0;
}
