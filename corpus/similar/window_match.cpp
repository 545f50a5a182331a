/*
 * Measures how far stretches of a text are from a query and picks the ones to report. Candidate
 * windows are gathered start by start, each with its distance, and then thinned to those that win
 * both at their start and at their end. The edits behind a chosen window are worked out
 * separately, since the measuring keeps only two rows and cannot be traced back. The matcher holds
 * just the query and the rule, and its methods change neither.
 */
#include "corpus/similar/window_match.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <tuple>

namespace corvel {
namespace {

uint32_t gap(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

uint32_t largest_difference_count(size_t query_units) {
  // Without this, 0 or 1 units would wrap below zero in the subtraction and come out as 3.
  if (query_units < 4) return 0;
  // K + 1 pieces of two units need 2(K + 1) units: 4 allow 1 difference, 6 allow 2, and 8 or more
  // allow 3.
  return static_cast<uint32_t>(std::min<size_t>(3, query_units / 2 - 1));
}

uint32_t default_difference_count(size_t query_units) {
  return std::min(query_units >= 12 ? 2u : 1u, largest_difference_count(query_units));
}

WindowMatcher::WindowMatcher(std::vector<uint32_t> query, MatchRule rule) : query_(std::move(query)), rule_(rule) {}

void WindowMatcher::windows_at(std::span<const uint32_t> text, uint32_t start, std::vector<Window>& out) const {
  const size_t m = query_.size();
  const uint32_t k = rule_.max_differences;
  if (start >= text.size() || m == 0) return;
  const size_t left = text.size() - start;
  if (!rule_.indels || k == 0) {
    if (left < m) return;
    uint32_t d = 0;
    // d grows only on a mismatch, so the walk ends at mismatch K + 1.
    for (size_t i = 0; i < m; ++i)
      if (query_[i] != text[start + i] && ++d > k) return;
    out.push_back({start, static_cast<uint32_t>(m), d});
    return;
  }
  // The edit distance between the query and the text from `start`, row j
  // having taken j units of the text, column i i units of the query.
  // Only the band |i - j| <= K can hold K or less; everything else, and
  // every value above K, is held as K + 1. Once a whole row is above K
  // no longer window can come within K (the rows' least value never
  // falls), so the walk stops there.
  const uint32_t over = k + 1;
  std::vector<uint32_t> rows(2 * (m + 1), over);
  uint32_t* prev = rows.data();
  uint32_t* cur = rows.data() + m + 1;
  // Row 0 has taken no text, so reaching column i costs i deletions.
  for (size_t i = 0; i <= std::min<size_t>(m, k); ++i) prev[i] = static_cast<uint32_t>(i);
  // A window longer than m + K would need more than K insertions. With m = 4 and K = 1 the rows
  // run to 5, and row 3 covers columns 2 to 4.
  const size_t reach = std::min(m + k, left);
  for (size_t j = 1; j <= reach; ++j) {
    const size_t lo = j > k ? j - k : 0;
    const size_t hi = std::min(m, j + k);
    // The buffers take turns, so this cell may still hold a value from two rows back, and the
    // first column of the band reads it as its left neighbour. The cell past the band's other end
    // needs no reset: no earlier row has reached it.
    if (lo > 0) cur[lo - 1] = over;
    uint32_t row_least = over;
    const uint32_t unit = text[start + j - 1];
    for (size_t i = lo; i <= hi; ++i) {
      uint32_t v;
      if (i == 0) {
        v = std::min<uint32_t>(static_cast<uint32_t>(j), over);
      } else {
        v = prev[i - 1] + (query_[i - 1] != unit ? 1u : 0u);
        v = std::min(v, cur[i - 1] + 1);
        v = std::min(v, prev[i] + 1);
        v = std::min(v, over);
      }
      cur[i] = v;
      row_least = std::min(row_least, v);
    }
    // Column m is the whole query against j units, so one start can give several windows, one for
    // each length within K.
    if (hi == m && cur[m] <= k && j + k >= m)
      out.push_back({start, static_cast<uint32_t>(j), cur[m]});
    if (row_least > k) break;
    std::swap(prev, cur);
  }
}

// With query ABCD, K = 1 and indels, the text XABCDY gives (start 1, length 4, distance 0) and, at
// distance 1, (0, 5), (1, 3), (1, 5) and (2, 3). The exact window beats (1, 3) and (1, 5) at start
// 1, and (0, 5) and (2, 3) at end 5, so it alone is kept.
void WindowMatcher::keep_places(std::vector<Window>& windows) const {
  if (windows.empty()) return;
  const uint32_t m = static_cast<uint32_t>(query_.size());
  auto key = [m](const Window& w) { return std::make_tuple(w.distance, gap(w.length, m), w.length, w.start); };
  std::sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) {
    return std::tie(a.start, a.length) < std::tie(b.start, b.length);
  });
  // Two copies of a window could each take one of the two marks below, and the place would be
  // lost.
  windows.erase(std::unique(windows.begin(), windows.end(),
                            [](const Window& a, const Window& b) { return a.start == b.start && a.length == b.length; }),
                windows.end());
  const size_t n = windows.size();
  // Bit 1 marks the best of a start, bit 2 the best of an end; 3 is both.
  std::vector<uint8_t> best(n, 0);
  // Best for its start: the windows of one start lie together.
  for (size_t a = 0; a < n;) {
    size_t b = a, least = a;
    for (; b < n && windows[b].start == windows[a].start; ++b)
      if (key(windows[b]) < key(windows[least])) least = b;
    best[least] |= 1;
    a = b;
  }
  // Best for its end.
  std::vector<size_t> by_end(n);
  std::iota(by_end.begin(), by_end.end(), size_t{0});
  auto end_of = [&](size_t w) { return windows[w].start + windows[w].length; };
  std::sort(by_end.begin(), by_end.end(), [&](size_t a, size_t b) { return end_of(a) < end_of(b); });
  for (size_t a = 0; a < n;) {
    size_t b = a, least = a;
    for (; b < n && end_of(by_end[b]) == end_of(by_end[a]); ++b)
      if (key(windows[by_end[b]]) < key(windows[by_end[least]])) least = b;
    best[by_end[least]] |= 2;
    a = b;
  }
  size_t kept = 0;
  for (size_t w = 0; w < n; ++w)
    if (best[w] == 3) windows[kept++] = windows[w];
  windows.resize(kept);
}

std::vector<Window> WindowMatcher::places_in(std::span<const uint32_t> text) const {
  std::vector<Window> windows;
  for (size_t s = 0; s < text.size(); ++s) windows_at(text, static_cast<uint32_t>(s), windows);
  keep_places(windows);
  return windows;
}

std::vector<Difference> WindowMatcher::differences(std::span<const uint32_t> text, const Window& window) const {
  std::vector<Difference> out;
  const size_t m = query_.size();
  assert(window.start + window.length <= text.size());
  const std::span<const uint32_t> part = text.subspan(window.start, window.length);
  if (!rule_.indels) {
    for (size_t i = 0; i < m && i < part.size(); ++i)
      if (query_[i] != part[i]) out.push_back({static_cast<int32_t>(i), static_cast<int32_t>(window.start + i)});
    return out;
  }
  const size_t n = part.size();
  // The full table, not a band, because the walk back needs every row.
  std::vector<uint32_t> d((m + 1) * (n + 1));
  auto at = [&](size_t i, size_t j) -> uint32_t& { return d[i * (n + 1) + j]; };
  for (size_t i = 0; i <= m; ++i) at(i, 0) = static_cast<uint32_t>(i);
  for (size_t j = 0; j <= n; ++j) at(0, j) = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= m; ++i)
    for (size_t j = 1; j <= n; ++j)
      at(i, j) = std::min({at(i - 1, j - 1) + (query_[i - 1] != part[j - 1] ? 1u : 0u), at(i - 1, j) + 1, at(i, j - 1) + 1});
  size_t i = m, j = n;
  while (i > 0 || j > 0) {
    // The order of these tests settles ties. For query ABCD and window ABD, D matches D, then C
    // against B fits only the deletion, giving query position 2 with no text position.
    if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + (query_[i - 1] != part[j - 1] ? 1u : 0u)) {
      if (query_[i - 1] != part[j - 1])
        out.push_back({static_cast<int32_t>(i - 1), static_cast<int32_t>(window.start + j - 1)});
      --i;
      --j;
    } else if (i > 0 && at(i, j) == at(i - 1, j) + 1) {
      out.push_back({static_cast<int32_t>(i - 1), -1});
      --i;
    } else {
      out.push_back({-1, static_cast<int32_t>(window.start + j - 1)});
      --j;
    }
  }
  // The walk ran from the end to the front.
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace corvel
