#pragma once
// The device half of the font records: the installed faces and the screen
// resolution come from Qt, and a font record becomes a QFont.
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QTextCharFormat>
#include <QWidget>

#include "render/fonts.h"
#include "render/rtf_document.h"

namespace corvel {

// Stands for the window a font is measured against. On Linux there are no
// charsets: a face that covers Simplified Chinese is listed for charset 134,
// one that covers Traditional Chinese for 136, the desktop's preferred serif
// faces for the language first (face_preference.h), then the others in the
// font database's order;
// a face that is also a symbol face is listed with the symbol charset so the
// fonts drop it. Without a widget (or after it is gone) the resolution is
// the primary screen's.
class QtFontReferenceWindow final : public TFontReferenceWindow {
 public:
  explicit QtFontReferenceWindow(QWidget* widget = nullptr) : widget_(widget) {}
  void set_widget(QWidget* widget) { widget_ = widget; }

  std::vector<TEnumeratedFace> enumerate_faces(uint8_t charset) const override;
  TDeviceContext device_context() const override;

 private:
  QPointer<QWidget> widget_;
};

// The QFont of a font's current device font: face, pixel height (the
// negative height of the record), weight and italic as built. The default
// font when the record has no device font yet.
QFont device_font(const TFont& font);

// A colour in the system's layout (red in the low byte) as a QColor.
QColor color_from_rgb(uint32_t rgb);

// The palette of a list in the catalogue font's colours; with invalid
// colours, an empty palette, so that the list takes the desktop's palette
// and follows it when it changes (a dark theme, say).
QPalette catalogue_palette(const QColor& text, const QColor& background);

}  // namespace corvel
