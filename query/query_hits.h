#pragma once
// A query's hits in one text worked out from the text itself: the finder
// the reading pane, its hit stepping and the hits in context are given for
// a 組合檢索 search. It finds the terms among the text's units as the hit
// locator does (searchable_text.h: the units compare folded, so the
// occurrences are those the index holds), takes the verse lines and
// paragraphs from the same module, and goes through the span algebra the
// index search uses: a text shows the hits the search counted for it.
#include <vector>

#include "query/query_ast.h"
#include "query/span_algebra.h"
#include "text/hit_finder.h"

namespace corvel {

class SearchableText;

// The occurrences of each term of the query in the text.
std::vector<Spans> term_occurrences_in(const Query& query, const SearchableText& text);

class QueryHitFinder : public HitFinder {
 public:
  explicit QueryHitFinder(Query query) : query_(std::move(query)), negated_(query_.negated_terms()) {}
  const Query& query() const { return query_; }

  std::vector<FoundSpan> find(const SearchableText& text) const override;
  bool needs_structure() const override { return query_.needs_boundaries(); }
  // The spans alone.
  Spans spans(const SearchableText& text) const;

 private:
  Query query_;
  std::vector<bool> negated_;
};

}  // namespace corvel
