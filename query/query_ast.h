#pragma once
// A parsed query of 組合檢索 (query_parser.h gives the language): a tree of
// nodes held flat, each naming its children by index, with the terms it
// searches for. A Query is a plain value: copied into the hit state of the
// reading pane and the hits in context, it evaluates the same everywhere.
//
// What a node matches in one text is a set of spans, each a run of units
// [start, end) of the text as the index positions it (span_algebra.h defines
// each operator's spans). A text is a hit when the root has a span in it;
// its hits (the grid's 筆數) are the root's spans.
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

// The unit a conjunction must be found in: the whole text (a poem), one
// paragraph (a stanza), one verse line.
enum class QueryUnit : uint8_t { kPoem, kStanza, kLine };

enum class QueryOp : uint8_t {
  kTerm,    // a phrase, perhaps with wildcards: its occurrences
  kAnd,     // every positive operand in one unit (the text unless `within`), no negative one there
  kOr,      // any operand
  kNot,     // an operand of kAnd or of a proximity operator that must not be there
  kNear,    // the two within `distance` characters, either order
  kBefore,  // the first, then the second within `distance` characters
  kLines,   // the two within `distance` verse lines (1: the same line)
  kStanza,  // the two in one paragraph
};

// One literal run of a term and the wildcard gap before it: between
// min_gap and max_gap units of any kind stand between the previous piece
// and this one (0 and 0 for the first piece).
struct TermPiece {
  std::u16string units;  // normalised (folded, reduced to the search alphabet), at least one unit
  uint32_t unit_count = 0;
  uint32_t min_gap = 0, max_gap = 0;
};

struct QueryTerm {
  std::vector<TermPiece> pieces;  // at least one; no gap before the first
  std::u16string shown;           // the term as typed, reduced to what is searched (unfolded), "?" and "*" kept
  bool wildcard() const { return pieces.size() > 1; }
  // The shortest and longest occurrence, in units.
  uint32_t min_units() const;
  uint32_t max_units() const;
  // The whole term when it has no wildcard: the phrase searched.
  const std::u16string& phrase() const { return pieces.front().units; }
};

struct QueryNode {
  QueryOp op = QueryOp::kTerm;
  QueryUnit within = QueryUnit::kPoem;  // kAnd only
  uint32_t distance = 0;                // kNear, kBefore (characters), kLines (lines)
  int32_t term = -1;                    // kTerm: index into Query::terms
  std::vector<int32_t> children;        // indices into Query::nodes
  // Where it was typed, in code units of the query text (an operator's
  // position for the binary ones).
  uint32_t position = 0, length = 0;
};

struct Query {
  std::vector<QueryNode> nodes;
  std::vector<QueryTerm> terms;
  int32_t root = -1;
  bool empty() const { return root < 0; }
  const QueryNode& node(int32_t k) const { return nodes[static_cast<size_t>(k)]; }
  const QueryTerm& term_of(const QueryNode& n) const { return terms[static_cast<size_t>(n.term)]; }
  // Whether a LINE, LINES, STANZA or WITHIN(stanza|line) asks for the
  // texts' structure.
  bool needs_boundaries() const;
  // For each term, whether it stands under a NOT (its occurrences are not
  // marked as hits).
  std::vector<bool> negated_terms() const;
};

// The query as parsed, every operator written out in the language's own
// form and every group within another in parentheses: "明月 & (故鄉 | 故園)
// & -思". The result header repeats it; parsed again it gives the same
// query.
std::u16string query_text(const Query& query);

}  // namespace corvel
