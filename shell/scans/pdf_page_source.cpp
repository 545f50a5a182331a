// PDF pages through QtPdf.
#include <QPainter>
#include <QPdfDocument>

#include "shell/scans/page_source.h"

namespace corvel {
namespace {

QString pdf_error_text(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("文件不存在。");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("這不是一個可以讀取的PDF文件（文件可能已損壞）。");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("這個PDF文件有密碼保護。");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("這個PDF文件的加密方式不受支持。");
    default: return QStringLiteral("PDF文件無法讀取。");
  }
}

class PdfPageSource final : public PageSource {
 public:
  QPdfDocument document;

  int page_count() const override { return document.pageCount(); }

  QSizeF page_size(int index) const override {
    // The default size is invalid and counts as empty, which is how callers recognise a page that
    // cannot be read.
    if (index < 0 || index >= document.pageCount()) return {};
    return document.pagePointSize(index);
  }

  QImage render(int index, QSize pixels) override {
    error_.clear();
    // The width is widened before multiplying: 50000 by 50000 is 2.5 billion, more than an int
    // holds, and would slip past the pixel limit if it wrapped.
    if (index < 0 || index >= document.pageCount() || pixels.isEmpty() ||
        qint64(pixels.width()) * pixels.height() > kMaxPagePixels) {
      error_ = QStringLiteral("這一頁無法顯示。");
      return {};
    }
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = document.render(index, pixels, options);
    if (image.isNull()) {
      error_ = QStringLiteral("PDF第%1頁無法繪製。").arg(index + 1);
      return {};
    }
    // QtPdf leaves the paper transparent; the page is drawn on white paper.
    if (image.hasAlphaChannel()) {
      QImage paper(image.size(), QImage::Format_RGB32);
      paper.fill(Qt::white);
      // The painter is a temporary, so it has finished with the image by the end of this
      // statement, before the image is returned.
      QPainter(&paper).drawImage(0, 0, image);
      return paper;
    }
    return image;
  }
};

}  // namespace

OpenedSource open_pdf_source(const QString& path) {
  auto source = std::make_unique<PdfPageSource>();
  const QPdfDocument::Error error = source->document.load(path);
  // Returning here destroys the source and its document, so a failed load leaves nothing open.
  if (error != QPdfDocument::Error::None) return {nullptr, pdf_error_text(error)};
  if (source->document.pageCount() <= 0) return {nullptr, QStringLiteral("這個PDF文件沒有頁面。")};
  // The document is a member of the source, so handing over this one pointer passes on the open
  // file too.
  return {std::move(source), {}};
}

}  // namespace corvel
