#include "render/pdf_text_map.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QSet>
#include <map>
#include <vector>

namespace corvel {
namespace {

// Looks up, for a character the text does not hold, the character of the
// text that the fonts draw with the same glyph.
class SharedGlyphs {
 public:
  SharedGlyphs(const QList<QFont>& fonts, const QString& text) {
    QString chars;
    for (QChar c : text) {
      if (c.isSurrogate() || in_text_.contains(c.unicode())) continue;
      in_text_.insert(c.unicode());
      chars.append(c);
    }
    for (const QFont& font : fonts) {
      for (QFontDatabase::WritingSystem system :
           {QFontDatabase::Any, QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese}) {
        Face face{QRawFont::fromFont(font, system), {}};
        if (!face.raw.isValid()) continue;
        const QList<quint32> glyphs = face.raw.glyphIndexesForString(chars);
        for (qsizetype i = 0; i < glyphs.size() && i < chars.size(); ++i)
          if (glyphs[i] != 0) face.char_of_glyph.emplace(glyphs[i], chars[i].unicode());
        faces_.push_back(std::move(face));
      }
    }
  }

  bool in_text(char16_t c) const { return in_text_.contains(c); }

  // The text's character for c, or 0 when none shares its glyph.
  char16_t name_for(char16_t c) const {
    const QString one(QChar{c});
    for (const Face& face : faces_) {
      const QList<quint32> glyph = face.raw.glyphIndexesForString(one);
      if (glyph.isEmpty() || glyph[0] == 0) continue;
      const auto found = face.char_of_glyph.find(glyph[0]);
      if (found != face.char_of_glyph.end()) return found->second;
    }
    return 0;
  }

 private:
  struct Face {
    QRawFont raw;
    std::map<quint32, char16_t> char_of_glyph;
  };
  QSet<char16_t> in_text_;
  std::vector<Face> faces_;
};

}  // namespace

int name_shared_glyphs_by_the_text(QByteArray& pdf, const QList<QFont>& fonts, const QString& text) {
  const SharedGlyphs shared(fonts, text);
  std::map<char16_t, char16_t> names;  // found so far; 0: none
  int changed = 0;
  // Rewrites the hex token at [at, at + 6) ("<XXXX>") when it names a
  // character the text does not hold but draws with the same glyph.
  auto rename = [&](qsizetype at) {
    bool ok = false;
    const char16_t value = static_cast<char16_t>(pdf.mid(at + 1, 4).toUInt(&ok, 16));
    if (!ok || shared.in_text(value)) return;
    auto found = names.find(value);
    if (found == names.end()) found = names.emplace(value, shared.name_for(value)).first;
    if (found->second == 0) return;
    const QByteArray hex = QByteArray::number(found->second, 16).toUpper().rightJustified(4, '0');
    for (int k = 0; k < 4; ++k) pdf[at + 1 + k] = hex[k];
    ++changed;
  };
  // Each section lists entries of hex tokens: a bfchar entry is a glyph and
  // its text, a bfrange entry a first and last glyph and the text of the
  // first (or an array of texts). Only the texts are renamed.
  for (const char* section : {"bfchar", "bfrange"}) {
    const QByteArray begin = QByteArray("begin") + section, end = QByteArray("end") + section;
    const int glyph_tokens = QByteArray(section) == "bfchar" ? 1 : 2;
    for (qsizetype at = 0; (at = pdf.indexOf(begin, at)) >= 0;) {
      const qsizetype stop = pdf.indexOf(end, at);
      if (stop < 0) break;
      int token = 0;
      bool in_array = false;
      for (qsizetype i = at + begin.size(); i < stop; ++i) {
        const char c = pdf[i];
        if (c == '[') in_array = true;
        if (c == ']') {
          in_array = false;
          token = 0;
        }
        if (c != '<') continue;
        const qsizetype close = pdf.indexOf('>', i);
        if (close < 0 || close > stop) break;
        const bool four_digits = close - i == 5;
        if (in_array) {
          if (four_digits) rename(i);
        } else if (token == glyph_tokens) {
          if (four_digits) rename(i);
          token = 0;
        } else {
          ++token;
        }
        i = close;
      }
      at = stop;
    }
  }
  return changed;
}

}  // namespace corvel
