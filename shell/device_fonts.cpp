#include "shell/device_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "shell/face_preference.h"

namespace corvel {
namespace {
QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

std::vector<TEnumeratedFace> QtFontReferenceWindow::enumerate_faces(uint8_t charset) const {
  QFontDatabase::WritingSystem system;
  if (charset == kCharsetGb2312) {
    system = QFontDatabase::SimplifiedChinese;
  } else if (charset == kCharsetBig5) {
    system = QFontDatabase::TraditionalChinese;
  } else {
    return {};
  }
  const QStringList symbol = QFontDatabase::families(QFontDatabase::Symbol);
  std::vector<TEnumeratedFace> faces;
  for (const QString& family : QFontDatabase::families(system)) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    faces.push_back(TEnumeratedFace{family.toStdU16String(), symbol.contains(family) ? kSymbolCharset : charset});
  }
  // The font database lists faces by name; the desktop's own preference for
  // a serif face of the language goes first, the rest keep their order.
  const std::vector<std::u16string> preferred = preferred_serif_faces(charset);
  auto rank = [&](const TEnumeratedFace& f) {
    for (size_t i = 0; i < preferred.size(); ++i) {
      if (preferred[i] == f.face) return i;
    }
    return preferred.size();
  };
  std::stable_sort(faces.begin(), faces.end(),
                   [&](const TEnumeratedFace& a, const TEnumeratedFace& b) { return rank(a) < rank(b); });
  return faces;
}

TDeviceContext QtFontReferenceWindow::device_context() const {
  TDeviceContext dc;
  if (widget_) {
    dc.dpiY = widget_->logicalDpiY();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    dc.dpiY = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
  }
  if (dc.dpiY <= 0) dc.dpiY = 96;
  return dc;
}

QFont device_font(const TFont& font) {
  if (!font.has_device_font()) return QFont();
  const TLogicalFont& lf = font.logical_font();
  QFont f(qs(lf.face));
  // A negative height is the character height, a positive one the cell
  // height; Qt's pixel size is the former, which is close enough for both.
  int pixels = lf.height < 0 ? -lf.height : lf.height;
  if (pixels > 0) f.setPixelSize(pixels);
  int weight = lf.weight <= 0 ? kWeightNormal : lf.weight > 1000 ? 1000 : lf.weight;
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.italic);
  return f;
}

QColor color_from_rgb(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QPalette catalogue_palette(const QColor& text, const QColor& background) {
  QPalette palette;
  if (!text.isValid() || !background.isValid()) return palette;
  palette = QGuiApplication::palette();
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, background);
  return palette;
}

}  // namespace corvel
