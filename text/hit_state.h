#pragma once
// The process-wide hit state of the last full-text search, shared by the
// navigation model (which owns it and fills the hit list when it locates the
// hits of a part), the markup formatter (which fills the display positions)
// and the reading pane (which scrolls to the current hit).
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

struct HitRecord {
  // Characters of the searchable text between the line marker before the
  // occurrence and the occurrence; from the start of the text when no line
  // marker precedes it.
  int32_t offset = 0;
  // The 7 units just before that line marker, or 7 blanks when there is none.
  std::u16string label = u"       ";
  // Character position of the occurrence in the reading control; negative
  // when the last formatting pass did not place it.
  int32_t display_position = -1;
};

struct HitState {
  bool active = false;        // the text on screen was opened from a full-text result
  std::u16string term;        // normalised highlight term; its length is what each hit colours
  std::vector<HitRecord> hits;  // in text order
  uint32_t current = 0;       // index into hits
};

}  // namespace corvel
