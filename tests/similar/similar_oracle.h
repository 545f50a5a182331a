#pragma once
// The plain definitions the similar search and the alignment are checked
// against: every window of a text measured on its own, every alignment
// scored by the textbook recurrence. Slow by design.
#include <algorithm>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "corpus/similar/window_match.h"

namespace corvel::oracle {

// The Levenshtein distance, every cell of the table.
inline uint32_t edit_distance(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  std::vector<uint32_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<uint32_t>(i);
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j - 1] + (a[i - 1] != b[j - 1] ? 1u : 0u), prev[j] + 1, cur[j - 1] + 1});
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

inline uint32_t hamming(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  uint32_t d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i] ? 1 : 0;
  return d;
}

// Every window of the text within K of the query, each measured whole.
inline std::vector<Window> windows_within(std::span<const uint32_t> query, std::span<const uint32_t> text,
                                          MatchRule rule) {
  std::vector<Window> out;
  const size_t m = query.size(), k = rule.max_differences;
  const size_t shortest = rule.indels && m > k ? m - k : m, longest = rule.indels ? m + k : m;
  for (size_t s = 0; s < text.size(); ++s)
    for (size_t l = shortest; l <= longest && s + l <= text.size(); ++l) {
      const auto window = text.subspan(s, l);
      const uint32_t d = rule.indels ? edit_distance(query, window) : hamming(query, window);
      if (d <= k) out.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(l), d});
    }
  return out;
}

// The same windows, one table per start: row j of the table from start s
// holds the distance of every query prefix to the j units from s, so its
// last entry is the distance of the window of length j. A row whose every
// entry is past K ends the table (no later row can come back within K).
inline std::vector<Window> windows_within_by_rows(std::span<const uint32_t> query, std::span<const uint32_t> text,
                                                  MatchRule rule) {
  if (!rule.indels) return windows_within(query, text, rule);
  std::vector<Window> out;
  const size_t m = query.size(), k = rule.max_differences;
  std::vector<uint32_t> prev(m + 1), cur(m + 1);
  for (size_t s = 0; s < text.size(); ++s) {
    for (size_t i = 0; i <= m; ++i) prev[i] = static_cast<uint32_t>(i);
    for (size_t j = 1; j <= m + k && s + j <= text.size(); ++j) {
      cur[0] = static_cast<uint32_t>(j);
      for (size_t i = 1; i <= m; ++i)
        cur[i] = std::min({prev[i - 1] + (query[i - 1] != text[s + j - 1] ? 1u : 0u), prev[i] + 1, cur[i - 1] + 1});
      if (cur[m] <= k && j + k >= m) out.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(j), cur[m]});
      if (*std::min_element(cur.begin(), cur.end()) > k) break;
      std::swap(prev, cur);
    }
  }
  return out;
}

// The places among them: best for its start and best for its end by
// (distance, |length - m|, length, start).
inline std::vector<Window> places(std::vector<Window> windows, size_t m) {
  auto key = [m](const Window& w) {
    const uint32_t off = w.length > m ? w.length - static_cast<uint32_t>(m) : static_cast<uint32_t>(m) - w.length;
    return std::make_tuple(w.distance, off, w.length, w.start);
  };
  std::vector<Window> out;
  for (const Window& w : windows) {
    bool best_start = true, best_end = true;
    for (const Window& v : windows) {
      if (v.start == w.start && key(v) < key(w)) best_start = false;
      if (v.start + v.length == w.start + w.length && key(v) < key(w)) best_end = false;
    }
    if (best_start && best_end) out.push_back(w);
  }
  std::sort(out.begin(), out.end(),
            [](const Window& a, const Window& b) { return std::tie(a.start, a.length) < std::tie(b.start, b.length); });
  return out;
}

// The best local alignment score, by the recurrence over every cell.
inline int best_local_score(std::span<const uint32_t> a, std::span<const uint32_t> b, int match, int mismatch, int gap) {
  std::vector<std::vector<int>> h(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  int best = 0;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      h[i][j] = std::max({0, h[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? match : mismatch), h[i - 1][j] + gap, h[i][j - 1] + gap});
      best = std::max(best, h[i][j]);
    }
  return best;
}

}  // namespace corvel::oracle
