#pragma once
// Qt's PDF writer names each glyph in a font's text map (its ToUnicode
// map) by the lowest character the font draws with that glyph. A CJK face
// draws a radical (U+2E80–U+2FDF) and the ideograph it looks like with one
// glyph, and some punctuation with the glyph of another (U+30FB and
// U+2027), so the text copied from such a PDF, or read by pdftotext, would
// say ⼗ for 十, ⺠ for 民 and ‧ for ・. The maps are mended after writing,
// so that the PDF's text is the text that was set.
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

namespace corvel {

// In the text maps of pdf (uncompressed "beginbfrange" and "beginbfchar"
// sections, as Qt writes them), every character that `text` does not hold
// is replaced by the character of `text` that one of `fonts` draws with the
// same glyph. Glyph numbers are never touched. Returns how many map entries
// were changed. Needs a QGuiApplication.
int name_shared_glyphs_by_the_text(QByteArray& pdf, const QList<QFont>& fonts, const QString& text);

}  // namespace corvel
