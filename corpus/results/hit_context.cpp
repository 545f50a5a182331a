/*
 * Finds the hits of a search in one stored text and cuts the context shown around each. The stored
 * text is parsed into units, a term, list of forms, reading search or finder gives hits as unit
 * numbers, and each hit is mapped to characters of the shown text. Positions in the stored text
 * link the two, since units and shown characters both record where they came from. The counting
 * functions run the same finding step but build no shown text. A hit keeps its number among all
 * the text's hits even when a body-only selection drops others.
 */
#include "corpus/results/hit_context.h"

#include <algorithm>
#include <optional>

#include "text/index_unit.h"
#include "text/markup_strip.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The shown text of one stored text with what a cut must respect.
class ShownContexts {
 public:
  // The text must be parsed from the same stored string in the same reading, because units and
  // shown characters are matched by stored position alone.
  ShownContexts(std::u16string_view stored, const SearchableText& text,
                VariantReading reading = VariantReading::kRevised)
      : shown_(shown_text(stored, reading)), tail_(shown_.text.size(), 0) {
    mark_unit_tails(text);
    // The body starts at its first unit. With no body units the boundary is the end of the shown
    // text, so a heading hit's right context then has no boundary to stop at.
    boundary_ = text.body_start() < text.unit_count() ? shown_at(text.first_source(text.body_start()))
                                                       : shown_.text.size();
  }

  size_t size() const { return shown_.text.size(); }
  // The first shown character at or after a stored position, or size() when none is left. A
  // position whose character isn't shown thus gives the next shown one. The binary search relies
  // on the sources ascending.
  size_t shown_at(uint32_t source) const {
    return static_cast<size_t>(std::lower_bound(shown_.source.begin(), shown_.source.end(), source) -
                               shown_.source.begin());
  }

  // The shown characters [first, last] of a hit and up to width either side.
  void cut(HitContext& hit, size_t first, size_t last, size_t width) const {
    const std::u16string& s = shown_.text;
    hit.match = s.substr(first, last - first + 1);
    // A body hit's left context stays in the body, a heading hit's right
    // context in the heading.
    const size_t left_limit = hit.place == TextPlace::kBody ? boundary_ : 0;
    const size_t right_limit = hit.place == TextPlace::kBody ? size() : boundary_;
    // Worked example: a body hit at 12 with the boundary at 10 and width 15 has room 2, so from is
    // 10 and left_stops is set. With the boundary at 0 there is no heading to stop at, and the
    // flag stays false.
    const size_t room_left = first >= left_limit ? first - left_limit : 0;
    size_t from = first - std::min(width, room_left);
    hit.left_stops = left_limit > 0 && width > room_left;
    const size_t after = last + 1;
    // A heading hit that runs past the boundary has no room to its right; the comparison keeps the
    // unsigned subtraction from wrapping round.
    const size_t room_right = right_limit > after ? right_limit - after : 0;
    size_t to = after + std::min(width, room_right);
    hit.right_stops = right_limit < size() && width > room_right;
    // A cut never leaves part of a unit, nor half a surrogate pair.
    while (from < first && (tail_[from] || is_low_surrogate(s[from]))) ++from;
    while (to > after && to < size() && (tail_[to] || is_low_surrogate(s[to]))) --to;
    // Trimming only moves the ends towards the match, so a side may come out shorter than width,
    // or empty, but never overlaps the match.
    hit.left = s.substr(from, first - from);
    hit.right = s.substr(after, to - after);
  }

 private:
  // Every shown character of a unit but its first.
  void mark_unit_tails(const SearchableText& text) {
    for (size_t p = 0; p < text.unit_count(); ++p) {
      for (uint32_t c = text.unit_begin(p) + 1; c < text.unit_end(p); ++c) {
        const uint32_t source = text.sources()[c];
        const size_t at = shown_at(source);
        // The lookup gives the next shown character when this one was dropped. Without the
        // equality test that neighbour would be marked as a tail and cuts before it refused.
        if (at < size() && shown_.source[at] == source) tail_[at] = 1;
      }
    }
  }

  // Must stay declared before tail_: members are initialised in declaration order, and tail_ takes
  // its size from this text.
  ShownText shown_;
  std::vector<uint8_t> tail_;
  size_t boundary_ = 0;  // the first shown character of the body
};

}  // namespace

// Strips the markup for the reading, then drops the markers that remain together with the line
// identifiers. Text and source grow in step, so source[i] is the stored position of shown
// character i.
ShownText shown_text(std::u16string_view stored, VariantReading reading) {
  std::vector<uint32_t> kept;
  for (const KeptRun& r : strip_markup_runs(stored, reading))
    for (uint32_t p = r.from; p < r.to; ++p) kept.push_back(p);
  const size_t n = kept.size();
  auto ch = [&](size_t j) { return stored[kept[j]]; };
  // Neighbours are tested among the kept characters, not the stored ones, so a marker is still
  // recognised when stripping removed something between its two characters.
  auto line_mark_at = [&](size_t j) { return j + 1 < n && ch(j) == kMarkerOpen && ch(j + 1) == kLineCode; };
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
    // A marker character that is the last one kept has nothing after it to pair with, so it falls
    // through and is shown.
    if ((c == kMarkerOpen || c == kMarkerClose) && j + 1 < n) {
      j += 2;  // a marker stripping leaves for the search alphabet to drop
      continue;
    }
    shown.text.push_back(c);
    shown.source.push_back(kept[j]);
    ++j;
  }
  return shown;
}

namespace {

// One hit to cut a context for: its first unit, its units, its form.
struct Found {
  uint32_t first;
  uint32_t length;
  uint32_t form = 0;
  const std::vector<uint32_t>* differing = nullptr;  // units counted from its first
  const std::vector<std::pair<uint32_t, uint32_t>>* marks = nullptr;  // a query span's terms, as FoundSpan::marks
};

// The context of one hit in text, cut from the shown text of the same
// reading; none for a hit past the text's units or of no units.
std::optional<HitContext> context_at(const ShownContexts& shown, const SearchableText& text, const Found& f,
                                     size_t width) {
  const uint32_t p = f.first;
  if (p >= text.unit_count() || f.length == 0) return std::nullopt;
  // Clamped to the text's end: a hit at unit 8 of length 4 in a text of 10 units ends at unit 9,
  // not 11.
  const uint32_t last_unit = std::min<uint32_t>(p + f.length, static_cast<uint32_t>(text.unit_count())) - 1;
  HitContext hit;
  hit.place = text.place_of(p);
  hit.unit = p;
  hit.form = f.form;
  hit.label = text.label_of(p);
  hit.offset = text.offset_of(p);
  hit.first_source = text.first_source(p);
  hit.last_source = text.last_source(last_unit);
  const size_t first = shown.shown_at(hit.first_source);
  // When nothing is shown from the hit onwards, the hit is still returned with its place, label
  // and offset, but with empty match and contexts.
  if (first < shown.size()) {
    // The last character may itself not be shown, and the lookup then lands on the next one or on
    // size(). The bounds keep last within the text and not before first.
    const size_t last = std::min(std::max(first, shown.shown_at(hit.last_source)), shown.size() - 1);
    shown.cut(hit, first, last, width);
    if (f.differing)
      for (uint32_t d : *f.differing) {
        // Units beyond the clamped end are skipped; the rest are stored as character offsets
        // within the match, not as unit numbers.
        if (p + d > last_unit) continue;
        const size_t at = shown.shown_at(text.first_source(p + d));
        if (at >= first && at <= last) hit.differing.push_back(static_cast<uint32_t>(at - first));
      }
    // Each term's run of units, as shown characters of the match.
    if (f.marks)
      for (const auto& [b, e] : *f.marks) {
        // Marks are half-open unit ranges: with p 10, b 1 and e 3 the term covers units 11 and 12.
        // An empty range, or one past the hit's last unit, is left out.
        if (b >= e || p + e - 1 > last_unit) continue;
        const size_t from = shown.shown_at(text.first_source(p + b));
        const size_t to = shown.shown_at(text.last_source(p + e - 1)) + 1;
        // A mark is kept only when it is non-empty and lies wholly inside the match, so its
        // offsets can index hit.match directly.
        if (from < first || to <= from || to - first > hit.match.size()) continue;
        hit.marks.push_back({static_cast<uint32_t>(from - first), static_cast<uint32_t>(to - first)});
      }
  }
  return hit;
}

// The contexts of the hits found, in text order.
std::vector<HitContext> contexts_of(std::u16string_view stored, const SearchableText& text,
                                    const std::vector<Found>& found, size_t width, HitSelection selection) {
  std::vector<HitContext> out;
  // Returns before the shown text is built, which would be wasted work for a text without hits.
  if (found.empty()) return out;
  const ShownContexts shown(stored, text);
  for (size_t k = 0; k < found.size(); ++k) {
    const Found& f = found[k];
    if (f.first < text.unit_count() && selection == HitSelection::kBodyOnly && text.place_of(f.first) != TextPlace::kBody)
      continue;
    std::optional<HitContext> hit = context_at(shown, text, f, width);
    if (!hit) continue;
    // k counts the skipped hits too: if hit 0 is in the heading and hits 1 and 2 in the body, a
    // body-only list holds hits numbered 1 and 2.
    hit->hit = static_cast<uint32_t>(k);
    out.push_back(std::move(*hit));
  }
  return out;
}

std::vector<HitContext> contexts_of_spans(std::u16string_view stored, const SearchableText& text,
                                          const std::vector<FoundSpan>& spans, size_t width, HitSelection selection) {
  std::vector<Found> found;
  found.reserve(spans.size());
  // Found only points at each span's differing units and marks, so the spans must live until the
  // contexts are cut. A finder's temporary result passed in by the callers does, lasting to the
  // end of the full expression.
  for (const FoundSpan& span : spans) found.push_back({span.first, span.length, 0, &span.differing, &span.marks});
  return contexts_of(stored, text, found, width, selection);
}

size_t count_spans(const SearchableText& text, const std::vector<FoundSpan>& spans, HitSelection selection) {
  if (selection == HitSelection::kAll) return spans.size();
  return static_cast<size_t>(std::count_if(spans.begin(), spans.end(), [&](const FoundSpan& span) {
    // The range test comes first so that place_of is asked only about units the text has.
    return span.first < text.unit_count() && text.place_of(span.first) == TextPlace::kBody;
  }));
}

}  // namespace

std::vector<HitContext> hit_contexts(std::u16string_view stored, const HitFinder& finder, size_t width,
                                     HitSelection selection) {
  // The whole structure: the heading's place of every hit, and the lines
  // and stanzas a finder may ask for.
  const SearchableText text(stored);
  return contexts_of_spans(stored, text, finder.find(text), width, selection);
}

size_t count_hits(std::u16string_view stored, const HitFinder& finder, HitSelection selection) {
  const SearchableText text(stored);
  return count_spans(text, finder.find(text), selection);
}

std::vector<HitContext> hit_contexts(std::u16string_view stored, std::u16string_view term, size_t width,
                                     HitSelection selection) {
  if (term.empty()) return {};
  const SearchableText text(stored);
  const uint32_t units = static_cast<uint32_t>(unit_count(term));
  std::vector<Found> found;
  for (uint32_t p : find_term(text, term)) found.push_back({p, units});
  return contexts_of(stored, text, found, width, selection);
}

std::vector<HitContext> hit_contexts(std::u16string_view stored, const SpanFinder& finder, size_t width,
                                     HitSelection selection) {
  const SearchableText text(stored);
  return contexts_of_spans(stored, text, finder(text), width, selection);
}

size_t count_hits(std::u16string_view stored, const SpanFinder& finder, HitSelection selection) {
  const SearchableText text(stored);
  return count_spans(text, finder(text), selection);
}

std::vector<HitContext> hit_contexts_in_reading(std::u16string_view stored, std::u16string_view term, size_t width,
                                                uint8_t search_reading, HitSelection selection) {
  std::vector<HitContext> out;
  if (term.empty()) return out;
  const SearchableText revised(stored);
  const SearchableText base(stored, VariantReading::kBase);
  // Each occurrence numbers its unit in the reading it was found in, so the parsed text and the
  // shown text used for it below must both be of that reading.
  const std::vector<ReadingOccurrence> found = find_term_in_readings(revised, base, term, search_reading);
  if (found.empty()) return out;
  const uint32_t units = static_cast<uint32_t>(unit_count(term));
  // The base reading's shown text is cut only for a text with a hit there.
  const ShownContexts shown_revised(stored, revised);
  std::optional<ShownContexts> shown_base;
  for (size_t k = 0; k < found.size(); ++k) {
    const ReadingOccurrence& o = found[k];
    const SearchableText& text = o.in_base ? base : revised;
    if (selection == HitSelection::kBodyOnly && text.place_of(o.unit) != TextPlace::kBody) continue;
    if (o.in_base && !shown_base) shown_base.emplace(stored, base, VariantReading::kBase);
    std::optional<HitContext> hit = context_at(o.in_base ? *shown_base : shown_revised, text, Found{o.unit, units}, width);
    if (!hit) continue;
    hit->hit = static_cast<uint32_t>(k);
    hit->reading = o.reading;
    out.push_back(std::move(*hit));
  }
  return out;
}

std::vector<HitContext> hit_contexts(std::u16string_view stored, const std::vector<std::u16string>& terms,
                                     size_t width, HitSelection selection) {
  if (terms.empty() || terms.front().empty()) return {};
  const SearchableText text(stored);
  // The first form's unit count serves as the length of every form's hits, so the forms must all
  // have the same number of units for the match to be cut correctly.
  const uint32_t units = static_cast<uint32_t>(unit_count(terms.front()));
  std::vector<Found> found;
  for (const auto& [p, form] : find_terms(text, terms)) found.push_back({p, units, form});
  return contexts_of(stored, text, found, width, selection);
}

size_t count_hits(std::u16string_view stored, const std::vector<std::u16string>& terms, HitSelection selection) {
  if (terms.empty() || terms.front().empty()) return 0;
  const SearchableText text(stored);
  const auto found = find_terms(text, terms);
  if (selection == HitSelection::kAll) return found.size();
  return static_cast<size_t>(std::count_if(found.begin(), found.end(), [&](const auto& f) {
    return text.place_of(f.first) == TextPlace::kBody;
  }));
}

size_t count_hits(std::u16string_view stored, std::u16string_view term, HitSelection selection) {
  if (term.empty()) return 0;
  const SearchableText text(stored);
  const std::vector<uint32_t> found = find_term(text, term);
  if (selection == HitSelection::kAll) return found.size();
  return static_cast<size_t>(std::count_if(found.begin(), found.end(),
                                           [&](uint32_t p) { return text.place_of(p) == TextPlace::kBody; }));
}

std::u16string shown_left(const HitContext& hit) {
  // The mark goes at the outer end, away from the hit, so a reader can tell a context stopped by
  // the heading/body boundary from one cut at the width.
  return hit.left_stops ? kContextStopMark + hit.left : hit.left;
}

std::u16string shown_right(const HitContext& hit) {
  return hit.right_stops ? hit.right + kContextStopMark : hit.right;
}

std::string reading_name(uint8_t reading) {
  if (reading == HitRecord::kInBaseOnly) return "base";
  if (reading == HitRecord::kInRevisedOnly) return "revised";
  // Any value other than the two single-reading constants is named "both".
  return "both";
}

std::string place_name(TextPlace place) {
  switch (place) {
    case TextPlace::kTitle: return "title";
    case TextPlace::kByline: return "byline";
    // There is no default label, so a compiler can warn when a new place is added without a name
    // here; the body shares the final return.
    case TextPlace::kBody: break;
  }
  return "body";
}

// Drops leading blanks only; blanks inside or at the end stay. An empty or all-blank label gives
// "".
std::u16string trimmed_label(std::u16string_view label) {
  const size_t first = label.find_first_not_of(u' ');
  return first == std::u16string_view::npos ? std::u16string() : std::u16string(label.substr(first));
}

}  // namespace corvel
