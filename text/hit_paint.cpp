#include "text/hit_paint.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/index_unit.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

// Each hit's first unit from its label and offset, unit_count() for a hit
// that names no unit of the text. Hits come in text order, so the next hit
// lies in the line of the one before or in a later line with its label; an
// offset that does not grow starts the next line of that label (a line
// identifier that occurs twice). Walking the lines forward so costs one
// pass; a hit list out of that order (none the hit locator makes) is placed
// through a table of the labels instead, with the same rule per label.
bool place_by_walking(const SearchableText& text, const std::vector<HitRecord>& hits, std::vector<size_t>& first) {
  const auto& lines = text.lines();
  size_t cursor = 0;
  int64_t last_offset = -1;
  bool started = false;
  for (size_t h = 0; h < hits.size(); ++h) {
    const HitRecord& hit = hits[h];
    first[h] = text.unit_count();
    if (hit.offset < 0) continue;
    size_t l = cursor;
    if (!started || lines[l].label != hit.label || hit.offset <= last_offset) {
      l = started ? cursor + 1 : 0;
      while (l < lines.size() && lines[l].label != hit.label) ++l;
    }
    if (l == lines.size()) return false;
    started = true;
    cursor = l;
    last_offset = hit.offset;
    first[h] = text.unit_at(l, hit.offset);
  }
  return true;
}

void place_by_label(const SearchableText& text, const std::vector<HitRecord>& hits, std::vector<size_t>& first) {
  struct Label {
    std::vector<size_t> lines;
    size_t next = 0;
    int64_t last_offset = -1;
  };
  std::unordered_map<std::u16string, Label> by_label;
  by_label.reserve(text.lines().size());
  for (size_t l = 0; l < text.lines().size(); ++l) by_label[text.lines()[l].label].lines.push_back(l);
  for (size_t h = 0; h < hits.size(); ++h) {
    const HitRecord& hit = hits[h];
    first[h] = text.unit_count();
    auto found = by_label.find(hit.label);
    if (found == by_label.end() || hit.offset < 0) continue;
    Label& cursor = found->second;
    if (cursor.last_offset >= 0 && hit.offset <= cursor.last_offset) ++cursor.next;
    cursor.last_offset = hit.offset;
    if (cursor.next < cursor.lines.size()) first[h] = text.unit_at(cursor.lines[cursor.next], hit.offset);
  }
}

// Every unit a span covers, with whether the current hit covers it: a
// difference array over the units, then one walk.
void cover_units(const SearchableText& text, const HitState& state, HitPaint& paint, HitPaintScratch& scratch) {
  const size_t units = text.unit_count();
  std::vector<int32_t>& other = scratch.other;
  std::vector<int32_t>& current = scratch.current;
  other.assign(units + 1, 0);
  current.assign(units + 1, 0);
  for (const HitPaint::Span& span : paint.spans) {
    auto& diff = span.hit == state.current ? current : other;
    ++diff[span.first];
    --diff[span.end];
  }
  paint.units.reserve(paint.spans.size() * (paint.spans.empty() ? 0 : paint.spans.front().end - paint.spans.front().first) + 16);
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
  HitPaintScratch scratch;
  return plan_hits(text, state, scratch);
}

HitPaint plan_hits(std::u16string_view text, const HitState& state, HitPaintScratch& scratch) {
  HitPaint paint;
  const size_t length = unit_count(state.term);
  if (length == 0 || state.hits.empty()) return paint;
  SearchableText& searchable = scratch.text;
  searchable.assign(text, SearchableText::Detail::kUnitsOnly);
  const size_t units = searchable.unit_count();
  std::vector<size_t>& firsts = scratch.firsts;
  firsts.assign(state.hits.size(), 0);
  if (!place_by_walking(searchable, state.hits, firsts)) place_by_label(searchable, state.hits, firsts);
  paint.spans.reserve(state.hits.size());
  for (size_t h = 0; h < state.hits.size(); ++h) {
    const size_t first = firsts[h];
    if (first >= units) continue;
    // A hit may run on over a line marker: the units skip it.
    const size_t end = first + std::min(length, units - first);
    paint.spans.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end), h});
  }
  std::stable_sort(paint.spans.begin(), paint.spans.end(),
                   [](const HitPaint::Span& a, const HitPaint::Span& b) { return a.first < b.first; });
  cover_units(searchable, state, paint, scratch);
  return paint;
}

}  // namespace corvel
