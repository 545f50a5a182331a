#pragma once
// Which stored characters the hits of the current search colour, worked out
// before a formatting pass from the searchable text the hits were located in
// (searchable_text.h), so that a hit is drawn on exactly the stored
// characters of the units it was found in, whatever markup lies between.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/hit_state.h"
#include "text/searchable_text.h"

namespace corvel {

struct HitPaint {
  struct Unit {
    uint32_t source;   // index in the stored text
    uint32_t ordinal;  // the unit of the searchable text it belongs to
    bool current;      // the current hit covers it (else only other hits do)
    bool differing;    // a hit covering it found another unit there than was searched for
    // It lies in a span between the span's terms (a query's hit), not in
    // a term: drawn as the span's ground rather than as a hit.
    bool gap = false;
  };
  std::vector<Unit> units;  // every stored character a hit covers, by source index
  struct Span {
    uint32_t first, end;  // units of the searchable text [first, end)
    size_t hit;           // index into the hit list
  };
  std::vector<Span> spans;  // one per hit that could be placed, by first unit
};

// What plan_hits works in, kept by a caller that plans pass after pass (the
// formatter), so that a long part's buffers are reused rather than given
// back to the system and faulted in afresh every pass.
struct HitPaintScratch {
  SearchableText text;
  std::vector<size_t> firsts;
  std::vector<int32_t> other, current;
  std::vector<uint32_t> differing;
  // A query's spans: their grounds, and the joints between two of their
  // units (for the characters between those units).
  std::vector<int32_t> gap_other, gap_current, joint_other, joint_current;
};

// A hit covers as many units as its term has, or its own length when it
// has one (HitRecord::length). A query's span has marks: they are drawn as
// hits and the rest of the span (with the stored characters between its
// units) as its ground. Hits whose label names no line of the text, or
// whose offset lies outside their line, are left out (they stay undrawn,
// their position -1).
HitPaint plan_hits(std::u16string_view text, const HitState& state, HitPaintScratch& scratch);
HitPaint plan_hits(std::u16string_view text, const HitState& state);

}  // namespace corvel
