#pragma once
// The searchable form of a stored text, position by position.
//
// Hit offsets are counted in the searchable text: the stored text with its
// markup stripped, reduced to the search alphabet and with every line marker
// turned into "\" (folding changes no lengths, so it plays no part here).
// To draw a hit on exactly the characters that were found, the formatter
// needs to know which stored characters survive into that text, and where.
// build_search_text_map runs the same transforms on positions instead of
// characters, so the answer is exact by construction; the tests hold it
// against the string transforms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

enum class SearchUnitKind : uint8_t {
  Text,       // a searchable unit: an ideograph unit or a unit of a kept composition group
  LineMark,   // a "\" (a "¤L"); one without a partner is skipped too
  LineId,     // a unit of the identifier between two line marks
};

// One stretch of searchable units between two line markers: the units a hit
// with this label addresses by its offset.
struct SearchSegment {
  std::u16string label;      // 7 units: as the hit locator labels hits in this stretch
  uint32_t first_text = 0;   // ordinal (index into SearchTextMap::text_source) of its first unit
  uint32_t end_text = 0;     // one past its last unit
};

struct SearchTextMap {
  std::u16string text;               // the searchable text, unfolded
  std::vector<uint32_t> source;      // per unit of text: its index in the stored text ("¤" for a line mark)
  std::vector<SearchUnitKind> kind;  // per unit of text
  std::vector<uint32_t> text_source; // stored-text index of every Text unit, in order
  std::vector<SearchSegment> segments;  // in text order; the first one (label of blanks) starts the text
};

// Markup stripping, as the stored-text indices of the characters it keeps,
// in order. Linear in the text (bar a log factor), whatever the nesting.
std::vector<uint32_t> strip_markup_positions(std::u16string_view stored);

// Stripping, reduction to the search alphabet and line-marker replacement.
SearchTextMap build_search_text_map(std::u16string_view stored);

// The label the hit locator gives the hits after a line marker with this
// identifier: its last 7 units, padded on the left with blanks.
std::u16string hit_line_label(std::u16string_view id);

}  // namespace corvel
