/*
 * Makes small numbered documents as PDF or DjVu and reads the page number back from a picture of a
 * page. Both writers draw through one routine that works in fractions of the page size, so the
 * same layout comes out at any resolution. The reader relies on the same fractions to find the row
 * to scan, so the bar constants serve drawing and reading alike.
 */
#include "scan_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace corvel::fixtures {
namespace {

// The mark: bars of 4% of the width with gaps of 3%, from 5% to 11% of the
// height, starting 5% from the left edge.
constexpr double kBarWidth = 0.04, kBarGap = 0.03, kBarTop = 0.05, kBarBottom = 0.11, kBarLeft = 0.05;

// Draws page `number` on a painter whose device is width by height units.
void draw_page(QPainter& painter, double width, double height, int number) {
  // A new QImage starts with undefined pixels, so the white ground must be painted before anything
  // else.
  painter.fillRect(QRectF(0, 0, width, height), Qt::white);
  for (int i = 0; i < number; ++i) {
    // Bars start every 7% of the width: the first at 5%, the 14th at 96%, ending at the right
    // edge. A 15th would start at 103%, so the mark tells pages apart only up to 14.
    const double left = width * (kBarLeft + i * (kBarWidth + kBarGap));
    painter.fillRect(QRectF(left, height * kBarTop, width * kBarWidth, height * (kBarBottom - kBarTop)), Qt::black);
  }
  QFont font;
  font.setPixelSize(int(height * 0.08));
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRectF(0, height * 0.3, width, height * 0.2), Qt::AlignCenter, QStringLiteral("第%1頁").arg(number));
  painter.drawText(QRectF(0, height * 0.85, width, height * 0.1), Qt::AlignCenter, QString::number(number));
}

bool run(const QString& program, const QStringList& arguments, QString* error) {
  QProcess process;
  process.start(program, arguments);
  // A program that cannot be started also ends here, since the wait then returns false.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (error) *error = program + QStringLiteral(": ") + process.errorString() + QString::fromLocal8Bit(process.readAllStandardError());
    return false;
  }
  return true;
}

}  // namespace

bool write_numbered_pdf(const QString& path, int page_count) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QSizeF(kPageWidthPoints, kPageHeightPoints), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // At 72 dots per inch one device unit is one point, so with no margins the painter gets the full
  // 420 by 595.
  writer.setResolution(72);
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  for (int page = 1; page <= page_count; ++page) {
    // The writer begins with a page already open, so a new one is needed only from the second on.
    if (page > 1) writer.newPage();
    draw_page(painter, writer.width(), writer.height(), page);
  }
  return painter.end();
}

bool write_numbered_djvu(const QString& path, int page_count, QString* error, bool bitonal) {
  QTemporaryDir work;
  if (!work.isValid()) return false;
  // A bitonal scan at the resolution scans are made at; the colour one
  // small.
  const int kDpi = bitonal ? 300 : 100;
  // At 300 dpi this gives 1750 by 2479 pixels, at 100 dpi 583 by 826.
  const QSize pixels(int(kPageWidthPoints * kDpi / 72), int(kPageHeightPoints * kDpi / 72));
  QStringList bundle{QStringLiteral("-c"), path};
  for (int page = 1; page <= page_count; ++page) {
    QImage image(pixels, QImage::Format_RGB32);
    QPainter painter(&image);
    draw_page(painter, pixels.width(), pixels.height(), page);
    painter.end();
    const QString djvu = work.filePath(QStringLiteral("p%1.djvu").arg(page));
    if (bitonal) {
      const QString pbm = work.filePath(QStringLiteral("p%1.pbm").arg(page));
      // Plain thresholding keeps the bars solid, where a diffusing dither could scatter dots.
      if (!image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(pbm, "PBM")) return false;
      if (!run(QStringLiteral("cjb2"), {QStringLiteral("-dpi"), QString::number(kDpi), pbm, djvu}, error)) return false;
    } else {
      const QString ppm = work.filePath(QStringLiteral("p%1.ppm").arg(page));
      if (!image.save(ppm, "PPM")) return false;
      if (!run(QStringLiteral("c44"), {QStringLiteral("-dpi"), QString::number(kDpi), ppm, djvu}, error)) return false;
    }
    // The bundle takes its pages in argument order, so page N of the document carries N bars.
    bundle << djvu;
  }
  return run(QStringLiteral("djvm"), bundle, error);
}

int read_page_mark(const QImage& page) {
  if (page.isNull()) return 0;
  const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
  // The middle of the bars, 8% down, clear of the text that starts at 30%.
  const int y = int(grey.height() * (kBarTop + kBarBottom) / 2);
  const uchar* row = grey.constScanLine(y);
  int bars = 0;
  bool in_bar = false;
  for (int x = 0; x < grey.width(); ++x) {
    const bool dark = row[x] < 64;
    // Only a change from light to dark counts, so a bar's width in pixels does not matter.
    if (dark && !in_bar) ++bars;
    in_bar = dark;
  }
  return bars;
}

}  // namespace corvel::fixtures
