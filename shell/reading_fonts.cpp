/*
 * Hands out the shared fonts and document from function-local statics; after a font changes,
 * rebuild_reading_styles must carry it into the document.
 */
#include "shell/reading_fonts.h"

#include "render/style_set.h"

namespace corvel {

ReadingFonts& reading_fonts() {
  static ReadingFonts fonts;
  return fonts;
}

TRtfDocument& reading_document() {
  static TRtfDocument document;
  return document;
}

void rebuild_reading_styles() {
  ReadingFonts& f = reading_fonts();
  BuildStyleSet(reading_document(), f.title, f.body, f.note);
}

}  // namespace corvel
