#pragma once
// The hit state of the last full-text search. The navigation model owns it:
// it fills the hit list when it locates the hits of a part, and stores the
// display positions that each formatting pass of the reading pane returns.
// The markup formatter and the reading pane only read it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/hit_finder.h"

namespace corvel {

struct HitRecord {
  // Characters of the searchable text between the line marker before the
  // occurrence and the occurrence; from the start of the text when no line
  // marker precedes it.
  int32_t offset = 0;
  // The 7 units just before that line marker, or 7 blanks when there is none.
  std::u16string label = u"       ";
  // Character position of the occurrence in the reading control, as the
  // last formatting pass returned it; negative when that pass did not
  // place it.
  int32_t display_position = -1;
  // Which of HitState::forms was found here (0 when there are none).
  uint32_t form = 0;
  // In which reading of the variant sites it was found: both (every hit of
  // a plain search), the base reading only, or the revised one only. The
  // offset and label of a base-only hit count in the base reading's
  // searchable text.
  uint8_t reading = kInBothReadings;
  static constexpr uint8_t kInBothReadings = 0, kInBaseOnly = 1, kInRevisedOnly = 2;
  // The units the hit covers; 0: as many as the term has (every hit of a
  // phrase). A similar search's place, an aligned passage and a query's
  // span have their own.
  uint32_t length = 0;
  // The units of the hit (counted from its first) that differ from what
  // was searched for: drawn in a colour of their own.
  std::vector<uint32_t> differing{};
  // A query's span (HitState::finder): the runs within it that are its
  // terms, as [begin, end) unit offsets from its first unit; none for any
  // other hit, which is all term.
  std::vector<std::pair<uint32_t, uint32_t>> marks = {};
};

struct HitState {
  bool active = false;        // the text on screen was opened from a full-text result
  std::u16string term;        // normalised highlight term; its length is what each hit colours
  std::vector<HitRecord> hits;  // in text order
  uint32_t current = 0;       // index into hits
  // The forms searched together when the search also found the variant
  // forms of its characters (the term itself first); empty for a plain
  // search. Each is located and drawn; every form has the term's units.
  std::vector<std::u16string> forms;
  // The reading the search looked in: 0 the revised one (the index's), 1 the
  // base one, 2 either.
  uint8_t search_reading = 0;
  // 相似檢索: the hits are the places of the term within max_differences
  // changed units (with indels: units put in or left out count too), each
  // with its own length and differing units.
  bool similar = false;
  uint32_t max_differences = 0;
  bool indels = false;
  // Set when the hits are a query's spans rather than a term's
  // occurrences: it finds them in each text (term is then the query as
  // parsed, which tells one search from another).
  std::shared_ptr<const HitFinder> finder = {};
};

}  // namespace corvel
