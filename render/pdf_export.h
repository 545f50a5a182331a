#pragma once
// The PDF of a reading document, as the window's export and the command
// line's `show --format pdf` write it, through one function, its text maps
// mended (pdf_text_map.h) so that the PDF's text is the document's text.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "render/reading_formatter.h"
#include "render/rtf_text_document.h"

class QTextDocument;

namespace corvel {

// The PDF of document: A4 pages with 20 mm margins, the document's own
// fonts, colours and paragraph formats, the screen's column margins left
// out. Empty when it cannot be written. Needs a QGuiApplication.
QByteArray document_pdf(const QTextDocument& document, const QString& title);

// The document a part prints from: the formatter's RTF loaded as the
// reading pane loads it, and set as the pane sets it (typeset_page), without
// the pane's marks. False, with the reader's message, on an RTF error.
bool load_reading_document(const std::string& rtf, const std::vector<TitleRange>& titles,
                           const RtfLoadOptions& options, QTextDocument& document, std::string* error = nullptr);

}  // namespace corvel
