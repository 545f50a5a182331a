#include "corpus/similar/local_alignment.h"

#include <algorithm>
#include <cassert>

namespace corvel {

size_t LocalAlignment::matches() const {
  size_t n = 0;
  for (const AlignedPair& c : columns) n += c.query_at >= 0 && c.text_at >= 0 ? 1 : 0;
  return n;
}

namespace {

// The alignment matrix of one pass: h[i][j] the best score of an alignment
// ending with query unit i - 1 and text unit j - 1 (0: none worth having).
// A text unit already taken by an earlier alignment ends every alignment
// before it and starts none after it: its column stays 0.
struct Matrix {
  size_t rows = 0, columns = 0;
  std::vector<int32_t> h;
  int32_t& at(size_t i, size_t j) { return h[i * columns + j]; }
  int32_t at(size_t i, size_t j) const { return h[i * columns + j]; }
};

int32_t pair_score(uint32_t q, uint32_t t, const AlignmentScores& s) { return q == t ? s.match : s.mismatch; }

}  // namespace

std::vector<LocalAlignment> best_local_alignments(std::span<const uint32_t> query, std::span<const uint32_t> text,
                                                  const AlignmentScores& scores, int min_score, size_t most) {
  std::vector<LocalAlignment> out;
  const size_t m = query.size(), n = text.size();
  if (m == 0 || n == 0 || most == 0) return out;
  std::vector<uint8_t> taken(n, 0);
  Matrix x;
  x.rows = m + 1;
  x.columns = n + 1;
  x.h.assign(x.rows * x.columns, 0);
  while (out.size() < most) {
    int32_t best = 0;
    size_t best_i = 0, best_j = 0;
    for (size_t i = 1; i <= m; ++i) {
      const uint32_t q = query[i - 1];
      for (size_t j = 1; j <= n; ++j) {
        if (taken[j - 1]) {
          x.at(i, j) = 0;
          continue;
        }
        int32_t v = x.at(i - 1, j - 1) + pair_score(q, text[j - 1], scores);
        v = std::max(v, x.at(i - 1, j) + scores.gap);
        v = std::max(v, x.at(i, j - 1) + scores.gap);
        v = std::max(v, 0);
        x.at(i, j) = v;
        // The first of equal scores by text end, then query end.
        if (v > best || (v == best && v > 0 && (j < best_j || (j == best_j && i < best_i)))) {
          best = v;
          best_i = i;
          best_j = j;
        }
      }
    }
    if (best < min_score || best <= 0) break;
    LocalAlignment a;
    a.score = best;
    size_t i = best_i, j = best_j;
    while (i > 0 && j > 0 && x.at(i, j) > 0) {
      const int32_t v = x.at(i, j);
      if (v == x.at(i - 1, j - 1) + pair_score(query[i - 1], text[j - 1], scores)) {
        a.columns.push_back({static_cast<int32_t>(i - 1), static_cast<int32_t>(j - 1)});
        --i;
        --j;
      } else if (v == x.at(i - 1, j) + scores.gap) {
        a.columns.push_back({static_cast<int32_t>(i - 1), -1});
        --i;
      } else {
        assert(v == x.at(i, j - 1) + scores.gap);
        a.columns.push_back({-1, static_cast<int32_t>(j - 1)});
        --j;
      }
    }
    std::reverse(a.columns.begin(), a.columns.end());
    a.query_begin = static_cast<uint32_t>(i);
    a.query_end = static_cast<uint32_t>(best_i);
    a.text_begin = static_cast<uint32_t>(j);
    a.text_end = static_cast<uint32_t>(best_j);
    for (size_t t = a.text_begin; t < a.text_end; ++t) taken[t] = 1;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace corvel
