#pragma once
// The hits of a term in one stored text with the characters around them, as
// a concordance lists them. The hits are found exactly where the highlighting
// finds them (the searchable text of search_text_map.h, folded), and each
// carries the same label and offset as the hit locator gives it; the context
// is cut from the text as shown: markup removed, punctuation kept, line
// identifiers and leftover markers dropped.
//
// Bad input is never an error: a text without the term gives no hits, and a
// width of 0 gives empty contexts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The stored text as shown, one entry per shown character: what markup
// stripping keeps, without the line markers with their identifiers and
// without the two-character markers stripping leaves in place.
struct ShownText {
  std::u16string text;
  std::vector<uint32_t> source;  // per character of text: its index in the stored text
};
ShownText shown_text(std::u16string_view stored);

struct HitContext {
  std::u16string label;  // 7 units, as the hit locator labels the hit
  int32_t offset = 0;    // as the hit locator counts it
  uint32_t first_source = 0;  // stored index of the first character found
  uint32_t last_source = 0;   // stored index of the last character found
  std::u16string left;   // up to width shown characters before the match
  std::u16string match;  // the shown characters from the first found to the last found
  std::u16string right;  // up to width shown characters after the match
};

// Every occurrence of the normalised term in text order, overlapping ones
// included. An empty term or one holding "\" finds nothing, as in the hit
// locator.
std::vector<HitContext> hit_contexts(std::u16string_view stored, std::u16string_view term, size_t width);

// The line identifier a label names, without the blanks that pad it.
std::u16string trimmed_label(std::u16string_view label);

}  // namespace corvel
