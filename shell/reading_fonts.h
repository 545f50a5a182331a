#pragma once
// The process-wide objects of the reading pane: the title, body and note
// fonts and the one RTF document the formatter writes into. They live from
// first use to the end of the process.
#include "render/fonts.h"
#include "render/rtf_document.h"

namespace corvel {

struct ReadingFonts {
  TRichEditFont title;
  TRichEditFont body;
  TRichEditFont note;
};

ReadingFonts& reading_fonts();
TRtfDocument& reading_document();

// Rebuilds the style set of the reading document from the three fonts.
void rebuild_reading_styles();

}  // namespace corvel
