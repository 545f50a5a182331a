#include "text/hit_paint.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/search_text_map.h"

namespace corvel {

HitPaint plan_hits(std::u16string_view text, const HitState& state) {
  HitPaint paint;
  const uint32_t length = static_cast<uint32_t>(state.term.size());
  if (length == 0 || state.hits.empty()) return paint;
  const SearchTextMap map = build_search_text_map(text);
  const uint32_t units = static_cast<uint32_t>(map.text_source.size());

  // Hits come in text order, so the hits of one label address its stretches
  // in order; an offset that does not grow starts the next stretch of that
  // label (a line identifier that occurs twice).
  struct Label {
    std::vector<uint32_t> segments;
    size_t next = 0;
    int64_t last_offset = -1;
  };
  std::unordered_map<std::u16string, Label> by_label;
  by_label.reserve(map.segments.size());
  for (uint32_t s = 0; s < map.segments.size(); ++s) by_label[map.segments[s].label].segments.push_back(s);
  paint.spans.reserve(state.hits.size());
  for (size_t h = 0; h < state.hits.size(); ++h) {
    const HitRecord& hit = state.hits[h];
    auto found = by_label.find(hit.label);
    if (found == by_label.end() || hit.offset < 0) continue;
    Label& cursor = found->second;
    if (cursor.last_offset >= 0 && hit.offset <= cursor.last_offset) ++cursor.next;
    cursor.last_offset = hit.offset;
    if (cursor.next >= cursor.segments.size()) continue;
    const SearchSegment& seg = map.segments[cursor.segments[cursor.next]];
    if (static_cast<uint32_t>(hit.offset) >= seg.end_text - seg.first_text) continue;
    const uint32_t first = seg.first_text + static_cast<uint32_t>(hit.offset);
    // A hit may run on over a line marker: the searchable units skip it.
    const uint32_t end = first + std::min(length, units - first);
    paint.spans.push_back({first, end, h});
  }
  std::stable_sort(paint.spans.begin(), paint.spans.end(),
                   [](const HitPaint::Span& a, const HitPaint::Span& b) { return a.first < b.first; });

  std::vector<int32_t> cover(units + 1, 0), current(units + 1, 0);
  for (const HitPaint::Span& span : paint.spans) {
    auto& diff = span.hit == state.current ? current : cover;
    ++diff[span.first];
    --diff[span.end];
  }
  int32_t other_depth = 0, current_depth = 0;
  for (uint32_t t = 0; t < units; ++t) {
    other_depth += cover[t];
    current_depth += current[t];
    if (other_depth > 0 || current_depth > 0)
      paint.units.push_back({map.text_source[t], t, current_depth > 0});
  }
  return paint;
}

}  // namespace corvel
