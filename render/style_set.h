#pragma once
// The style set built for the standard style ids (text/markup_vocabulary.h)
// from the title, body and note fonts.
#include "render/fonts.h"
#include "render/rtf_document.h"
#include "text/markup_vocabulary.h"

namespace corvel {

// The face of the supplementary glyph font file, which places its glyphs at
// Big5 code points (so runs in it are converted on code page 950).
inline constexpr const char16_t* kGlyphFontFace = u"Veltar補字";

// A style definition taken from a font: its face, the charset and family of
// the device font it was built from, twice its point size, bold when the
// device font's weight is not normal, italic as built, its colours.
TRtfStyleDef style_def_from_font(int id, const TFontAndColor& font);

// The largest size (half-points) an open note's text is set in beside a body
// of body_half_points: five sixths of it, rounded.
int open_note_size(int body_half_points);

// Resets the document and adds the twelve standard styles in order:
// 0, 1, 8, 7 from the body font (1 superscript, 8 and 7 blue), 2, 3 from the
// title font, 4, 5, 6 from the note font (6 green, and never larger than
// open_note_size of the body), then 15, 16, 17: the body
// font's definition with the glyph face and charset 136, at the body, note
// and title font's size and colours.
void BuildStyleSet(TRtfDocument& doc, const TFontAndColor& title, const TFontAndColor& body,
                   const TFontAndColor& note);

}  // namespace corvel
