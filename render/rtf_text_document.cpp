/*
 * Turns the reader's pieces into a QTextDocument for display, and a selection of such a document
 * back into RTF. Loading parses the whole input first, then inserts piece by piece at one cursor.
 * Next to the values Qt displays, the formats carry the face, charset, half-point size and picture
 * data as they were read. Copying takes those properties rather than the zoomed size or the
 * fallback families, so char_format_for and image_format must set whatever selection_to_rtf reads.
 * Copying cuts the selection into runs, then passes over them twice: once for the tables, once for
 * the body.
 */
#include "render/rtf_text_document.h"

#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "render/rtf_escape.h"
#include "text/codepage.h"

namespace corvel {
namespace {

// The length is passed explicitly, so a zero unit inside the text does not end it early.
QString to_qstring(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Red sits in the low byte: 0xFF0000 is pure blue here, not red.
QColor colour_of(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// Relative luminance and contrast as the accessibility guidelines count
// them.
double luminance(const QColor& c) {
  // Undoes the sRGB transfer curve, since the weights below apply to linear light.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the arguments does not matter. Results run from 1 (equal luminance) to 21 (black
// and white: 1.05 / 0.05); the 0.05 also keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A colour as shown on `ground`: on a dark ground a colour that does not
// stand out from it (4.5 to 1, as for body text) keeps its hue and
// saturation and is made lighter until it does.
QColor readable_on(QColor colour, const QColor& ground) {
  constexpr double kDarkGround = 0.45, kEnough = 4.5;
  if (!ground.isValid() || ground.lightnessF() >= kDarkGround) return colour;
  float h = 0, s = 0, l = 0, a = 1;
  colour.getHslF(&h, &s, &l, &a);
  // Each step adds 0.05 of lightness, and the cap at 0.95 ends the loop even if 4.5 is not
  // reached. Pure blue on black starts at lightness 0.50 with a contrast of about 2.4 and stops at
  // 0.70 with about 4.9.
  for (float lighter = l; contrast(colour, ground) < kEnough && lighter < 0.95f;) {
    lighter = std::min(0.95f, lighter + 0.05f);
    colour.setHslF(h, s, lighter, a);
  }
  return colour;
}

// Inverse of colour_of; alpha is dropped. The colour of an unset foreground brush comes out as
// black, 0.
uint32_t rgb_of(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

QImage image_of(const RtfPicture& picture) {
  if (picture.bitmap && picture.bitmap->width > 0 && picture.bitmap->height > 0) {
    const RtfBitmap& b = *picture.bitmap;
    // The stride is given because rows are packed: 5 pixels take 15 bytes, while QImage would
    // otherwise assume rows aligned to 4 bytes. This constructor only borrows the buffer, so
    // copy() is needed for the image to outlive the RtfContent.
    return QImage(b.rgb.data(), b.width, b.height, static_cast<qsizetype>(b.width) * 3, QImage::Format_RGB888)
        .copy();
  }
  // A picture that did not decode still takes its place and its position.
  QImage blank(1, 1, QImage::Format_RGB888);
  blank.fill(QColor(0xE0, 0xE0, 0xE0));
  return blank;
}

QTextImageFormat image_format(const RtfPicture& picture, int index, const RtfCharFormat& around,
                              const RtfLoadOptions& options, QTextDocument& doc) {
  // The index makes the name distinct for each picture of one document; the resource and the image
  // format must use the same name, or Qt finds no image to draw.
  const QString name = QStringLiteral("corvel-picture:%1").arg(index);
  doc.addResource(QTextDocument::ImageResource, QUrl(name), image_of(picture));
  QTextImageFormat f;
  // Merged first, so that the image's own properties are set on top of the surrounding text's
  // attributes.
  f.merge(char_format_for(around, options));
  f.setName(name);
  f.setWidth(picture.display_width(options.dpi));
  f.setHeight(picture.display_height(options.dpi));
  // The original metafile bytes travel with the format, because selection_to_rtf writes them out
  // again and the decoded image could not supply them.
  f.setProperty(kRtfMetafileProperty,
                QByteArray(picture.metafile.data(), static_cast<qsizetype>(picture.metafile.size())));
  f.setProperty(kRtfGoalWidthProperty, picture.goal_width);
  f.setProperty(kRtfGoalHeightProperty, picture.goal_height);
  f.setProperty(kRtfScaleXProperty, picture.scaleX);
  f.setProperty(kRtfScaleYProperty, picture.scaleY);
  return f;
}

}  // namespace

QTextCharFormat char_format_for(const RtfCharFormat& format, const RtfLoadOptions& options) {
  QTextCharFormat f;
  QStringList families;
  if (!format.face.empty()) families << to_qstring(format.face);
  // The run's own face stays in front, since Qt tries the families in order.
  families << (format.charset == 136 && !options.fallback_families_big5.isEmpty() ? options.fallback_families_big5
                                                                                  : options.fallback_families);
  if (!families.isEmpty()) f.setFontFamilies(families);
  // A zoom outside 0.1 to 10, both ends excluded, counts as 1; so does NaN, which fails both
  // comparisons.
  const double scale = options.font_scale > 0.1 && options.font_scale < 10.0 ? options.font_scale : 1.0;
  // 24 half-points at a zoom of 1.5 show as 18 points, while the property below still holds 24.
  f.setFontPointSize(format.half_points / 2.0 * scale);
  f.setProperty(kRtfHalfPointsProperty, format.half_points);
  f.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(format.italic);
  // Superscript wins if both flags are set.
  f.setVerticalAlignment(format.superscript ? QTextCharFormat::AlignSuperScript
                         : format.subscript ? QTextCharFormat::AlignSubScript
                                            : QTextCharFormat::AlignNormal);
  // Black is the writer's "no colour of its own" (every font's default): the
  // text then takes the pane's own text colour, so that it reads on a dark
  // palette too. Every other colour (hits, variants, notes) is the run's.
  if (format.colour && *format.colour != 0x000000) f.setForeground(readable_on(colour_of(*format.colour), options.ground));
  // Kept apart from the family list, which also holds fallbacks, so that a copy can tell the
  // written face from a substitute.
  f.setProperty(kRtfCharsetProperty, static_cast<int>(format.charset));
  f.setProperty(kRtfFaceProperty, to_qstring(format.face));
  return f;
}

// Ordinary units gather in run and go in together; a break flushes them first to keep the order.
// For example, "a\r\nb" becomes a, two breaks and b: four units, four positions.
void insert_text_keeping_positions(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
  QString run;
  const auto flush = [&] {
    if (!run.isEmpty()) cursor.insertText(run, format);
    run.clear();
  };
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2029) {
      flush();
      cursor.insertBlock(cursor.blockFormat(), format);
    } else if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC) {
      // One unit replaces one unit, so later positions do not shift.
      run += QChar(0xFFFD);
    } else {
      run += ch;
    }
  }
  flush();
}

void fill_text_document(const RtfContent& content, QTextDocument& doc, const RtfLoadOptions& options) {
  doc.setUndoRedoEnabled(false);
  doc.clear();
  QTextCursor cursor(&doc);
  // Groups all the insertions into one edit, so the layout is not brought up to date after each
  // piece.
  cursor.beginEditBlock();
  bool first = true;
  for (const RtfPiece& piece : content.pieces) {
    const QTextCharFormat format = char_format_for(piece.format, options);
    if (first) {
      // The first paragraph takes the format of what opens the document.
      cursor.setBlockCharFormat(format);
      first = false;
    }
    switch (piece.kind) {
      case RtfPiece::kText:
        insert_text_keeping_positions(cursor, to_qstring(piece.text), format);
        break;
      case RtfPiece::kParagraph:
        cursor.insertBlock(cursor.blockFormat(), format);
        break;
      case RtfPiece::kPicture:
        // Positions hold only if the index is valid: one outside the list, such as the default -1,
        // inserts nothing.
        if (piece.picture >= 0 && static_cast<size_t>(piece.picture) < content.pictures.size()) {
          cursor.insertImage(image_format(content.pictures[static_cast<size_t>(piece.picture)], piece.picture,
                                          piece.format, options, doc));
        }
        break;
    }
  }
  cursor.endEditBlock();
}

bool load_rtf(std::string_view rtf, QTextDocument& doc, const RtfLoadOptions& options, std::string* error) {
  RtfReadResult read = read_rtf(rtf);
  if (!read.ok) {
    // The pieces read before the error are dropped, and undo is switched off just as after a
    // successful load.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    if (error) *error = read.error;
    return false;
  }
  fill_text_document(read.content, doc, options);
  return true;
}

namespace {

// One stretch of the selection in one format.
struct SelectionRun {
  // At most one of the two flags is set; text is filled only when both are false.
  bool paragraph = false;
  bool picture = false;
  QString text;
  QTextCharFormat format;
};

std::vector<SelectionRun> selection_runs(const QTextCursor& cursor) {
  std::vector<SelectionRun> runs;
  if (!cursor.hasSelection() || !cursor.document()) return runs;
  const int from = cursor.selectionStart(), to = cursor.selectionEnd();
  const QTextDocument& doc = *cursor.document();
  for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
    // A block's start stands for the break just before it. With "ab" at 0 and the next block at 3,
    // the break is position 2: selecting 2 to 3 yields it, selecting 0 to 2 does not, as the loop
    // ends at a block starting past the selection.
    if (block.position() > from) runs.push_back({true, false, {}, block.charFormat()});
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      // Clips the fragment to the selection: a fragment at 5 of length 4 with a selection from 7
      // to 20 gives 7 to 9, that is mid(2, 2).
      const int start = std::max(from, frag.position());
      const int end = std::min(to, frag.position() + frag.length());
      if (start >= end) continue;
      const QTextCharFormat f = frag.charFormat();
      if (f.isImageFormat()) {
        // One fragment can cover several neighbouring images of equal format, so each position
        // becomes its own run.
        for (int i = start; i < end; ++i) runs.push_back({false, true, {}, f});
      } else {
        runs.push_back({false, false, frag.text().mid(start - frag.position(), end - start), f});
      }
    }
  }
  return runs;
}

// The same face under two charsets makes two font table entries, because the charset decides the
// code page its text is written on.
struct FontKey {
  QString face;
  int charset = 0;
  bool operator==(const FontKey&) const = default;
};

// Entries are only appended, so an index handed out earlier stays valid and follows the order of
// first appearance.
template <class T>
int index_of_or_add(std::vector<T>& list, const T& value) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  list.push_back(value);
  return static_cast<int>(list.size() - 1);
}

// Text that did not come from the RTF loader lacks these properties: it gets its first Qt family
// as face and charset 0.
FontKey font_key_of(const QTextCharFormat& f) {
  QString face = f.property(kRtfFaceProperty).toString();
  if (face.isEmpty() && !f.fontFamilies().toStringList().isEmpty()) face = f.fontFamilies().toStringList().front();
  return {face, f.property(kRtfCharsetProperty).toInt()};
}

}  // namespace

std::string selection_to_rtf(const QTextCursor& cursor) {
  const std::vector<SelectionRun> runs = selection_runs(cursor);
  // Entry 0 is fixed, so \deff0 has a font to name even when the selection holds no text.
  std::vector<FontKey> fonts{{QStringLiteral("宋体"), kCharsetGb2312}};
  std::vector<uint32_t> colours;
  // Both tables must be complete before the header is written; the body loop looks the same keys
  // up again and relies on finding them, since an entry added there would be missing from the
  // output.
  for (const SelectionRun& r : runs) {
    if (r.paragraph) continue;
    index_of_or_add(fonts, font_key_of(r.format));
    index_of_or_add(colours, rgb_of(r.format.foreground().color()));
  }

  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    const int cp = codepage_for_charset(fonts[i].charset);
    const std::u16string face = fonts[i].face.toStdU16String();
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts[i].charset) + " " +
           escape_run_text(face, cp) + ";}";
  }
  // The lone semicolon is entry 0, the automatic colour, so colours[0] is addressed as \cf1.
  out += "}{\\colortbl ;";
  for (uint32_t rgb : colours) {
    out += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
           std::to_string((rgb >> 16) & 0xFF) + ";";
  }
  out += "}\\viewkind4\\uc1\\pard";

  // Starting values that match no font or colour index make the first text run state both. The
  // state is carried across breaks and pictures, since \par leaves character attributes alone and
  // a picture sits in its own group.
  int last_font = -1, last_size = 0, last_colour = 0;
  bool last_bold = false, last_italic = false, last_super = false;
  for (const SelectionRun& r : runs) {
    if (r.paragraph) {
      out += "\\par\n";
      continue;
    }
    if (r.picture) {
      const QByteArray wmf = r.format.property(kRtfMetafileProperty).toByteArray();
      out += "\n{\\pict\\wmetafile8\\picwgoal" + std::to_string(r.format.property(kRtfGoalWidthProperty).toInt()) +
             "\\pichgoal" + std::to_string(r.format.property(kRtfGoalHeightProperty).toInt()) + "\\picscalex" +
             std::to_string(r.format.property(kRtfScaleXProperty).toInt()) + "\\picscaley" +
             std::to_string(r.format.property(kRtfScaleYProperty).toInt()) + "\n";
      // The line break written just before ends the last control word; without it, hex digits such
      // as 01 would turn \picscaley100 into \picscaley10001.
      append_hex(out, std::string_view(wmf.constData(), static_cast<size_t>(wmf.size())));
      out += "}";
      continue;
    }
    const FontKey key = font_key_of(r.format);
    const int font = index_of_or_add(fonts, key);
    const int colour = index_of_or_add(colours, rgb_of(r.format.foreground().color())) + 1;
    // The size as written, not as zoomed on screen.
    const int size = r.format.hasProperty(kRtfHalfPointsProperty) ? r.format.intProperty(kRtfHalfPointsProperty)
                                                                   : static_cast<int>(r.format.fontPointSize() * 2 + 0.5);
    // Weights above normal, such as medium, also count as bold.
    const bool bold = r.format.fontWeight() > QFont::Normal;
    const bool italic = r.format.fontItalic();
    const bool super = r.format.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    const size_t before = out.size();
    if (colour != last_colour) out += "\\cf" + std::to_string(last_colour = colour);
    if (font != last_font) out += "\\f" + std::to_string(last_font = font);
    if (size != last_size) out += "\\fs" + std::to_string(last_size = size);
    if (bold != last_bold) out += (last_bold = bold) ? "\\b" : "\\b0";
    if (italic != last_italic) out += (last_italic = italic) ? "\\i" : "\\i0";
    if (super != last_super) out += (last_super = super) ? "\\super" : "\\nosupersub";
    // The space ends the last control word, or "\b" before "old" would read as \bold. It is
    // written only after a control word, because otherwise it would become part of the text.
    if (out.size() != before) out += ' ';
    // The code page must belong to the font chosen by \f above, as a reader decodes \'hh bytes by
    // that font's charset.
    out += escape_run_text(r.text.toStdU16String(), codepage_for_charset(key.charset));
  }
  out += "}";
  return out;
}

}  // namespace corvel
