/*
 * Runs one similar search and folds its flat list of matches into columns that run in parallel,
 * one entry per catalogue line: the line, its number of places and its difference text. The term
 * is checked before the index and store are asked for, and each refusal returns false with its
 * reason. Folding takes consecutive matches of one text, so matches of the same text must arrive
 * next to each other.
 */
#include "shell/search/similar_kind.h"

#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/similar/difference_text.h"
#include "corpus/similar/similar_search.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

std::u16string decimal(size_t n) {
  std::u16string out;
  // The loop body runs before the test, so 0 gives "0"; 12 puts in "2" first and then "1" before
  // it.
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n);
  return out;
}

}  // namespace

bool SimilarKind::run(DirBase& catalogue, const std::u16string& term, int max_differences, bool indels,
                      const TextScope* scope, SimilarKindResult& out, std::u16string* refused) {
  out = SimilarKindResult();
  size_t units = 0;
  // The length is counted in the units of for_each_unit, not in char16_t, since the default and
  // the check below both take units.
  for_each_unit(term, [&](size_t, size_t) { ++units; });
  out.rule.max_differences =
      max_differences < 0 ? default_difference_count(units) : static_cast<uint32_t>(max_differences);
  out.rule.indels = indels;
  if (const std::u16string problem = similar_query_problem(units, out.rule.max_differences); !problem.empty()) {
    *refused = problem;
    return false;
  }
  const SimilarSource::Ready ready = source_.for_catalogue(catalogue.path());
  if (!ready.usable()) {
    *refused = ready.problem;
    return false;
  }
  SimilarOptions options;
  options.scope = scope;
  SimilarSearch search(*ready.index, *ready.store);
  const SimilarAnswer answer = search.run(term, out.rule, options);
  if (answer.status != SimilarStatus::kOk) {
    *refused = answer.message;
    return false;
  }
  const int hit_column = catalogue.column_count();
  for (size_t m = 0; m < answer.matches.size();) {
    const uint32_t text = answer.matches[m].text;
    size_t end = m, best = m;
    // The strict comparison keeps the earliest of equal distances: 2, 1, 1 shows the second match.
    for (; end < answer.matches.size() && answer.matches[end].text == text; ++end)
      if (answer.matches[end].window.distance < answer.matches[best].window.distance) best = end;
    TLine* line = catalogue.line(static_cast<int>(text));
    if (!line) {
      // The index names texts the catalogue does not have: not this
      // catalogue's index.
      *refused = u"全文索引與目錄不合，不能做相似檢索";
      // Lines gathered before the mismatch are dropped, so a refusal hands back no partial result.
      out = SimilarKindResult();
      return false;
    }
    const uint32_t places = static_cast<uint32_t>(end - m);
    store_hit_column(*line, hit_column, places);
    out.lines.push_back(line);
    out.line_hits.push_back(places);
    const SimilarMatch& shown = answer.matches[best];
    std::u16string cell = shown.differences.empty()
                              ? std::u16string(u"相同")
                              : difference_summary(difference_pairs(answer.query, *ready.store, text, shown.differences));
    // Only the closest place is described; with three places the cell ends in " 等3處".
    if (places > 1) cell += u" 等" + decimal(places) + u"處";
    out.differences.push_back(std::move(cell));
    out.hit_count += places;
    m = end;
  }
  out.text_count = static_cast<int64_t>(out.lines.size());
  return true;
}

}  // namespace corvel
