#pragma once
// The hits of a term in one stored text with the characters around them, as
// a concordance lists them. The hits are those of the hit locator
// (searchable_text.h), with its labels and offsets; the context is cut from
// the text as shown: markup removed, punctuation kept, line identifiers and
// leftover markers dropped.
//
// A context stays on its side of the heading/body boundary (the title and
// byline, then the body; searchable_text.h): the left context of a body hit
// never reaches into the heading, the right context of a heading hit never
// into the body, and the context then says so (it is shown with
// kContextStopMark at its cut end). A cut never splits a unit (a surrogate
// pair, a composition group).
//
// Bad input is never an error: a text without the term gives no hits, and a
// width of 0 gives empty contexts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/hit_finder.h"
#include "text/searchable_text.h"

namespace corvel {

// The stored text as shown, one entry per shown character: what markup
// stripping keeps, without the line markers with their identifiers and
// without the two-character markers stripping leaves in place.
struct ShownText {
  std::u16string text;
  std::vector<uint32_t> source;  // per character of text: its index in the stored text
};
ShownText shown_text(std::u16string_view stored, VariantReading reading = VariantReading::kRevised);

// Shown at the end of a context that stops at the heading/body boundary.
inline constexpr char16_t kContextStopMark = u'\u2016';  // ‖

// Which hits a concordance lists.
enum class HitSelection : uint8_t {
  kAll,       // every hit
  kBodyOnly,  // the hits whose first unit lies in the body
};

struct HitContext {
  std::u16string label;  // 7 units, as the hit locator labels the hit
  int32_t offset = 0;    // as the hit locator counts it
  uint32_t unit = 0;     // the position of its first unit, as the index counts
  uint32_t hit = 0;      // its number among all the text's hits (as the hit locator numbers them)
  TextPlace place = TextPlace::kBody;  // where its first unit lies
  uint32_t first_source = 0;  // stored index of the first character found
  uint32_t last_source = 0;   // stored index of the last character found
  std::u16string left;   // up to width shown characters before the match
  std::u16string match;  // the shown characters from the first found to the last found
  std::u16string right;  // up to width shown characters after the match
  bool left_stops = false;   // left stops at the heading/body boundary
  bool right_stops = false;  // right stops there
  uint32_t form = 0;         // which of the terms was found (hit_contexts over several)
  // The characters of match that differ from what was searched for (a
  // similar search's place), as indices into match.
  std::vector<uint32_t> differing;
  // The reading of the variant sites it was found in (HitRecord::reading);
  // a base-only hit's label, offset, unit and context count in the base
  // reading (hit_contexts_in_reading).
  uint8_t reading = HitRecord::kInBothReadings;
  // A query's hit: the runs of `match` that are its terms, as [begin, end)
  // offsets into match (the rest are the characters between them); empty
  // for a term's hit, which is all term.
  std::vector<std::pair<uint32_t, uint32_t>> marks = {};
};

// Every occurrence of the normalised term in text order, overlapping ones
// included (or only those of the selection). An empty term or one holding
// "\" finds nothing, as in the hit locator.
std::vector<HitContext> hit_contexts(std::u16string_view stored, std::u16string_view term, size_t width,
                                     HitSelection selection = HitSelection::kAll);

// The same for several terms searched as one (the forms of a variant
// search, each with as many units), merged in text order, each hit naming
// its term in HitContext::form.
std::vector<HitContext> hit_contexts(std::u16string_view stored, const std::vector<std::u16string>& terms,
                                     size_t width, HitSelection selection = HitSelection::kAll);

// The hits a finder gives for the text (a similar search's places, each
// with its own length and differing units), in text order.
using SpanFinder = std::function<std::vector<FoundSpan>(const SearchableText&)>;
std::vector<HitContext> hit_contexts(std::u16string_view stored, const SpanFinder& finder, size_t width,
                                     HitSelection selection = HitSelection::kAll);
size_t count_hits(std::u16string_view stored, const SpanFinder& finder, HitSelection selection);
// The hits of a finder (a query's spans), each match the whole span with
// its terms marked.
std::vector<HitContext> hit_contexts(std::u16string_view stored, const HitFinder& finder, size_t width,
                                     HitSelection selection = HitSelection::kAll);

// The hits of a search in the base reading (search_reading 1) or in either
// (2), in the order and with the readings of locate_hits_in_reading, each
// hit's context cut from the text as shown in the reading it was found in.
std::vector<HitContext> hit_contexts_in_reading(std::u16string_view stored, std::u16string_view term, size_t width,
                                                uint8_t search_reading, HitSelection selection = HitSelection::kAll);

// How many hits hit_contexts gives, without cutting contexts.
size_t count_hits(std::u16string_view stored, std::u16string_view term, HitSelection selection);
size_t count_hits(std::u16string_view stored, const std::vector<std::u16string>& terms, HitSelection selection);
size_t count_hits(std::u16string_view stored, const HitFinder& finder, HitSelection selection);

// The contexts as a reader sees them: with kContextStopMark before the
// left context or after the right one where it stops at the boundary.
std::u16string shown_left(const HitContext& hit);
std::u16string shown_right(const HitContext& hit);

// "both", "base" or "revised", as the exports name a hit's reading.
std::string reading_name(uint8_t reading);

// "title", "byline" or "body", as the exports name a hit's place.
std::string place_name(TextPlace place);

// The line identifier a label names, without the blanks that pad it.
std::u16string trimmed_label(std::u16string_view label);

}  // namespace corvel
