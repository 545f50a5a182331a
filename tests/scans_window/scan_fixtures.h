#pragma once
// Small scanned documents for the embedded pane's tests and benchmark:
// pages that say which page they are, both in print ("第N頁", for a person
// looking at them) and as a mark a test can read back from any drawing of
// the page: N black bars side by side across the top tenth of the page.
#include <QImage>
#include <QString>

namespace corvel::fixtures {

// A5 portrait, in points.
inline constexpr double kPageWidthPoints = 420;
inline constexpr double kPageHeightPoints = 595;

// Writes a PDF of page_count pages through QPdfWriter; false on failure.
bool write_numbered_pdf(const QString& path, int page_count);
// Writes a bundled DjVu of page_count pages with DjVuLibre's c44 and djvm
// (djvulibre-bin), at 100 dots per inch; bitonal: black and white pages
// through cjb2 at 300 dots per inch, as scans of print come. False, with a
// reason, on failure.
bool write_numbered_djvu(const QString& path, int page_count, QString* error, bool bitonal = false);

// The page number a drawing of a fixture page shows: the number of dark bars
// across the band at its top, or 0 when the band holds none.
int read_page_mark(const QImage& page);

}  // namespace corvel::fixtures
