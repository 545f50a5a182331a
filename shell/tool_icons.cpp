/*
 * Supplies a command's icon, from the desktop's icon theme where it has one and otherwise painted
 * here. tool_icon() first sets the shared ink colour from the palette, then drawn_icon() picks a
 * painter function and paint_icon() runs it at two sizes. The painters work on a grid of 16 by 16
 * units and set the pens and brushes they need, since each run starts with a fresh QPainter.
 */
#include "shell/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "shell/command_table.h"

namespace corvel {
namespace {

// The lines of the drawn icons: the tool bar's text colour, set for each
// icon drawn (the user-interface thread alone draws them).
QColor ink(0x33, 0x3d, 0x4a);
// These colours are the same on light and dark bars; only ink follows the palette.
const QColor kBlue(0x2f, 0x6d, 0xb5);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kAmber(0xe8, 0xb0, 0x3a);

using Draw = std::function<void(QPainter&)>;

// Runs the same drawing at 16 and 32 pixels. The painter's scale keeps the coordinates in 16
// units, so the larger pixmap is drawn sharply and not stretched.
QIcon paint_icon(const Draw& draw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    // Painting has to be finished before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void book(QPainter& p) {
  p.setPen(QPen(kBlue.darker(130), 1));
  p.setBrush(QColor(0xf4, 0xf7, 0xfb));
  // The pages are mirror images about the spine at x = 8: a point at x on the left has its partner
  // at 16 - x, such as 1.5 and 14.5. Change both sides together.
  QPainterPath left, right;
  left.moveTo(8, 4);
  left.cubicTo(6, 2.5, 3, 2.5, 1.5, 3.5);
  left.lineTo(1.5, 13.5);
  left.cubicTo(3, 12.5, 6, 12.5, 8, 14);
  left.closeSubpath();
  right.moveTo(8, 4);
  right.cubicTo(10, 2.5, 13, 2.5, 14.5, 3.5);
  right.lineTo(14.5, 13.5);
  right.cubicTo(13, 12.5, 10, 12.5, 8, 14);
  right.closeSubpath();
  p.drawPath(left);
  p.drawPath(right);
  p.setPen(QPen(kBlue, 0.8));
  for (double y : {6.0, 8.0, 10.0}) {
    p.drawLine(QPointF(3.2, y), QPointF(6.6, y + 0.4));
    p.drawLine(QPointF(9.4, y + 0.4), QPointF(12.8, y));
  }
}

void folder(QPainter& p) {
  p.setPen(QPen(kAmber.darker(150), 1));
  p.setBrush(kAmber.darker(110));
  // The tab goes first because the body, starting at 5.5, covers its lower edge at 6.5. Edges lie
  // on half units so that a pen 1 wide, centred on 1.5, fills the pixel from 1 to 2 exactly.
  p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
  p.setBrush(kAmber);
  p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8), 1.2, 1.2);
}

void fonts(QPainter& p) {
  QFont f(QStringLiteral("Serif"));
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRectF(0, 0, 11, 15), Qt::AlignCenter, QStringLiteral("A"));
  f.setPixelSize(9);
  // The painter holds a copy of the font, so the new size takes effect only when the font is set
  // again.
  p.setFont(f);
  p.setPen(kBlue);
  p.drawText(QRectF(8, 5, 8, 11), Qt::AlignCenter, QStringLiteral("a"));
}

void catalogue_bar(QPainter& p) {
  p.setPen(QPen(ink, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  // The side panel is painted over the white window and shares its left, top and bottom edges.
  p.setBrush(kBlue.lighter(150));
  p.drawRect(QRectF(1.5, 2.5, 4.5, 11));
  p.setPen(QPen(kBlue.darker(120), 1));
  for (double y : {5.0, 7.5, 10.0}) p.drawLine(QPointF(2.8, y), QPointF(4.8, y));
}

void switch_window(QPainter& p) {
  p.setPen(QPen(ink, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 1.5, 13, 6));
  p.setBrush(QColor(0xe4, 0xea, 0xf2));
  p.drawRect(QRectF(1.5, 8.5, 13, 6));
  p.setPen(QPen(kGreen, 1.4));
  // One shaft runs through both windows, with an arrow head at each end.
  p.drawLine(QPointF(8, 3), QPointF(8, 13));
  p.drawLine(QPointF(6, 5), QPointF(8, 3));
  p.drawLine(QPointF(10, 5), QPointF(8, 3));
  p.drawLine(QPointF(6, 11), QPointF(8, 13));
  p.drawLine(QPointF(10, 11), QPointF(8, 13));
}

void globe(QPainter& p) {
  p.setPen(QPen(kBlue.darker(130), 1));
  p.setBrush(QColor(0xd8, 0xe8, 0xf8));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(5, 1.5, 6, 13));
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
  // The parallels lie 3.2 above and below the centre. The circle there reaches from about 2.3 to
  // 13.7, so lines from 3 to 13 stay inside it.
  p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
  p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
}

void about(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  QFont f(QStringLiteral("Sans"));
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
}

// One or two triangles pointing left or right, with an optional bar at the
// far end (first and last).
void step(QPainter& p, bool right, bool bar) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  // The direction follows from the two x values alone: a tip greater than the base points right.
  auto triangle = [&](double tip, double base) {
    QPolygonF t;
    t << QPointF(base, 3) << QPointF(tip, 8) << QPointF(base, 13);
    p.drawPolygon(t);
  };
  if (right) {
    // With a bar the triangle moves half a unit back, which leaves a gap of 0.5 between the tip at
    // 11.5 and the bar at 12. The left-hand figures below are these mirrored as 16 - x.
    triangle(bar ? 11.5 : 12.5, bar ? 4 : 4.5);
    if (bar) p.drawRect(QRectF(12, 3, 2.2, 10));
  } else {
    triangle(bar ? 4.5 : 3.5, bar ? 12 : 11.5);
    if (bar) p.drawRect(QRectF(1.8, 3, 2.2, 10));
  }
}

void search(QPainter& p) {
  p.setPen(QPen(ink, 1.6));
  p.setBrush(QColor(0xe8, 0xf1, 0xfb));
  p.drawEllipse(QRectF(1.8, 1.8, 8.4, 8.4));
  p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
  // The handle starts just outside the lens, and its round cap overlaps the ring, so the two look
  // joined.
  p.drawLine(QPointF(9.6, 9.6), QPointF(14, 14));
}

// The icon theme's name for a command's image, "" for none.
const char* theme_name(int command) {
  // Commands left out here, such as the catalogue bar and the window switch, get their drawn icon
  // whatever the theme. The default is an empty string and not null, because tool_icon() reads its
  // first character.
  switch (command) {
    case cmd::kReaderSettings: return "document-properties";
    case cmd::kEditionFolders: return "folder-open";
    case cmd::kFonts: return "preferences-desktop-font";
    case cmd::kInternet: return "applications-internet";
    case cmd::kAbout: return "help-about";
    case cmd::kFirstText: return "go-first";
    case cmd::kPreviousText: return "go-previous";
    case cmd::kNextText: return "go-next";
    case cmd::kLastText: return "go-last";
    case cmd::kSearch: return "edit-find";
    default: return "";
  }
}

QIcon drawn_icon(int command) {
  switch (command) {
    case cmd::kReaderSettings: return paint_icon(book);
    case cmd::kEditionFolders: return paint_icon(folder);
    case cmd::kFonts: return paint_icon(fonts);
    case cmd::kCatalogueBar: return paint_icon(catalogue_bar);
    case cmd::kSwitchWindow: return paint_icon(switch_window);
    case cmd::kInternet: return paint_icon(globe);
    case cmd::kAbout: return paint_icon(about);
    case cmd::kFirstText: return paint_icon([](QPainter& p) { step(p, false, true); });
    case cmd::kPreviousText: return paint_icon([](QPainter& p) { step(p, false, false); });
    case cmd::kNextText: return paint_icon([](QPainter& p) { step(p, true, false); });
    case cmd::kLastText: return paint_icon([](QPainter& p) { step(p, true, true); });
    case cmd::kSearch: return paint_icon(search);
    // An unknown command gets a null icon, which tool_icon() returns as it is, having no theme
    // name for it either.
    default: return QIcon();
  }
}

}  // namespace

QIcon tool_icon(int command, const QPalette& palette) {
  // The text colour tells a dark bar from a light one: white text has lightness 255 and is used
  // itself, while black has 0 and gives the slate. Icons already returned keep their pixels, so a
  // change of palette needs a new call.
  const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  // The usual slate on a light bar; the bar's own text colour on a dark one.
  ink = text.lightness() > 128 ? text : QColor(0x33, 0x3d, 0x4a);
  // This must follow the setting of ink, which the painters read while they draw.
  const QIcon drawn = drawn_icon(command);
  const char* name = theme_name(command);
  return *name && QIcon::hasThemeIcon(QString::fromLatin1(name)) ? QIcon::fromTheme(QString::fromLatin1(name), drawn)
                                                                : drawn;
}

}  // namespace corvel
