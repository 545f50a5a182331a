#pragma once
// The reading pane's page as a careful printer sets it, laid over the
// document the RTF loaded into (the formatter's and the RTF writer's bytes
// and every character position stay as they are): lines at about 1.7 times
// the font's height, a title larger than the body and set apart from the
// attribution, space before each poem of a set and between stanzas, wrapped
// lines hanging under their first, and a column of limited width centred in
// a wide pane.
#include <vector>

#include "render/reading_formatter.h"

class QTextDocument;

namespace corvel {

inline constexpr int kLineHeightPercent = 170;
// The text column holds at most this many body characters a line.
inline constexpr int kColumnCharacters = 34;

// Block formats for every paragraph. A paragraph that holds the start of a
// title range is a title; the one after a title is its attribution.
void typeset_page(QTextDocument& document, const std::vector<TitleRange>& titles);

// The side margins that centre a column of kColumnCharacters body
// characters in a pane of viewport_width pixels (at least minimum each).
int column_margin(int viewport_width, double body_character_width, int minimum);

}  // namespace corvel
