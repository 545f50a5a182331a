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

// Every unit a span covers, with whether the current hit covers it and
// whether it lies in a term or only in a query span's gap: difference
// arrays over the units, then one walk. A unit in any hit's term is drawn
// as a term. Within a query's span the stored characters between two of
// its units (punctuation, say) are its ground too, so that the span reads
// as one.
void cover_units(const SearchableText& text, const HitState& state, HitPaint& paint, HitPaintScratch& scratch) {
  const size_t units = text.unit_count();
  std::vector<int32_t>& other = scratch.other;
  std::vector<int32_t>& current = scratch.current;
  other.assign(units + 1, 0);
  current.assign(units + 1, 0);
  // The units a hit found other than was searched for, whichever hit.
  std::vector<uint32_t>& differing = scratch.differing;
  differing.clear();
  const bool spans = std::any_of(state.hits.begin(), state.hits.end(), [](const HitRecord& h) { return !h.marks.empty(); });
  for (std::vector<int32_t>* v : {&scratch.gap_other, &scratch.gap_current, &scratch.joint_other, &scratch.joint_current})
    v->assign(spans ? units + 1 : 0, 0);
  for (const HitPaint::Span& span : paint.spans) {
    const bool is_current = span.hit == state.current;
    const HitRecord& hit = state.hits[span.hit];
    auto& diff = is_current ? current : other;
    for (uint32_t d : hit.differing)
      if (span.first + d < span.end) differing.push_back(span.first + d);
    if (hit.marks.empty()) {
      ++diff[span.first];
      --diff[span.end];
      continue;
    }
    // The span's ground, and its terms over it.
    auto& gap = is_current ? scratch.gap_current : scratch.gap_other;
    ++gap[span.first];
    --gap[span.end];
    auto& joint = is_current ? scratch.joint_current : scratch.joint_other;
    ++joint[span.first];
    --joint[span.end - 1];
    for (const auto& [from, to] : hit.marks) {
      const uint32_t b = std::min<uint32_t>(span.first + from, span.end), e = std::min<uint32_t>(span.first + to, span.end);
      if (b >= e) continue;
      ++diff[b];
      --diff[e];
    }
  }
  std::sort(differing.begin(), differing.end());
  size_t next_differing = 0;
  paint.units.reserve(paint.spans.size() * (paint.spans.empty() ? 0 : paint.spans.front().end - paint.spans.front().first) + 16);
  int32_t other_depth = 0, current_depth = 0, gap_other_depth = 0, gap_current_depth = 0, joint_other_depth = 0,
          joint_current_depth = 0;
  for (uint32_t p = 0; p < units; ++p) {
    other_depth += other[p];
    current_depth += current[p];
    while (next_differing < differing.size() && differing[next_differing] < p) ++next_differing;
    if (spans) {
      gap_other_depth += scratch.gap_other[p];
      gap_current_depth += scratch.gap_current[p];
      joint_other_depth += scratch.joint_other[p];
      joint_current_depth += scratch.joint_current[p];
    }
    const bool term = other_depth > 0 || current_depth > 0;
    const bool in_gap = gap_other_depth > 0 || gap_current_depth > 0;
    if (!term && !in_gap) continue;
    const bool is_current = term ? current_depth > 0 : gap_current_depth > 0;
    const bool differs = next_differing < differing.size() && differing[next_differing] == p;
    for (uint32_t c = text.unit_begin(p); c < text.unit_end(p); ++c)
      paint.units.push_back({text.sources()[c], p, is_current, differs, !term});
    if ((joint_other_depth > 0 || joint_current_depth > 0) && p + 1 < units) {
      for (uint32_t source = text.last_source(p) + 1; source < text.first_source(p + 1); ++source)
        paint.units.push_back({source, p, joint_current_depth > 0, false, true});
    }
  }
}

}  // namespace

HitPaint plan_hits(std::u16string_view text, const HitState& state) {
  HitPaintScratch scratch;
  return plan_hits(text, state, scratch);
}

namespace {

// The hits of a search in the base reading (or either) that were found in
// the base reading only are placed in its own searchable text; both texts
// share the stored text's order, so the spans and the units then count in
// stored indices (the ordinal of a unit is its source).
HitPaint plan_hits_in_two_readings(std::u16string_view text, const HitState& state, size_t length) {
  HitPaint paint;
  const SearchableText revised(text, SearchableText::Detail::kUnitsOnly);
  const SearchableText base(text, VariantReading::kBase, SearchableText::Detail::kUnitsOnly);
  std::vector<size_t> firsts(state.hits.size(), 0);
  for (const SearchableText* in : {&revised, &base}) {
    std::vector<HitRecord> group;
    std::vector<size_t> index;
    for (size_t h = 0; h < state.hits.size(); ++h) {
      if ((state.hits[h].reading == HitRecord::kInBaseOnly) != (in == &base)) continue;
      group.push_back(state.hits[h]);
      index.push_back(h);
    }
    std::vector<size_t> group_firsts(group.size(), 0);
    if (!place_by_walking(*in, group, group_firsts)) place_by_label(*in, group, group_firsts);
    for (size_t k = 0; k < group.size(); ++k) firsts[index[k]] = group_firsts[k];
  }
  for (size_t h = 0; h < state.hits.size(); ++h) {
    const SearchableText& in = state.hits[h].reading == HitRecord::kInBaseOnly ? base : revised;
    const size_t first = firsts[h], units = in.unit_count();
    if (first >= units) continue;
    const size_t end = first + std::min(length, units - first);
    paint.spans.push_back({in.first_source(first), in.last_source(end - 1) + 1, h});
    for (size_t p = first; p < end; ++p)
      for (uint32_t c = in.unit_begin(p); c < in.unit_end(p); ++c)
        paint.units.push_back({in.sources()[c], in.sources()[c], h == state.current, false});
  }
  std::stable_sort(paint.spans.begin(), paint.spans.end(),
                   [](const HitPaint::Span& a, const HitPaint::Span& b) { return a.first < b.first; });
  // One entry per stored character, the current hit's colour winning.
  std::sort(paint.units.begin(), paint.units.end(), [](const HitPaint::Unit& a, const HitPaint::Unit& b) {
    return a.source < b.source || (a.source == b.source && a.current > b.current);
  });
  paint.units.erase(std::unique(paint.units.begin(), paint.units.end(),
                                [](const HitPaint::Unit& a, const HitPaint::Unit& b) { return a.source == b.source; }),
                    paint.units.end());
  return paint;
}

}  // namespace

HitPaint plan_hits(std::u16string_view text, const HitState& state, HitPaintScratch& scratch) {
  HitPaint paint;
  const size_t length = unit_count(state.term);
  if (state.hits.empty()) return paint;
  if (length == 0 && std::all_of(state.hits.begin(), state.hits.end(),
                                 [](const HitRecord& h) { return h.length == 0; }))
    return paint;
  if (length > 0 && std::any_of(state.hits.begin(), state.hits.end(),
                                [](const HitRecord& h) { return h.reading == HitRecord::kInBaseOnly; }))
    return plan_hits_in_two_readings(text, state, length);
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
    const size_t covered = state.hits[h].length != 0 ? state.hits[h].length : length;
    if (covered == 0) continue;
    const size_t end = first + std::min(covered, units - first);
    paint.spans.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end), h});
  }
  std::stable_sort(paint.spans.begin(), paint.spans.end(),
                   [](const HitPaint::Span& a, const HitPaint::Span& b) { return a.first < b.first; });
  cover_units(searchable, state, paint, scratch);
  return paint;
}

}  // namespace corvel
