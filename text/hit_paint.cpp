#include "text/hit_paint.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/index_unit.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

// Finds each hit's first unit from its label and offset. Hits come in text
// order, so the hits of one label address its lines in order; an offset
// that does not grow starts the next line of that label (a line identifier
// that occurs twice).
class HitPlacer {
 public:
  explicit HitPlacer(const SearchableText& text) : text_(text) {
    by_label_.reserve(text.lines().size());
    for (size_t l = 0; l < text.lines().size(); ++l) by_label_[text.lines()[l].label].lines.push_back(l);
  }

  // The hit's first unit; unit_count() when it names no unit of the text.
  size_t first_unit(const HitRecord& hit) {
    auto found = by_label_.find(hit.label);
    if (found == by_label_.end() || hit.offset < 0) return text_.unit_count();
    Label& cursor = found->second;
    if (cursor.last_offset >= 0 && hit.offset <= cursor.last_offset) ++cursor.next;
    cursor.last_offset = hit.offset;
    if (cursor.next >= cursor.lines.size()) return text_.unit_count();
    return text_.unit_at(cursor.lines[cursor.next], hit.offset);
  }

 private:
  struct Label {
    std::vector<size_t> lines;
    size_t next = 0;
    int64_t last_offset = -1;
  };
  const SearchableText& text_;
  std::unordered_map<std::u16string, Label> by_label_;
};

// Every unit a span covers, with whether the current hit covers it: a
// difference array over the units, then one walk.
void cover_units(const SearchableText& text, const HitState& state, HitPaint& paint) {
  const size_t units = text.unit_count();
  std::vector<int32_t> other(units + 1, 0), current(units + 1, 0);
  for (const HitPaint::Span& span : paint.spans) {
    auto& diff = span.hit == state.current ? current : other;
    ++diff[span.first];
    --diff[span.end];
  }
  int32_t other_depth = 0, current_depth = 0;
  for (uint32_t p = 0; p < units; ++p) {
    other_depth += other[p];
    current_depth += current[p];
    if (other_depth <= 0 && current_depth <= 0) continue;
    for (uint32_t c = text.unit_begin(p); c < text.unit_end(p); ++c)
      paint.units.push_back({text.sources()[c], p, current_depth > 0});
  }
}

}  // namespace

HitPaint plan_hits(std::u16string_view text, const HitState& state) {
  HitPaint paint;
  const size_t length = unit_count(state.term);
  if (length == 0 || state.hits.empty()) return paint;
  const SearchableText searchable(text);
  const size_t units = searchable.unit_count();
  HitPlacer placer(searchable);
  paint.spans.reserve(state.hits.size());
  for (size_t h = 0; h < state.hits.size(); ++h) {
    const size_t first = placer.first_unit(state.hits[h]);
    if (first >= units) continue;
    // A hit may run on over a line marker: the units skip it.
    const size_t end = first + std::min(length, units - first);
    paint.spans.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end), h});
  }
  std::stable_sort(paint.spans.begin(), paint.spans.end(),
                   [](const HitPaint::Span& a, const HitPaint::Span& b) { return a.first < b.first; });
  cover_units(searchable, state, paint);
  return paint;
}

}  // namespace corvel
