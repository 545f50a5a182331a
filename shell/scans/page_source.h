#pragma once
// A scanned document the embedded reader pane can draw: its pages, their
// printed size, and a page drawn into an image of a given size. One source
// per open file; PDF through QtPdf, DjVu through DjVuLibre.
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

namespace corvel {

class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual int page_count() const = 0;
  // The printed size of page index (0-based) in points (1/72 inch); an
  // empty size when the page cannot be read.
  virtual QSizeF page_size(int index) const = 0;
  // Page index drawn to fill pixels; a null image, with error() set, when it
  // cannot be drawn.
  virtual QImage render(int index, QSize pixels) = 0;
  // Why the last render failed; empty after a success.
  QString error() const { return error_; }

 protected:
  QString error_;
};

// The embedded pane draws at most this many pixels for one page, whatever
// the zoom and the page size a damaged file claims.
inline constexpr qint64 kMaxPagePixels = 24'000'000;

struct OpenedSource {
  std::unique_ptr<PageSource> source;  // null when the file cannot be opened
  QString error;                       // why not, in the program's language
};

// Opens path by its extension ("pdf"; "djvu" or "djv", case ignored).
// Another extension, a missing file and a file that is not a document of its
// kind give no source and a reason.
OpenedSource open_page_source(const QString& path);

// The two readers, for callers that know the kind already.
OpenedSource open_pdf_source(const QString& path);
OpenedSource open_djvu_source(const QString& path);

}  // namespace corvel
