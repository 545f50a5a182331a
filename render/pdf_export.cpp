/*
 * Turns formatted RTF into a typeset text document and prints such a document to PDF bytes.
 * Loading and printing are separate steps, so a caller can fill a document with the first and hand
 * it to the second. Printing works on a private copy and ends by correcting the PDF's text maps.
 */
#include "render/pdf_export.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <memory>

#include "render/page_typesetting.h"
#include "render/pdf_text_map.h"

namespace corvel {
namespace {

// The fonts a document's text is set in, each once.
QList<QFont> fonts_of(const QTextDocument& document) {
  // The default font comes first because the glyph lookup takes the first font that gives a match.
  QList<QFont> fonts{document.defaultFont()};
  QSet<QString> seen{document.defaultFont().key()};
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QFont font = it.fragment().charFormat().font();
      if (seen.contains(font.key())) continue;
      seen.insert(font.key());
      fonts.append(font);
    }
  }
  return fonts;
}

}  // namespace

bool load_reading_document(const std::string& rtf, const std::vector<TitleRange>& titles,
                           const RtfLoadOptions& options, QTextDocument& document, std::string* error) {
  if (!load_rtf(rtf, document, options, error)) return false;
  typeset_page(document, titles);
  return true;
}

QByteArray document_pdf(const QTextDocument& document, const QString& title) {
  // The clone belongs to the caller, and changing its margins leaves the const original as it was.
  std::unique_ptr<QTextDocument> copy(document.clone());
  // The column margins centre the text in a wide pane; the page has its own.
  QTextFrameFormat root = copy->rootFrame()->frameFormat();
  root.setLeftMargin(0);
  root.setRightMargin(0);
  copy->rootFrame()->setFrameFormat(root);
  QByteArray bytes;
  {
    // The inner scope destroys the writer, then the buffer, before bytes is read below.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Corvel"));
    copy->print(&writer);
  }
  if (bytes.isEmpty()) return {};
  // Names are overwritten four hex digits for four, so the PDF's byte offsets stay valid.
  name_shared_glyphs_by_the_text(bytes, fonts_of(*copy), copy->toPlainText());
  return bytes;
}

}  // namespace corvel
