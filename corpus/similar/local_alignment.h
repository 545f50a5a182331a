#pragma once
// Local alignment (Smith–Waterman with a cost per gap unit) of a query
// against a stretch of text, both as unit codes (unit_codes.h): the
// best-scoring pair of passages, one of each, with the columns that align
// them.
//
// The scores are fixed per search. The guarantees of the parallel-passage
// search (parallel_passages.h) hold when a mismatch and a gap unit each
// cost at least what a match gains; AlignmentScores::sound() says so.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvel {

struct AlignmentScores {
  int match = 2;
  int mismatch = -2;
  int gap = -2;  // per unit of a gap
  bool sound() const { return match > 0 && -mismatch >= match && -gap >= match; }
};

// One column of an alignment: a pair of aligned units (equal or not), or
// a unit of one side facing a gap (the other position -1).
struct AlignedPair {
  int32_t query_at = -1;
  int32_t text_at = -1;
  bool operator==(const AlignedPair&) const = default;
};

struct LocalAlignment {
  int score = 0;
  uint32_t query_begin = 0, query_end = 0;  // the query's units [begin, end)
  uint32_t text_begin = 0, text_end = 0;    // the text's units [begin, end), in the text given
  std::vector<AlignedPair> columns;         // in order, from the first aligned pair to the last
  size_t matches() const;
};

// A code that matches nothing, the mask laid over a passage already taken.
inline constexpr uint32_t kMaskedUnit = 0xFFFFFFFEu;

// The best local alignments of the query in the text, best first, each
// scoring at least min_score: the best one, then the best one outside the
// text passages of those before it (they are masked), and so on, at most
// `most` of them. Every alignment of the query with the text that scores
// at least min_score overlaps, in the text, one of those returned that
// scores at least as much (unless `most` cut the list short). Ties between
// equal scores go to the alignment ending first in the text, then in the
// query; the columns prefer a mismatch to a gap.
std::vector<LocalAlignment> best_local_alignments(std::span<const uint32_t> query, std::span<const uint32_t> text,
                                                  const AlignmentScores& scores, int min_score, size_t most);

}  // namespace corvel
