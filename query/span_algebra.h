#pragma once
// What a query matches in one text, from where its terms occur there and the
// text's verse lines and paragraphs. The index search (query_search.h) and
// the reading pane and hits in context (query_hits.h) both end here, so the
// hits a search counts are the hits a text shows.
//
// A span is a run of units [start, end) of the text, as the index positions
// them. Each node's spans:
//  - a term: its occurrences; for each unit where the term can begin, one
//    span, the shortest that matches there (a "*" takes as little as it
//    can). Overlapping occurrences each count, as in the phrase search.
//  - A B (within the text): when every positive operand has a span in the
//    text and no negative one has, the union of the positive operands'
//    spans; otherwise none.
//  - (A B) WITHIN(line|stanza): the same, unit by unit: the positive
//    operands' spans that lie in a verse line (paragraph) in which every
//    positive operand has a span and no negative one has.
//  - A | B: the union of the operands' spans.
//  - A op B for the proximity operators: for every pair of a span x of A and
//    a span y of B that do not overlap and stand in the operator's relation,
//    the cover of the two, [min start, max end); of these covers only the
//    minimal ones, those holding no other cover (so "A A B" with one B
//    counts the nearer A's span only, "A B A" two overlapping spans).
//    Relations: NEAR/n at most n units between the two, either order;
//    BEFORE/n x ends before y starts with at most n units between; LINES/n
//    the cover lies within n consecutive verse lines (LINE is LINES/1);
//    STANZA the cover lies within one paragraph.
//  - A op -B (and -A op B): the spans of the positive side that have no
//    span of the other side in that relation (pairs overlapping never are).
// Spans are distinct: two ways to reach one [start, end) count once. The
// text's hits are the root's spans; a span covering another hit (an AND's
// long term over its short one) counts on its own.
#include <cstdint>
#include <span>
#include <vector>

#include "query/query_ast.h"

namespace corvel {

struct Span {
  uint32_t start = 0, end = 0;  // units [start, end)
  bool operator==(const Span&) const = default;
  auto operator<=>(const Span&) const = default;
};
using Spans = std::vector<Span>;  // ascending, distinct

// Where the verse lines and the paragraphs of a text begin, ascending, each
// beginning with 0 when the text has units.
struct UnitBounds {
  std::span<const uint32_t> line_starts;
  std::span<const uint32_t> paragraph_starts;
};

// A term's occurrences from the places its pieces occur (each ascending: the
// first unit of every occurrence of piece i at piece_starts[i]).
void term_occurrences(const QueryTerm& term, const std::vector<std::span<const uint32_t>>& piece_starts,
                      Spans& out);

class SpanEvaluator {
 public:
  explicit SpanEvaluator(const Query& query) : query_(query) {}

  // The root's spans in one text. occurrences[t]: term t's spans there
  // (empty when it does not occur). bounds: needed only when the query asks
  // for lines or stanzas (Query::needs_boundaries); otherwise ignored.
  Spans evaluate(const std::vector<Spans>& occurrences, const UnitBounds& bounds);

 private:
  Spans node_spans(int32_t k);
  Spans conjunction(const QueryNode& n);
  Spans proximity(const QueryNode& n);

  const Query& query_;
  const std::vector<Spans>* occurrences_ = nullptr;
  UnitBounds bounds_;
};

// The units of a span that occurrences of the query's positive terms cover,
// as ascending, disjoint runs [start, end) within it: what is marked as the
// terms of a hit.
Spans marks_within(const Span& span, const std::vector<Spans>& occurrences, const std::vector<bool>& negated);

}  // namespace corvel
