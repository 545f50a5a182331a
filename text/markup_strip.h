#pragma once
// Markup stripping, the first step of the searchable text (searchable_text.h):
// which characters of a stored text keep their place in the searchable
// text, as runs of the stored text, each with the styles it lies in.
//
// The rule (markers are those of markup_vocabulary.h):
//  - "¤~" drops the text since the last kept point.
//  - A note "¤#" label "#" content "§#" keeps its label (stripped in turn)
//    unless the label is empty or begins with "["; never its content.
//  - Note-size "¤|", title "¤@" and blue "¤%" spans keep their stripped
//    text; each ends at the closing marker that balances it.
//  - A block "¤g" and a list item "¤l" keep their stripped text up to the
//    next "§g", "§l".
//  - A variant reading "¤X" base ">" revised "§X" keeps the revised reading
//    (the text the index holds), or, asked for, the base reading.
//  - A picture "¤G" … "§G" and a note sub-style "¤s" … "§s" vanish.
//  - "¤^" and "¤&" vanish.
// A construct whose closing marker is missing runs to the end of the text.
// Markers not named here ("¤L", "¤p", "¤u", "¤d", and closing markers met on
// their own) are kept as characters for the reduction to the search
// alphabet, which drops them (and keeps the line markers).
//
// Runs in time linear in the text (bar a log factor) whatever the nesting.
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvel {

// What a kept run lies in. Bits.
enum KeptStyle : uint8_t {
  kKeptInTitle = 1,     // inside a title span "¤@"
  kKeptInNoteSize = 2,  // inside a note-size span "¤|"
};

struct KeptRun {
  uint32_t from = 0, to = 0;  // stored-text indices [from, to), never empty
  uint8_t style = 0;          // KeptStyle bits
  // A paragraph ended ("¤^", or a block "¤g" began or ended) since the run
  // before: the text of this run starts a new paragraph.
  bool paragraph_before = false;
};

// Which reading of a variant site stripping keeps: the revised one after
// ">" (the index's), or the base one before it (a site without ">" keeps
// nothing in the revised reading, its whole text in the base one).
enum class VariantReading : uint8_t { kRevised, kBase };

// The kept runs of a stored text, in text order; they never overlap and
// ascend. Empty for a text of 2^32 units or more (no part comes near).
std::vector<KeptRun> strip_markup_runs(std::u16string_view stored, VariantReading reading = VariantReading::kRevised);

}  // namespace corvel
