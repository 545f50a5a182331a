#include "corpus/results/hit_context.h"

#include <algorithm>

#include "text/fold.h"
#include "text/search_text_map.h"

namespace corvel {
namespace {

constexpr char16_t kOpen = u'\u00A4';
constexpr char16_t kClose = u'\u00A7';

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

ShownText shown_text(std::u16string_view stored) {
  const std::vector<uint32_t> kept = strip_markup_positions(stored);
  const size_t n = kept.size();
  auto ch = [&](size_t j) { return stored[kept[j]]; };
  auto line_mark_at = [&](size_t j) { return j + 1 < n && ch(j) == kOpen && ch(j + 1) == u'L'; };
  ShownText shown;
  shown.text.reserve(n);
  shown.source.reserve(n);
  for (size_t j = 0; j < n;) {
    const char16_t c = ch(j);
    if (line_mark_at(j)) {
      // The identifier between two line markers is the line's name, not its
      // text; a marker without a partner goes by itself. Once one has no
      // partner none after it has, so the forward scans stay linear.
      size_t close = j + 2;
      while (close < n && !line_mark_at(close)) ++close;
      j = close < n ? close + 2 : j + 2;
      continue;
    }
    if ((c == kOpen || c == kClose) && j + 1 < n) {
      j += 2;  // a marker stripping leaves for the search alphabet to drop
      continue;
    }
    shown.text.push_back(c);
    shown.source.push_back(kept[j]);
    ++j;
  }
  return shown;
}

std::vector<HitContext> hit_contexts(std::u16string_view stored, std::u16string_view term, size_t width) {
  std::vector<HitContext> out;
  if (term.empty() || term.find(u'\\') != std::u16string_view::npos) return out;
  const SearchTextMap map = build_search_text_map(stored);
  std::u16string units;
  units.reserve(map.text_source.size());
  for (size_t j = 0; j < map.text.size(); ++j)
    if (map.kind[j] == SearchUnitKind::Text) units.push_back(fold_unit(map.text[j]));
  if (units.size() < term.size()) return out;

  const ShownText shown = shown_text(stored);
  auto shown_at = [&](uint32_t source) {
    return static_cast<size_t>(std::lower_bound(shown.source.begin(), shown.source.end(), source) -
                               shown.source.begin());
  };
  const size_t length = shown.text.size();
  for (size_t at = units.find(term); at != std::u16string::npos; at = units.find(term, at + 1)) {
    // The stretch a hit lies in is the last one starting at or before it:
    // the stretches follow each other without gaps.
    auto seg = std::upper_bound(map.segments.begin(), map.segments.end(), at,
                                [](size_t a, const SearchSegment& s) { return a < s.first_text; });
    if (seg == map.segments.begin()) continue;  // the first stretch starts at 0; a backstop
    --seg;
    HitContext hit;
    hit.label = seg->label;
    hit.offset = static_cast<int32_t>(at - seg->first_text);
    hit.first_source = map.text_source[at];
    hit.last_source = map.text_source[at + term.size() - 1];
    const size_t first = std::min(shown_at(hit.first_source), length);
    const size_t last = std::max(first, std::min(shown_at(hit.last_source), length == 0 ? 0 : length - 1));
    if (first < length) {
      hit.match = shown.text.substr(first, last - first + 1);
      const size_t left_from = first > width ? first - width : 0;
      hit.left = shown.text.substr(left_from, first - left_from);
      hit.right = shown.text.substr(last + 1, width);
      // A cut never leaves half a surrogate pair.
      if (!hit.left.empty() && is_low_surrogate(hit.left.front())) hit.left.erase(0, 1);
      if (!hit.right.empty() && is_high_surrogate(hit.right.back())) hit.right.pop_back();
    }
    out.push_back(std::move(hit));
  }
  return out;
}

std::u16string trimmed_label(std::u16string_view label) {
  const size_t first = label.find_first_not_of(u' ');
  return first == std::u16string_view::npos ? std::u16string() : std::u16string(label.substr(first));
}

}  // namespace corvel
