#pragma once
// The two transforms that bring a stored text (with its inline markup) into
// searchable form: markup stripping and line-marker replacement. Both are
// pure functions; the rest of the way (reduction to the search alphabet and
// folding) belongs to the corpus layer.
#include <string>
#include <string_view>

namespace corvel {

// Removes the markup of a stored text and keeps its searchable content:
// "¤~" drops the text before it; a note keeps its label (unless the label is
// empty or begins with "["), never its content; note-size, title and blue
// spans, blocks and list items keep their (stripped) text; a variant reading
// keeps its revised reading only; picture glyphs and note sub-styles vanish;
// "¤^" and "¤&" vanish. A construct whose closing marker is missing runs to
// the end of the text. Markers not named here ("¤L", "¤p", "¤u", "¤d", and
// closing markers met on their own) are left in place for the reduction to
// the search alphabet.
std::u16string strip_markup(std::u16string_view stored);

// Every "¤L" becomes one "\", so that a line identifier between two line
// markers turns into a markup run that yields no index unit.
std::u16string replace_line_markers(std::u16string_view s);

}  // namespace corvel
