#pragma once
// The searchable text of a stored text: what the full-text index holds for
// it, unit by unit, and where each unit came from. This is the one
// definition that everything which must agree with the index derives from:
// the index writer takes its source from searchable_string, the hit locator
// (locate_hits) finds a term among the units, the hit painting
// (hit_paint.h) colours the stored characters of the units found, the
// hits-in-context page cuts its contexts around them, and the
// searchable-text store records the units with their boundaries.
//
// A stored text becomes searchable in four steps:
//  1. markup stripping (markup_strip.h): the markup goes, the text it
//     carries stays (a note's label, a variant's revised reading);
//  2. the reduction to the search alphabet (search_alphabet.h): only
//     ideographs, composition groups and line markers remain;
//  3. line-marker replacement: each "¤L" becomes one "\", so that a line
//     identifier lies between two "\" and yields no unit;
//  4. folding (fold.h), which changes no lengths.
// The result is cut into index units (index_unit.h): unit p of the text is
// what the posting file records at position p for it.
//
// Lines: the units after a line marker belong to that marker's line; the
// units before the first marker belong to a line with a label of 7 blanks.
// A unit's offset (HitRecord::offset) counts the code units of the
// searchable text from its line's start to the unit, line identifiers left
// out.
//
// Structure, from the stored markup:
//  - A paragraph ends at "¤^", at the second "¤p" of a pair and where a
//    block "¤g" begins or ends.
//  - The heading: the leading paragraphs whose units all lie in title
//    spans "¤@" (the title), then, when there was a title, the next
//    paragraph if all its units lie in note-size spans "¤|" (the byline:
//    the author line). The body is everything after the heading; it starts
//    at body_start (unit_count when there is no body). A paragraph without
//    units neither ends the title nor counts as the byline.
//  - A verse line (同一句) is the run of units between two clause marks:
//    one of the clause punctuation marks kClausePunctuation, or a
//    paragraph's end. Enumeration commas (、), quotation marks, brackets
//    and printed-line markers do not end a verse line. A stanza is a
//    paragraph of the text.
//
// Nothing here fails: a text of no units is an empty searchable text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/hit_state.h"
#include "text/markup_strip.h"

namespace corvel {

// The clause punctuation that ends a verse line.
inline constexpr std::u16string_view kClausePunctuation = u"，。？！；：";

// Where a unit lies: in the heading's title, in its byline, or in the body.
enum class TextPlace : uint8_t { kTitle, kByline, kBody };

// Steps 1 to 4 for a stored text: the string the index writer cuts into
// units (folded, with each line identifier between two "\"). Cheaper than
// SearchableText when only the string is needed.
std::u16string searchable_string(std::u16string_view stored);

// Markup stripping as a string: the stored characters step 1 keeps.
std::u16string strip_markup(std::u16string_view stored);

class SearchableText {
 public:
  // How much a text is worked out: everything, or its units and lines only
  // (what painting and locating hits need), its structure then left empty
  // (title_end and body_start 0, no line or paragraph starts).
  enum class Detail : uint8_t { kFull, kUnitsOnly };

  SearchableText() = default;
  explicit SearchableText(std::u16string_view stored, Detail detail = Detail::kFull) { assign(stored, detail); }
  // The searchable text in the base reading of the variant sites (the
  // index holds the revised one): what a search in the base reading finds.
  SearchableText(std::u16string_view stored, VariantReading reading, Detail detail = Detail::kFull) {
    assign(stored, detail, reading);
  }
  // Makes this the searchable text of another stored text, reusing the
  // room the last one took (for a caller that works on text after text).
  void assign(std::u16string_view stored, Detail detail = Detail::kFull,
              VariantReading reading = VariantReading::kRevised);

  // Steps 1 to 3: the searchable text, unfolded.
  const std::u16string& text() const { return text_; }
  // The stored index of each code unit of text() ("¤" for a "\").
  std::span<const uint32_t> sources() const { return sources_; }

  size_t unit_count() const { return unit_begin_.size(); }
  // Unit p as code units of text(), unfolded: [unit_begin, unit_end).
  uint32_t unit_begin(size_t p) const { return unit_begin_[p]; }
  uint32_t unit_end(size_t p) const { return unit_begin_[p] + unit_length(p); }
  uint32_t unit_length(size_t p) const { return unit_length_[p] != 0 ? unit_length_[p] : long_unit_length(p); }
  std::u16string_view unit(size_t p) const { return std::u16string_view(text_).substr(unit_begin(p), unit_length(p)); }
  // Unit p folded, as the index holds it.
  std::u16string folded_unit(size_t p) const;
  // The stored indices of unit p's first and last code units.
  uint32_t first_source(size_t p) const { return sources_[unit_begin(p)]; }
  uint32_t last_source(size_t p) const { return sources_[unit_end(p) - 1]; }

  // The lines in text order; the first one (a label of 7 blanks) starts
  // the text, each further one starts at a line marker.
  struct Line {
    std::u16string label;  // 7 units, as the hit locator labels the line's hits
    uint32_t first_unit;   // its first unit (its units end where the next line's begin)
    uint32_t text_start;   // the code unit of text() its offsets count from
  };
  const std::vector<Line>& lines() const { return lines_; }
  size_t line_of(size_t p) const;  // the line unit p lies in
  uint32_t line_end(size_t line) const;  // one past the line's last unit
  // Unit p's offset in its line, and its line's label.
  int32_t offset_of(size_t p) const;
  const std::u16string& label_of(size_t p) const { return lines_[line_of(p)].label; }
  // The unit of a line at an offset (the one holding that code unit);
  // unit_count() when the line has none there.
  size_t unit_at(size_t line, int32_t offset) const;

  // The structure above, as unit positions in ascending order.
  uint32_t title_end() const { return title_end_; }    // units [0, title_end) are the title
  uint32_t body_start() const { return body_start_; }  // units [title_end, body_start) the byline
  TextPlace place_of(size_t p) const {
    return p < title_end_ ? TextPlace::kTitle : p < body_start_ ? TextPlace::kByline : TextPlace::kBody;
  }
  // Where each verse line and each paragraph starts (heading included);
  // both begin with 0 when there are units.
  const std::vector<uint32_t>& line_starts() const { return line_starts_; }
  const std::vector<uint32_t>& paragraph_starts() const { return paragraph_starts_; }

 private:
  struct Stripped;
  struct Build;
  void trace_to_stored(const Stripped& stripped, Build* build);
  void cut_units(Build* build);
  void find_structure(const Build& build);
  uint32_t offset_in(const Line& line, uint32_t code_unit) const;

  std::u16string text_;
  std::vector<uint32_t> sources_;
  std::vector<uint32_t> unit_begin_;
  // Nearly every unit is one or two code units long: a length of 0 here
  // stands for a composition group of 256 or more, kept in long_units_.
  std::vector<uint8_t> unit_length_;
  std::vector<std::pair<uint32_t, uint32_t>> long_units_;  // (unit, length), ascending
  uint32_t long_unit_length(size_t p) const;
  std::vector<Line> lines_;
  uint32_t lone_mark_ = UINT32_MAX;  // a "\" without a partner, skipped by offsets
  uint32_t title_end_ = 0, body_start_ = 0;
  std::vector<uint32_t> line_starts_, paragraph_starts_;
};

// The hit locator: every occurrence of a normalised term (normalise_query)
// among the units of the text, in text order, overlapping ones included,
// as the position of its first unit. The units compare folded, so the
// occurrences are exactly the ones the index counts for this text. An
// empty term, or one holding "\", finds nothing.
std::vector<uint32_t> find_term(const SearchableText& text, std::u16string_view term);

// The hits of a term in a stored text as the hit state records them: the
// occurrences of find_term with their unit position, line label and offset.
std::vector<HitRecord> locate_hits(const SearchableText& text, std::u16string_view term);
std::vector<HitRecord> locate_hits(std::u16string_view stored, std::u16string_view term);

// The same for several terms searched as one (the forms of a variant
// search): every occurrence of each, in text order, as (first unit, term
// index); two terms found at one unit are listed in the terms' order. Each
// hit record names its term in HitRecord::form.
std::vector<std::pair<uint32_t, uint32_t>> find_terms(const SearchableText& text,
                                                      const std::vector<std::u16string>& terms);
std::vector<HitRecord> locate_hits(const SearchableText& text, const std::vector<std::u16string>& terms);

// The hits of a term in a search of the base reading (search_reading 1) or
// of either (2), in stored order: a hit whose first and last units come from
// the same stored characters in both readings is in both; any other is in
// the one reading it was found in (HitRecord::reading), a base-only hit
// with the base reading's offset and label. A base search lists the hits
// of both and of the base only; either lists all.
std::vector<HitRecord> locate_hits_in_reading(std::u16string_view stored, std::u16string_view term,
                                              uint8_t search_reading);

// The spans (text/hit_finder.h) as the hit state records them, with their
// lengths, differing units and marks; a span past the text's units is left
// out.
std::vector<HitRecord> hit_records(const SearchableText& text, const std::vector<FoundSpan>& spans);
// The hits of a finder (a query's spans) in a searchable text, as
// hit_records records them. The text must be worked out in full when the
// finder needs its structure.
std::vector<HitRecord> locate_hits(const SearchableText& text, const HitFinder& finder);

// The occurrences behind locate_hits_in_reading, for a caller that needs
// more of each hit than its record (the hits-in-context page): in the same
// order, each with its first unit in the searchable text of the reading it
// was taken from (revised or base, built from the same stored text) and
// the reading it lies in (HitRecord::reading).
struct ReadingOccurrence {
  uint32_t unit = 0;
  bool in_base = false;  // unit counts in `base`, else in `revised`
  uint8_t reading = HitRecord::kInBothReadings;
};
std::vector<ReadingOccurrence> find_term_in_readings(const SearchableText& revised, const SearchableText& base,
                                                     std::u16string_view term, uint8_t search_reading);

// The label the hit locator gives the units after a line marker with this
// identifier: its last 7 units, padded on the left with blanks.
std::u16string hit_line_label(std::u16string_view id);

}  // namespace corvel
