#include "render/style_set.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

class Dpi96 final : public TFontReferenceWindow {
 public:
  std::vector<TEnumeratedFace> enumerate_faces(uint8_t) const override { return {}; }
  TDeviceContext device_context() const override { return {false, 96}; }
};

// A font set up as start-up leaves it on a 936 system, then given a face.
TRichEditFont MakeFont(const Dpi96& window, std::u16string face = u"宋体", int size = 12, int style = 0) {
  TRichEditFont f;
  f.SetReferenceWindow(&window);
  f.ChooseDefaultFace(936);
  f.face = std::move(face);
  f.size = size;
  f.style = style;
  f.apply();
  return f;
}

const TRtfStyle& StyleOf(const TRtfDocument& doc, int id) { return doc.styles().at(static_cast<size_t>(doc.style_map().at(id))); }
uint32_t TextRgb(const TRtfDocument& doc, int id) { return doc.colours().at(static_cast<size_t>(StyleOf(doc, id).textColour)).rgb; }

TEST(StyleSetTest, TwelveStylesInOrder) {
  Dpi96 w;
  TRtfDocument doc;
  doc.AddStyle({});  // whatever was there before goes
  BuildStyleSet(doc, MakeFont(w), MakeFont(w), MakeFont(w));
  ASSERT_EQ(doc.styles().size(), 12u);
  const int ids[] = {0, 1, 8, 7, 2, 3, 4, 5, 6, 15, 16, 17};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(doc.style_map().at(ids[i]), i) << ids[i];
  EXPECT_EQ(doc.style_map().size(), 12u);
}

// An open note is smaller than the body it opens in: the default fonts (all
// 12 points) give 10, a note font already smaller keeps its size, and a
// larger body takes the note along.
TEST(StyleSetTest, OpenNote_IsSetSmallerThanTheBody) {
  Dpi96 w;
  struct Case {
    int body, note, want_half_points;
  };
  for (const Case c : {Case{12, 12, 20}, Case{12, 9, 18}, Case{12, 16, 20}, Case{16, 16, 27}, Case{24, 12, 24}}) {
    TRtfDocument doc;
    BuildStyleSet(doc, MakeFont(w), MakeFont(w, u"宋体", c.body), MakeFont(w, u"宋体", c.note));
    EXPECT_EQ(StyleOf(doc, kStyleIdNoteContent).size, c.want_half_points) << c.body << "/" << c.note;
    // Note-size text (the attribution) keeps the note font's size.
    EXPECT_EQ(StyleOf(doc, kStyleIdNote).size, c.note * 2) << c.body << "/" << c.note;
  }
}

TEST(StyleSetTest, BoldItalicBody_CarriesIntoSuperBlueAndGlyphStyles) {
  Dpi96 w;
  TRtfDocument doc;
  BuildStyleSet(doc, MakeFont(w, u"黑体", 16), MakeFont(w, u"宋体", 14, kStyleBoldItalic), MakeFont(w, u"楷体", 10));
  for (int id : {0, 1, 7, 8, 15}) {
    const TRtfStyle& s = StyleOf(doc, id);
    EXPECT_EQ(s.size, 28) << id;
    EXPECT_TRUE(s.bold && s.italic) << id;
    EXPECT_EQ(s.superscript, id == 1) << id;
  }
  EXPECT_EQ(StyleOf(doc, 16).size, 20);
  EXPECT_TRUE(StyleOf(doc, 16).bold && StyleOf(doc, 16).italic);
  EXPECT_EQ(StyleOf(doc, 17).size, 32);
  EXPECT_FALSE(StyleOf(doc, 2).bold);
  EXPECT_TRUE(StyleOf(doc, 3).superscript);
  EXPECT_TRUE(StyleOf(doc, 5).superscript);
  EXPECT_FALSE(StyleOf(doc, 6).superscript);
}

TEST(StyleSetTest, Colours_BodyRedLeavesBlueStylesBlue) {
  Dpi96 w;
  TRichEditFont body = MakeFont(w), note = MakeFont(w), title = MakeFont(w);
  body.textColour = 0x0000FF;
  note.textColour = 0x112233;
  note.backColour = 0x445566;
  title.textColour = 0x778899;
  TRtfDocument doc;
  BuildStyleSet(doc, title, body, note);
  for (int id : {0, 1, 15}) EXPECT_EQ(TextRgb(doc, id), 0x0000FFu) << id;
  for (int id : {7, 8}) EXPECT_EQ(TextRgb(doc, id), 0xFF0000u) << id;
  for (int id : {4, 5, 16}) EXPECT_EQ(TextRgb(doc, id), 0x112233u) << id;
  EXPECT_EQ(TextRgb(doc, 6), 0x008000u);
  EXPECT_EQ(TextRgb(doc, 17), 0x778899u);
  EXPECT_EQ(doc.colours().at(static_cast<size_t>(StyleOf(doc, 16).backColour)).rgb, 0x445566u);
}

TEST(StyleSetTest, FontTable_SongThenDistinctFacesThenGlyphFont) {
  Dpi96 w;
  TRtfDocument doc;
  BuildStyleSet(doc, MakeFont(w, u"黑体"), MakeFont(w, u"宋体"), MakeFont(w, u"黑体"));
  std::vector<std::u16string> faces;
  for (const TRtfFontEntry& f : doc.fonts()) faces.push_back(f.face);
  EXPECT_EQ(faces, (std::vector<std::u16string>{u"宋体", u"黑体", u"Veltar補字"}));
  EXPECT_EQ(doc.fonts()[2].charset, 136u);
  for (int id : {15, 16, 17}) EXPECT_EQ(StyleOf(doc, id).font, 2) << id;
}

// End to end: a title, a body run with a supplementary glyph and a note, in
// the standard set built from 宋体 fonts at 14 (title), 12 (body), 9 (note).
TEST(StyleSetTest, GoldenDocument_StandardStyles) {
  Dpi96 w;
  TRtfDocument doc;
  BuildStyleSet(doc, MakeFont(w, u"宋体", 14, kStyleBold), MakeFont(w), MakeFont(w, u"宋体", 9));
  doc.AddText(u"卷一", kStyleIdTitle);
  doc.AddText(u"\n", kStyleIdBody);
  doc.AddText(u"如是", kStyleIdBody);
  doc.AddText(u"中", kStyleIdGlyphBody);
  doc.AddText(u"注", kStyleIdBlue);
  doc.AddText(u"我聞", kStyleIdNoteContent);
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset136 Veltar\\'b8\\'c9\\'a6\\'72;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue255;"
      "\\red0\\green128\\blue0;}"
      "\\viewkind4\\uc1\\pard"
      "\\f0\\fs28\\b \\'be\\'ed\\'d2\\'bb"   // 卷一, title: bold 14 pt
      "\\fs24\\b0 \\par "                   // body
      "\\'c8\\'e7\\'ca\\'c7"                // 如是
      "\\f1 \\'a4\\'a4"                     // 中 in Big5
      "\\cf3\\f0 \\'d7\\'a2"                // 注 in blue
      "\\cf4\\fs18 \\'ce\\'d2\\'c2\\'84"    // 我聞 (聞 is in GBK) in green, note size
      "}";
  EXPECT_EQ(doc.GetRtf(), expected);
}

}  // namespace
}  // namespace corvel
