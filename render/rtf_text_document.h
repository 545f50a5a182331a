#pragma once
// RTF into and out of a QTextDocument, for the reading pane.
//
// Loading keeps the positions of the RTF reader (rtf_reader.h): every text
// unit, paragraph break and picture is exactly one character position of the
// QTextDocument, so positions the formatter recorded while it wrote the RTF
// address the same characters in the document.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <string>
#include <string_view>

#include "render/rtf_reader.h"

class QTextCursor;
class QTextDocument;

namespace corvel {

struct RtfLoadOptions {
  // Pixels per inch at which picture goal sizes (twips) become pixels.
  double dpi = 96.0;
  // Families tried after a run's own face when that face is not installed.
  QStringList fallback_families;
  // The same for a run whose font has the Big5 charset (136), traditional
  // text: its own serif faces first, so that a 細明體 chosen by the default
  // face rule is set in a face made for traditional print, with centred
  // punctuation. Empty: fallback_families serves.
  QStringList fallback_families_big5;
  // Every font size is shown this many times its written size (the reading
  // pane's zoom); a copy is written at the written sizes.
  double font_scale = 1.0;
  // The ground the text is shown on. On a dark one, a run's own colour too
  // dark to read there (the notes' blue labels, their green) is shown
  // lighter, in its own hue. Invalid: a light ground, colours as written.
  QColor ground;
};

// Properties a character format carries beyond Qt's own, so that a copied
// selection can be written back as RTF with the fonts it was read in.
enum RtfFormatProperty : int {
  kRtfCharsetProperty = QTextFormat::UserProperty + 1,   // int, the font's charset
  kRtfFaceProperty = QTextFormat::UserProperty + 2,      // QString, the face as written
  kRtfMetafileProperty = QTextFormat::UserProperty + 3,  // QByteArray, a picture's metafile
  kRtfGoalWidthProperty = QTextFormat::UserProperty + 4,
  kRtfGoalHeightProperty = QTextFormat::UserProperty + 5,
  kRtfScaleXProperty = QTextFormat::UserProperty + 6,
  kRtfScaleYProperty = QTextFormat::UserProperty + 7,
  kRtfHalfPointsProperty = QTextFormat::UserProperty + 8,  // int, the size as written
};

// The Qt character format for RTF attributes.
QTextCharFormat char_format_for(const RtfCharFormat& format, const RtfLoadOptions& options);

// Replaces the whole content of doc with content. Undo is switched off.
void fill_text_document(const RtfContent& content, QTextDocument& doc, const RtfLoadOptions& options);

// Reads rtf and fills doc with it. On an RTF error doc is left empty and the
// reader's message is put in *error (when given); returns false.
bool load_rtf(std::string_view rtf, QTextDocument& doc, const RtfLoadOptions& options, std::string* error = nullptr);

// Inserts text at the cursor in format, one position per UTF-16 unit: line
// feeds, carriage returns and paragraph separators each become one paragraph
// break, and the units Qt reserves for frames and objects become U+FFFD
// (Qt's own insertText would fold "\r\n" into one break).
void insert_text_keeping_positions(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);

// The selection of cursor as an RTF document in the writer's dialect: font
// and colour tables, \f \fs \cf \b \i \super, pictures as \wmetafile8.
std::string selection_to_rtf(const QTextCursor& cursor);

}  // namespace corvel
