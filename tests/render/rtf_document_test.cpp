/*
 * Checks how a document builder turns styles, text and coloured text into one RTF string. Styles
 * fill the font and colour tables and map an id to a style index; runs then refer to those
 * indexes. Single characters gather in a pending run, which is flushed into the object list by a
 * change of attributes, by other content or by GetRtf. GetRtf writes the header, the tables and
 * the runs, giving control words only for attributes that differ from the run before.
 */
#include "render/rtf_document.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// The fixed opening of every document and the font-table entry reset() leaves.
const std::string kHead = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052";
const std::string kSongFont = "{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}";
// The first two colours a default style adds, indexes 0 and 1. The colour table opens with an
// empty entry, so RTF numbers are one higher: black is \cf1.
const std::string kBlackWhite = "\\red0\\green0\\blue0;\\red255\\green255\\blue255;";
const std::string kBody = "\\viewkind4\\uc1\\pard";

TRtfStyleDef Style(int id, std::u16string face = u"宋体", unsigned charset = 134, int size = 24) {
  TRtfStyleDef d;
  d.id = id;
  d.face = std::move(face);
  d.charset = charset;
  d.size = size;
  return d;
}

// The part of the document after "\viewkind4\uc1\pard" without the final "}".
std::string Runs(TRtfDocument& doc) {
  const std::string rtf = doc.GetRtf();
  const size_t at = rtf.find(kBody);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
  return rtf.substr(at + kBody.size(), rtf.size() - at - kBody.size() - 1);
}

// The cast is unchecked, so the object at i must be a text run; at() throws when i is out of
// range.
const TFormattedText& RunAt(const TRtfDocument& doc, size_t i) {
  return static_cast<const TFormattedText&>(*doc.objects().at(i));
}

TEST(RtfDocumentTest, EmptyDocument_HeaderTablesAndNothingElse) {
  TRtfDocument doc;
  EXPECT_EQ(doc.GetRtf(), kHead + "{\\fonttbl" + kSongFont + "}{\\colortbl ;}" + kBody + "}");
}

TEST(RtfDocumentTest, Reset_EmptiesTablesButKeepsObjects) {
  TRtfDocument doc;
  doc.AddStyle(Style(0, u"黑体"));
  doc.AddText(u"a", 0);
  doc.reset();
  EXPECT_TRUE(doc.colours().empty());
  EXPECT_TRUE(doc.styles().empty());
  EXPECT_TRUE(doc.style_map().empty());
  ASSERT_EQ(doc.fonts().size(), 1u);
  EXPECT_EQ(doc.fonts()[0].face, u"宋体");
  EXPECT_EQ(doc.objects().size(), 1u);
  // The old run now has no style to refer to: it is written in the first
  // font at the default size rather than read out of range.
  EXPECT_EQ(Runs(doc), "\\f0\\fs20 a");
}

TEST(RtfDocumentTest, GoldenDocument_StylesColoursAndCodePages) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  TRtfStyleDef blue = Style(8);
  blue.textColour = 0xFF0000;
  doc.AddStyle(blue);
  doc.AddStyle(Style(15, u"Veltar補字", 136));

  doc.AddText(u"中文", 0);
  doc.AddText(u"A{b}", 0);  // same attributes: no control words, no space
  doc.AddText(u"蓝", 8);
  doc.AddText(u"中", 15);   // Big5 bytes, back to black
  doc.AddText(u"\n", 0);
  doc.AddText(u"x\ty\nz", 0);

  // The first run is black and gets no colour word. The second has the same attributes, so its
  // text follows directly, with braces as hex. Style 8 has blue in the high byte, 0xFF0000, which
  // is index 2 and so \cf3. Style 15 returns to \cf1 and switches to \f1, where the text is
  // encoded in Big5. A line feed inside longer text becomes \par plus the byte, while a run of
  // just one line feed drops the byte.
  const std::string expected =
      kHead + "{\\fonttbl" + kSongFont + "{\\f1\\fnil\\fcharset136 Veltar\\'b8\\'c9\\'a6\\'72;}}" +
      "{\\colortbl ;" + kBlackWhite + "\\red0\\green0\\blue255;}" + kBody +
      "\\f0\\fs24 \\'d6\\'d0\\'ce\\'c4"
      "A\\'7bb\\'7d"
      "\\cf3 \\'c0\\'b6"
      "\\cf1\\f1 \\'a4\\'a4"
      "\\f0 \\par "
      "x\\tab y\\par \nz"
      "}";
  EXPECT_EQ(doc.GetRtf(), expected);
  EXPECT_EQ(doc.GetRtf(), expected) << "writing leaves the document unchanged";
}

TEST(RtfDocumentTest, Attributes_SwitchOnAndOffInFixedOrder) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  TRtfStyleDef all = Style(1, u"宋体", 134, 30);
  all.bold = all.italic = all.superscript = true;
  all.textColour = 0x0000FF;
  doc.AddStyle(all);
  doc.AddText(u"a", 1);
  doc.AddText(u"b", 0);
  // Colours: black 0, white 1, red 2 (RTF colour 3).
  EXPECT_EQ(Runs(doc), "\\cf3\\f0\\fs30\\b\\i\\super a\\cf1\\fs24\\b0\\i0\\nosupersub b");
}

// Writing starts out in black, so only a return from another colour needs \cf1.
TEST(RtfDocumentTest, BlackFirstRun_GetsNoColourWord) {
  TRtfDocument doc;
  TRtfStyleDef s = Style(0);
  s.textColour = 0x000000;
  doc.AddStyle(s);
  doc.AddText(u"a", 0);
  EXPECT_EQ(Runs(doc), "\\f0\\fs24 a");
}

// The run keeps index -1 and the fallback is applied on writing. The first style is \f1 because
// reset() already holds \f0, and its charset also decides the encoding of the text.
TEST(RtfDocumentTest, UnknownStyleId_WrittenInFirstStyle) {
  TRtfDocument doc;
  doc.AddStyle(Style(15, u"Veltar補字", 136, 28));
  doc.AddStyle(Style(0));
  doc.AddText(u"中", 9);  // not mapped: index -1, first style (charset 136)
  EXPECT_EQ(RunAt(doc, 0).style, -1);
  EXPECT_EQ(Runs(doc), "\\f1\\fs28 \\'a4\\'a4");
}

TEST(RtfDocumentTest, NoStyles_RunWrittenInDefaultFont) {
  TRtfDocument doc;
  doc.AddText(u"中", 0);
  EXPECT_EQ(Runs(doc), "\\f0\\fs20 \\'d6\\'d0");
}

TEST(RtfDocumentTest, LineFeedRun_IsParWithoutTheByte) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddText(u"\n", 0);
  EXPECT_EQ(RunAt(doc, 0).rtf, "\\par ");
  doc.AddChar(u'\n', 0);
  doc.flush();
  EXPECT_EQ(RunAt(doc, 1).rtf, "\\par ");
  doc.AddText(u"\n\n", 0);
  EXPECT_EQ(RunAt(doc, 2).rtf, "\\par \n\\par \n");
}

// The second style is still appended, but the id goes on pointing to index 0, so size 40 is not
// used.
TEST(RtfDocumentTest, AddStyle_DuplicateIdKeepsFirstStyle) {
  TRtfDocument doc;
  doc.AddStyle(Style(0, u"宋体", 134, 24));
  doc.AddStyle(Style(0, u"宋体", 134, 40));
  EXPECT_EQ(doc.styles().size(), 2u);
  EXPECT_EQ(doc.style_map().at(0), 0);
  doc.AddText(u"a", 0);
  EXPECT_EQ(Runs(doc), "\\f0\\fs24 a");
}

TEST(RtfDocumentTest, FontTable_OneEntryPerFaceFamilyAndCharset) {
  TRtfDocument doc;
  doc.AddStyle(Style(0, u"宋体", 134));   // the entry reset() made
  doc.AddStyle(Style(1, u"宋体", 136));   // other charset: face escaped on 950
  doc.AddStyle(Style(2, u"SimSun", 134));
  doc.AddStyle(Style(3, u"simsun", 134));  // case matters
  TRtfStyleDef swiss = Style(4, u"SimSun", 134);
  swiss.family = 2;
  doc.AddStyle(swiss);
  doc.AddStyle(Style(5, u"SimSun", 134));
  ASSERT_EQ(doc.fonts().size(), 5u);
  std::vector<int> fonts;
  for (const TRtfStyle& s : doc.styles()) fonts.push_back(s.font);
  // Style 0 reuses the entry from reset() and style 5 that of style 2; the others differ in face,
  // family or charset.
  EXPECT_EQ(fonts, (std::vector<int>{0, 1, 2, 3, 4, 2}));
  const std::string rtf = doc.GetRtf();
  EXPECT_NE(rtf.find("{\\fonttbl" + kSongFont + "{\\f1\\fnil\\fcharset136 \\'a7\\'ba\\'ca\\'5e;}"
                     "{\\f2\\fnil\\fcharset134 SimSun;}{\\f3\\fnil\\fcharset134 simsun;}"
                     "{\\f4\\fswiss\\fcharset134 SimSun;}}"),
            std::string::npos)
      << rtf;
}

TEST(RtfDocumentTest, FamilyOutOfRange_AddsNoFontAndWritesMinusOne) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  TRtfStyleDef bad = Style(1, u"Bad");
  bad.family = 8;
  doc.AddStyle(bad);
  EXPECT_EQ(doc.fonts().size(), 1u);
  EXPECT_EQ(doc.styles()[1].font, -1);
  doc.AddText(u"a", 0);
  doc.AddText(u"b", 1);
  EXPECT_EQ(Runs(doc), "\\f0\\fs24 a\\f-1 b");
}

TEST(RtfDocumentTest, FamilyNames_WrittenInFull) {
  TRtfDocument doc;
  const char* names[] = {"nil", "roman", "swiss", "modern", "script", "decor", "tech", "bidi"};
  // Face and charset are the same throughout, so the family alone must separate the entries. They
  // start at index 1, after the entry from reset().
  for (int f = 0; f < 8; ++f) {
    TRtfStyleDef d = Style(f, u"F");
    d.family = f;
    doc.AddStyle(d);
  }
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(doc.fonts()[static_cast<size_t>(f) + 1].rtf,
              "{\\f" + std::to_string(f + 1) + "\\f" + names[f] + "\\fcharset134 F;}");
  }
}

TEST(RtfDocumentTest, ColouredText_AddsColoursAndOverridesStyle) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddColoredText(u"", 0, 0x123456, 0x654321);  // empty: nothing, not even colours
  EXPECT_EQ(doc.colours().size(), 2u);
  doc.AddColoredText(u"h", 0, 0xC000FF, 0x0000FF);
  doc.AddText(u"i", 0);
  ASSERT_EQ(doc.colours().size(), 4u);
  // The low byte is red: 0xC000FF splits into red 0xFF = 255, green 0 and blue 0xC0 = 192.
  EXPECT_EQ(doc.colours()[2].rtf, "\\red255\\green0\\blue192;");
  EXPECT_EQ(doc.colours()[3].rtf, "\\red255\\green0\\blue0;");
  EXPECT_EQ(RunAt(doc, 0).textColour, 2);
  EXPECT_EQ(RunAt(doc, 0).backColour, 3);
  // Back colours are in the table but never referred to.
  EXPECT_EQ(Runs(doc), "\\cf3\\f0\\fs24 h\\cf1 i");
}

TEST(RtfDocumentTest, AddChar_CollectsOneStyleIntoOneRun) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddStyle(Style(2, u"宋体", 134, 32));
  doc.AddChar(u'a', 0);
  doc.AddChar(u'b', 0);
  doc.AddChar(u'c', 0);
  doc.AddText(u"text", 0);
  doc.AddChar(u'd', 0);
  doc.AddChar(u'e', 2);
  doc.AddChar(u'\xD840', 2);
  doc.AddChar(u'\xDC00', 2);  // the pair stays together in one run
  // Text "e" and the surrogate pair are still pending here, so only three runs are in the list.
  // Runs() calls GetRtf, which flushes them and makes the count four.
  ASSERT_EQ(doc.objects().size(), 3u);
  EXPECT_EQ(RunAt(doc, 0).text, u"abc");
  EXPECT_EQ(RunAt(doc, 1).text, u"text");
  EXPECT_EQ(RunAt(doc, 2).text, u"d");
  EXPECT_EQ(Runs(doc), "\\f0\\fs24 abctextd\\fs32 e\\u55360\\'3f\\u56320\\'3f");
  EXPECT_EQ(doc.objects().size(), 4u);
}

TEST(RtfDocumentTest, ColouredChars_JoinOnlyTheSameStyleAndColours) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddChar(u'a', 0);
  doc.AddColoredChar(u'b', 0, 0xC000FF, 0x0000FF);  // has colours: new run
  doc.AddColoredChar(u'c', 0, 0xC000FF, 0x0000FF);  // joins
  doc.AddColoredChar(u'd', 0, 0xFF0080, 0x0000FF);  // other text colour
  doc.AddColoredChar(u'e', 0, 0xFF0080, 0x000000);  // other back colour
  doc.AddColoredChar(u'f', 4, 0xFF0080, 0x000000);  // other style
  doc.AddChar(u'g', 4);                             // plain after coloured
  doc.flush();
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < doc.objects().size(); ++i) texts.push_back(RunAt(doc, i).text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"bc", u"d", u"e", u"f", u"g"}));
  EXPECT_EQ(RunAt(doc, 1).textColour, 2);
  EXPECT_EQ(RunAt(doc, 1).backColour, 3);
  // -1 means the run has no colour of its own; a plain run is written in its style's colour.
  EXPECT_EQ(RunAt(doc, 5).textColour, -1);
}

TEST(RtfDocumentTest, GetRtf_FlushesThePendingRun) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddColoredChar(u'x', 0, 0xFF0000, 0xFFFFFF);
  EXPECT_EQ(Runs(doc), "\\cf3\\f0\\fs24 x");
  EXPECT_EQ(doc.objects().size(), 1u);
}

// The flush comes before the file is read. The failed picture adds no object, yet it still
// separates the characters: "a" and "b" become two runs, where otherwise they would join into one.
TEST(RtfDocumentTest, PictureFailure_StillFlushesPendingRunFirst) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddChar(u'a', 0);
  EXPECT_FALSE(doc.AddPicture(u"/nonexistent/folder/x.gif", 60, 60));
  doc.AddChar(u'b', 0);
  doc.flush();
  ASSERT_EQ(doc.objects().size(), 2u);
  EXPECT_EQ(RunAt(doc, 0).text, u"a");
  EXPECT_EQ(RunAt(doc, 1).text, u"b");
}

// The counterpart of reset(), which empties the tables and keeps the objects.
TEST(RtfDocumentTest, ClearObjects_EmptiesListKeepsTables) {
  TRtfDocument doc;
  doc.AddStyle(Style(0));
  doc.AddText(u"a", 0);
  doc.ClearObjects();
  EXPECT_TRUE(doc.objects().empty());
  EXPECT_EQ(doc.styles().size(), 1u);
  EXPECT_EQ(Runs(doc), "");
}

}  // namespace
}  // namespace corvel
