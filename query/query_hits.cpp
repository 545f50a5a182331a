/*
 * Finds each term's pieces in one text, joins them into term occurrences, and evaluates the query
 * tree over these with the text's own line and paragraph starts. The full search also attaches to
 * each span the marks of the terms inside it.
 */
#include "query/query_hits.h"

#include "text/searchable_text.h"

namespace corvel {

std::vector<Spans> term_occurrences_in(const Query& query, const SearchableText& text) {
  std::vector<Spans> out(query.terms.size());
  std::vector<std::vector<uint32_t>> starts;
  std::vector<std::span<const uint32_t>> views;
  for (size_t t = 0; t < query.terms.size(); ++t) {
    const QueryTerm& term = query.terms[t];
    starts.assign(term.pieces.size(), {});
    views.assign(term.pieces.size(), {});
    for (size_t p = 0; p < term.pieces.size(); ++p) {
      // The view points into starts[p], so the outer list is sized before the loop and stays
      // unchanged until term_occurrences has read the views.
      starts[p] = find_term(text, term.pieces[p].units);
      views[p] = starts[p];
    }
    term_occurrences(term, views, out[t]);
  }
  return out;
}

Spans QueryHitFinder::spans(const SearchableText& text) const {
  const std::vector<Spans> occurrences = term_occurrences_in(query_, text);
  SpanEvaluator evaluator(query_);
  return evaluator.evaluate(occurrences, UnitBounds{text.line_starts(), text.paragraph_starts()});
}

std::vector<FoundSpan> QueryHitFinder::find(const SearchableText& text) const {
  const std::vector<Spans> occurrences = term_occurrences_in(query_, text);
  SpanEvaluator evaluator(query_);
  const Spans spans = evaluator.evaluate(occurrences, UnitBounds{text.line_starts(), text.paragraph_starts()});
  std::vector<FoundSpan> out;
  out.reserve(spans.size());
  for (const Span& s : spans) {
    FoundSpan hit;
    hit.first = s.start;
    hit.length = s.end - s.start;
    // Marks are kept relative to their span: a mark [14, 16) in the span [12, 20) becomes [2, 4).
    for (const Span& m : marks_within(s, occurrences, negated_)) hit.marks.push_back({m.start - s.start, m.end - s.start});
    out.push_back(std::move(hit));
  }
  return out;
}

}  // namespace corvel
