// Every supplementary character of the sample data, as the window shows and
// copies it: the builder's glyph font has it, the pane draws it in the
// glyph face (in body and title size), the document, the RTF the pane
// loads and every copy format hold the character itself.
//
// The characters are taken from the stored texts: every glyph span "¤d" +
// surrogate pair + "§d" in the book text files (UTF-16LE). CORVEL_GLYPH_DATA
// names another data folder (the full corpus) to run the same checks there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMimeData>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "render/fonts.h"
#include "render/fshow.h"
#include "render/rtf_document.h"
#include "render/rtf_reader.h"
#include "render/style_set.h"
#include "text/markup_formatter.h"
#include "qt_environment.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
const char16_t kGlyphFace[] = u"Veltar補字";

fs::path data_folder() {
  if (const char* other = std::getenv("CORVEL_GLYPH_DATA"); other && *other) return other;
  return CORVEL_SAMPLE_DATA;
}

// The supplementary characters inside glyph spans of every .sdt file.
std::set<char32_t> stored_glyphs(const fs::path& data) {
  std::set<char32_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data, ec)) {
    if (entry.path().extension() != ".sdt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto unit = [&](size_t at) {
      return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    for (size_t i = 0; i + 12 <= bytes.size(); i += 2) {
      if (unit(i) != u'\u00A4' || unit(i + 2) != u'd') continue;
      const char16_t hi = unit(i + 4), lo = unit(i + 6);
      if (hi < 0xD800 || hi >= 0xDC00 || lo < 0xDC00 || lo >= 0xE000) continue;
      if (unit(i + 8) != u'\u00A7' || unit(i + 10) != u'd') continue;
      found.insert(0x10000 + ((char32_t(hi) - 0xD800) << 10) + (char32_t(lo) - 0xDC00));
    }
  }
  return found;
}

std::u16string utf16(char32_t c) {
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

TEST(SupplementaryGlyphs, EveryStoredCharacterIsDrawnFromTheGlyphFontAndCopiesAsItself) {
  const fs::path data = data_folder();
  if (!fs::exists(data / "Veltar.sdc")) GTEST_SKIP() << "no sample folder (./test.sh builds it)";
  const std::set<char32_t> glyphs = stored_glyphs(data);
  ASSERT_FALSE(glyphs.empty());
  const QString font_file = QString::fromStdString((data.parent_path() / "font" / "VTBZ.ttf").string());
  const int font_id = QFontDatabase::addApplicationFont(font_file);
  ASSERT_GE(font_id, 0) << font_file.toStdString();
  const QString face = QString::fromStdU16String(kGlyphFace);
  ASSERT_TRUE(QFontDatabase::applicationFontFamilies(font_id).contains(face));
  const QRawFont raw(font_file, 24);
  ASSERT_TRUE(raw.isValid());

  // Each character in body size, then all of them again in a title.
  std::u16string markup, expected_body, expected_title;
  for (char32_t c : glyphs) {
    EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(c))) << std::hex << "U+" << static_cast<uint32_t>(c);
    markup += u"¤d" + utf16(c) + u"§d。";
    expected_body += utf16(c) + u"。";
    expected_title += utf16(c);
  }
  markup += u"¤^¤@";
  for (char32_t c : glyphs) markup += u"¤d" + utf16(c) + u"§d";
  markup += u"§@";
  const std::u16string expected = expected_body + u"\n" + expected_title;

  TRichEditFont title, body, note;
  for (TRichEditFont* f : {&title, &body, &note}) f->ChooseDefaultFace(936);
  TRtfDocument doc;
  BuildStyleSet(doc, title, body, note);
  MarkupFormatter formatter;
  TMarkupReadingFormatter reading(formatter, doc);
  FShow pane(doc, reading);
  pane.SetText(markup);
  ASSERT_TRUE(pane.last_load_error().empty()) << pane.last_load_error();

  // The RTF the pane loaded reads back to the characters, in the glyph face.
  const RtfReadResult loaded = read_rtf(doc.GetRtf());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_TRUE(loaded.content.plain_text() == expected);
  for (const RtfPiece& piece : loaded.content.pieces) {
    if (piece.kind == RtfPiece::kText && piece.text != u"。") {
      EXPECT_TRUE(piece.format.face == kGlyphFace);
      EXPECT_EQ(piece.format.charset, 136u);
    }
  }

  // In the document: every character itself, drawn in the glyph face.
  QTextDocument& d = *pane.document();
  EXPECT_EQ(d.toPlainText(), QString::fromStdU16String(expected));
  size_t checked = 0;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.text() == QStringLiteral("。")) continue;
      const QFont font = f.charFormat().font();
      EXPECT_EQ(QFontInfo(font).family(), face) << f.text().toStdString();
      for (const QChar ch : f.text()) checked += ch.isHighSurrogate();
    }
  }
  EXPECT_EQ(checked, 2 * glyphs.size());

  // Copied: plain text, HTML and RTF all hold the characters.
  pane.selectAll();
  pane.copy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QString::fromStdU16String(expected));
  const QString html = copied->html();
  for (char32_t c : glyphs) EXPECT_TRUE(html.contains(QString::fromStdU16String(utf16(c)))) << std::hex << uint32_t(c);
  const QByteArray rtf = copied->data(QStringLiteral("text/rtf"));
  const RtfReadResult pasted = read_rtf(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())));
  ASSERT_TRUE(pasted.ok) << pasted.error;
  EXPECT_TRUE(pasted.content.plain_text() == expected);
  std::printf("%zu supplementary characters checked in %s\n", glyphs.size(), data.string().c_str());
}

}  // namespace
}  // namespace corvel
