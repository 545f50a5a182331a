#include "text/hit_paint.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/index_unit.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

// Finds each hit's first unit from its label and offset. Hits come in text
// order, so the next hit lies in the line of the one before or in a later
// line with its label; an offset that does not grow starts the next line of
// that label (a line identifier that occurs twice). Walking the lines
// forward so costs one pass; a hit list out of that order (none the hit
// locator makes) is placed through a table of the labels instead, with the
// same rule per label.
class HitPlacer {
 public:
  explicit HitPlacer(const SearchableText& text) : text_(text) {}

  // The hit's first unit; unit_count() when it names no unit of the text.
  size_t first_unit(const HitRecord& hit) {
    if (hit.offset < 0) return text_.unit_count();
    if (!by_label_.empty()) return placed_by_label(hit);
    const auto& lines = text_.lines();
    size_t l = cursor_;
    if (!started_ || lines[l].label != hit.label || hit.offset <= last_offset_) {
      l = started_ ? cursor_ + 1 : 0;
      while (l < lines.size() && lines[l].label != hit.label) ++l;
    }
    if (l == lines.size()) {
      make_label_table();
      return placed_by_label(hit);
    }
    started_ = true;
    cursor_ = l;
    last_offset_ = hit.offset;
    placed_.emplace_back(l, hit.offset);
    return text_.unit_at(l, hit.offset);
  }

 private:
  struct Label {
    std::vector<size_t> lines;
    size_t next = 0;
    int64_t last_offset = -1;
  };

  // The table, with the cursor of each label where the walk left it.
  void make_label_table() {
    const auto& lines = text_.lines();
    std::vector<size_t> number(lines.size());  // each line's place among the lines of its label
    by_label_.reserve(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
      Label& label = by_label_[lines[l].label];
      number[l] = label.lines.size();
      label.lines.push_back(l);
    }
    for (const auto& [line, offset] : placed_) {
      Label& label = by_label_[lines[line].label];
      label.next = number[line];
      label.last_offset = offset;
    }
  }

  size_t placed_by_label(const HitRecord& hit) {
    auto found = by_label_.find(hit.label);
    if (found == by_label_.end()) return text_.unit_count();
    Label& cursor = found->second;
    if (cursor.last_offset >= 0 && hit.offset <= cursor.last_offset) ++cursor.next;
    cursor.last_offset = hit.offset;
    if (cursor.next >= cursor.lines.size()) return text_.unit_count();
    return text_.unit_at(cursor.lines[cursor.next], hit.offset);
  }

  const SearchableText& text_;
  size_t cursor_ = 0;
  int64_t last_offset_ = -1;
  bool started_ = false;
  std::vector<std::pair<size_t, int32_t>> placed_;  // (line, offset) of each hit the walk placed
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
  const SearchableText searchable(text, SearchableText::Detail::kUnitsOnly);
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
