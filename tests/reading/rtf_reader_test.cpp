// The RTF reader against RTF that the RTF document really writes, plus
// hand-laid and broken input.
#include "render/rtf_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../render/picture_fixtures.h"
#include "render/rtf_document.h"
#include "render/rtf_picture.h"
#include "render/wmf_writer.h"

namespace corvel {
namespace {

using testing_pictures::Rgba;
using testing_pictures::TempFolder;

// Styles spread over the attributes the writer can switch, with one face on
// charset 136 so that its text goes through code page 950.
const std::vector<TRtfStyleDef> kStyles = {
    {.id = 0, .face = u"Noto Serif CJK SC", .charset = 134, .size = 24},
    {.id = 1, .face = u"Noto Serif CJK SC", .charset = 134, .size = 24, .superscript = true},
    {.id = 2, .face = u"標楷體", .charset = 136, .size = 32, .bold = true},
    {.id = 4, .face = u"宋体", .charset = 134, .size = 18, .italic = true},
    {.id = 6, .face = u"宋体", .charset = 134, .size = 18, .textColour = 0x008000},
    {.id = 8, .face = u"Noto Serif CJK SC", .charset = 134, .size = 24, .textColour = 0xFF0000},
    {.id = 15, .face = u"Veltar補字", .charset = 136, .size = 24},
    {.id = 20, .face = u"Bad family", .charset = 134, .family = 9, .size = 22},
};

// One building step of a test document. The text and coloured kinds use text and style, rgb counts
// only for the two coloured kinds, and a picture step ignores the other fields. The defaults let a
// case write just {kText, u"..."} for text in style 0.
struct Op {
  enum Kind { kText, kColoredText, kChar, kColoredChar, kPicture } kind;
  std::u16string text;
  int style = 0;
  uint32_t rgb = 0;
};

// The name becomes the last part of the GoogleTest name, so it must be unique in the suite and
// hold only letters, digits and underscores.
struct RoundTripCase {
  const char* name;
  std::vector<Op> ops;
};

// What one position of the document should hold.
struct Expected {
  char16_t unit;  // '\n' for a paragraph break, U+FFFC for a picture
  std::u16string face;
  unsigned charset;
  // Compared with the writer's style.size, so the 24 in kStyles means 12 points.
  int half_points;
  bool bold, italic, superscript;
  uint32_t rgb;
};

// Works out the wanted result from the document's own style, font and colour tables instead of
// repeating them here. The document must already hold its styles, because ids, font numbers and
// colour indices are looked up in it.
std::vector<Expected> expected_positions(const TRtfDocument& doc, const std::vector<Op>& ops) {
  std::vector<Expected> out;
  for (const Op& op : ops) {
    if (op.kind == Op::kPicture) {
      out.push_back({u'\uFFFC', {}, 0, 0, false, false, false, 0});
      continue;
    }
    auto it = doc.style_map().find(op.style);
    // Style ids have gaps (2, 4, 6, 8, 15), so an id is not an index and has to go through the
    // map. An id missing from the map, such as 99 in UnmappedStyleAndBadFamily, takes the first
    // style.
    const TRtfStyle& style = doc.styles()[it == doc.style_map().end() ? 0 : static_cast<size_t>(it->second)];
    // A font that was not added is written as \f-1, which means the default font 0.
    const TRtfFontEntry* font = &doc.fonts().front();
    // The font starts as the first entry and is replaced only by a matching number, so a style
    // whose font number is -1 keeps the default.
    for (const TRtfFontEntry& f : doc.fonts()) {
      if (f.number == style.font) font = &f;
    }
    const bool coloured = op.kind == Op::kColoredText || op.kind == Op::kColoredChar;
    // A coloured step overrides the text colour alone; face, size and the switches still come from
    // the style. Here textColour is an index into the colour table, while in kStyles it is the
    // colour value itself.
    const uint32_t rgb = coloured ? op.rgb : doc.colours()[static_cast<size_t>(style.textColour)].rgb;
    // One entry per UTF-16 unit, so a character beyond the basic plane takes two positions: a,
    // U+20000, b, U+2A6D6 gives six. A line feed in the text stays as '\n', which is what
    // read_positions gives for a paragraph break.
    for (char16_t u : op.text) {
      out.push_back({u, font->face, font->charset, style.size, style.bold, style.italic, style.superscript, rgb});
    }
  }
  return out;
}

// Flattens the pieces to single positions, so the comparison does not depend on how the reader
// splits or joins runs of equal format.
std::vector<Expected> read_positions(const RtfContent& content) {
  std::vector<Expected> out;
  for (const RtfPiece& p : content.pieces) {
    const RtfCharFormat& f = p.format;
    // A piece with no colour set counts as 0, black, so it compares equal to a style whose table
    // colour is black.
    const auto at = [&](char16_t u) {
      return Expected{u, f.face, f.charset, f.half_points, f.bold, f.italic, f.superscript, f.colour.value_or(0)};
    };
    if (p.kind == RtfPiece::kText) {
      for (char16_t u : p.text) out.push_back(at(u));
    } else if (p.kind == RtfPiece::kParagraph) {
      out.push_back(at(u'\n'));
    } else {
      out.push_back({u'\uFFFC', {}, 0, 0, false, false, false, 0});  // a picture's own attributes are not compared
    }
  }
  return out;
}

// Writes an opaque RGBA gradient in which red tells the column and green the row, so a flipped or
// shifted picture shows in its pixel values. The values stay distinct up to x = 6 and y = 4; at x
// = 7, 280 would wrap to 24. It returns the path of the file.
std::string png_file(const TempFolder& folder, int w, int h) {
  Rgba image{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (const uint8_t channel : {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), uint8_t{200}, uint8_t{255}})
        image.pixels.push_back(channel);
    }
  }
  return folder.Write("glyph.png", testing_pictures::EncodePng(image)).string();
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Sends the same steps to the writer and to expected_positions, reads the writer's RTF back and
// compares the two position by position.
TEST_P(RoundTrip, WriterOutput_ReadsBackSameCharactersFormatsAndPositions) {
  TempFolder folder;
  const std::string picture = png_file(folder, 3, 2);
  TRtfDocument doc;
  for (const TRtfStyleDef& def : kStyles) doc.AddStyle(def);
  for (const Op& op : GetParam().ops) {
    switch (op.kind) {
      case Op::kText:
        doc.AddText(op.text, op.style);
        break;
      case Op::kColoredText:
        doc.AddColoredText(op.text, op.style, op.rgb, 0x0000FF);
        break;
      case Op::kChar:
        // Added one unit at a time, which may lay down the RTF differently from one AddText call;
        // the expected positions are the same.
        for (char16_t u : op.text) doc.AddChar(u, op.style);
        break;
      case Op::kColoredChar:
        for (char16_t u : op.text) doc.AddColoredChar(u, op.style, op.rgb, 0x0000FF);
        break;
      case Op::kPicture:
        // The path is widened byte by byte, which gives the right name for ASCII paths. A failed
        // ASSERT leaves the test here, before a document lacking its picture is compared.
        ASSERT_TRUE(doc.AddPicture(std::u16string(picture.begin(), picture.end()), 60, 60));
        break;
    }
  }
  const std::string rtf = doc.GetRtf();
  const RtfReadResult read = read_rtf(rtf);
  ASSERT_TRUE(read.ok) << read.error << "\n" << rtf;
  const std::vector<Expected> want = expected_positions(doc, GetParam().ops);
  const std::vector<Expected> got = read_positions(read.content);
  // Must stop the test on a mismatch, because the loop below indexes got with the size of want.
  ASSERT_EQ(got.size(), want.size()) << rtf;
  // The reader's own length has to agree with the flattened count: one for each text unit,
  // paragraph break and picture.
  EXPECT_EQ(read.content.length(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const Expected &w = want[i], &g = got[i];
    // Lives for one turn of the loop, so a failed check below names its position and shows the RTF
    // that caused it.
    SCOPED_TRACE("position " + std::to_string(i) + " in " + rtf);
    EXPECT_EQ(g.unit, w.unit);
    EXPECT_TRUE(g.face == w.face);
    EXPECT_EQ(g.charset, w.charset);
    EXPECT_EQ(g.half_points, w.half_points);
    EXPECT_EQ(g.bold, w.bold);
    EXPECT_EQ(g.italic, w.italic);
    EXPECT_EQ(g.superscript, w.superscript);
    EXPECT_EQ(g.rgb, w.rgb);
  }
}

// Some cases aim at one rule. U+9FA6 lies outside code page 936 and is followed by digits, which
// must not be taken into the escape's number. Style 2 writes through Big5, which lacks characters
// such as 观. A space after a control word is its delimiter, so text that starts with a space must
// still keep its own. Empty has no steps, so only the success and the two counts are checked.
INSTANTIATE_TEST_SUITE_P(
    Writer, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Ascii", {{Op::kText, u"plain text 123"}}},
        RoundTripCase{"ChineseOn936", {{Op::kText, u"如是我聞一時佛在"}}},
        RoundTripCase{"TraditionalOn950", {{Op::kText, u"觀自在菩薩", 2}}},
        RoundTripCase{"SimplifiedOutsideBig5", {{Op::kText, u"观音说简体", 2}}},
        RoundTripCase{"BracesAndBackslash", {{Op::kText, u"A{b}\\c"}}},
        RoundTripCase{"TabAndLineFeedInRun", {{Op::kText, u"x\ty\nz"}}},
        RoundTripCase{"LoneLineFeedRuns", {{Op::kText, u"一"}, {Op::kText, u"\n"}, {Op::kText, u"\n"}, {Op::kText, u"二"}}},
        RoundTripCase{"OutsideCodePageThenDigits", {{Op::kText, u"\u9FA6" u"123\u9FA6 4"}}},
        RoundTripCase{"SupplementaryPlane", {{Op::kText, u"a\U00020000b\U0002A6D6"}}},
        RoundTripCase{"LeadingSpaceAfterControlWords", {{Op::kText, u"a"}, {Op::kText, u" b", 2}, {Op::kText, u"  c", 4}}},
        RoundTripCase{"EveryStyle",
                      {{Op::kText, u"經"},
                       {Op::kText, u"1", 1},
                       {Op::kText, u"題目", 2},
                       {Op::kText, u"註", 4},
                       {Op::kText, u"註文", 6},
                       {Op::kText, u"藍", 8},
                       {Op::kText, u"\u5803\u92b9", 15},
                       {Op::kText, u"回"}}},
        RoundTripCase{"ColouredRunsAndChars",
                      {{Op::kText, u"前"},
                       {Op::kColoredText, u"[甲>乙]", 0, 0x0000FF},
                       {Op::kColoredChar, u"如是", 2, 0xC000FF},
                       {Op::kColoredChar, u"我", 2, 0xFF0080},
                       {Op::kChar, u"聞", 2},
                       {Op::kColoredText, u"黑", 0, 0x000000}}},
        RoundTripCase{"UnmappedStyleAndBadFamily", {{Op::kText, u"甲", 99}, {Op::kText, u"乙", 20}, {Op::kText, u"丙"}}},
        RoundTripCase{"PicturesCountOnePosition",
                      {{Op::kText, u"前"}, {Op::kPicture, u""}, {Op::kPicture, u""}, {Op::kChar, u"後", 4}, {Op::kText, u"\n"}, {Op::kPicture, u""}}},
        RoundTripCase{"Empty", {}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Follows the bytes d6 d0 through four fonts. Font 0 (charset 134) gives 中 and font 1 (charset
// 136) gives U+7B22. Font 2 has charset 0 and gives 中 by the document's code page 936, and the
// undefined font 7 gives 中 through the default font.
TEST(RtfReader, HexEscapes_DecodeOnTheCodePageOfTheCurrentFontsCharset) {
  // The same two bytes are 中 in GB2312 and 笢 in Big5 ... and 中 in Big5 is a4a4.
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 A;}{\\f1\\fnil\\fcharset136 B;}"
      "{\\f2\\fnil\\fcharset0 C;}}"
      "\\f0 \\'d6\\'d0\\f1 \\'a4\\'a4\\'d6\\'d0\\f2 \\'d6\\'d0\\f7 \\'d6\\'d0}";
  const RtfReadResult read = read_rtf(rtf);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.content.plain_text() == u"中中\u7b22中中") << rtf;
  // Each font switch starts a piece, while the two characters in font 1 share one: five characters
  // in four pieces.
  ASSERT_EQ(read.content.pieces.size(), 4u);
  EXPECT_TRUE(read.content.pieces[1].format.face == u"B");
  // An unknown font number falls back to the default font.
  EXPECT_TRUE(read.content.pieces[3].format.face == u"A");
}

TEST(RtfReader, FaceNames_DecodeOnTheirOwnCharset) {
  TRtfDocument doc;
  doc.AddStyle({.id = 0, .face = u"細明體", .charset = 136});
  doc.AddStyle({.id = 1, .face = u"黑体", .charset = 134});
  const RtfReadResult read = read_rtf(doc.GetRtf());
  ASSERT_TRUE(read.ok) << read.error;
  // Two styles were added but three fonts come back, because the document's own default font
  // stands first and the added faces follow from index 1.
  ASSERT_EQ(read.content.fonts.size(), 3u);
  EXPECT_TRUE(read.content.fonts[0].face == u"宋体");
  EXPECT_TRUE(read.content.fonts[1].face == u"細明體");
  EXPECT_EQ(read.content.fonts[1].charset, 136u);
  EXPECT_TRUE(read.content.fonts[2].face == u"黑体");
}

// Has no name field, and the suite below passes no name function, so GoogleTest numbers these
// tests by their order.
struct UnicodeCase {
  const char* rtf;
  std::u16string text;
};

class UnicodeEscapes : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(UnicodeEscapes, SkipTheFallbackAfterEachUnit) {
  const RtfReadResult read = read_rtf(GetParam().rtf);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.content.plain_text() == GetParam().text) << GetParam().rtf;
}

INSTANTIATE_TEST_SUITE_P(
    RtfReader, UnicodeEscapes,
    ::testing::Values(UnicodeCase{"{\\rtf1\\uc1 \\u40870\\'3f}", u"\u9FA6"},
                      UnicodeCase{"{\\rtf1\\uc1 \\u40870?x}", u"\u9FA6x"},
                      UnicodeCase{"{\\rtf1\\uc1 \\u-24666\\'3fx}", u"\u9FA6x"},  // the signed form
                      UnicodeCase{"{\\rtf1\\uc1 \\u55360\\'3f\\u56320\\'3f}", u"\U00020000"},
                      UnicodeCase{"{\\rtf1\\uc2 \\u20013\\'d6\\'d0z}", u"中z"},
                      UnicodeCase{"{\\rtf1\\uc0 \\u20013\\'d6\\'d0}", u"中中"},
                      UnicodeCase{"{\\rtf1\\uc1 \\u20013\\par x}", u"中x"},         // a control word is skipped too
                      UnicodeCase{"{\\rtf1\\uc3 {\\u20013}x}", u"中x"},             // a group ends the skip
                      UnicodeCase{"{\\rtf1 \\u99999999 ?x}", u"\uFFFDx"},
                      UnicodeCase{"{\\rtf1 \\u65 12}", u"A2"}));  // \uc1 is the default

// Builds a document of one character, a w x h picture and one character, so the picture is at
// position 1 with text on both sides.
std::string png_rtf(const TempFolder& folder, int w, int h, int scale) {
  TRtfDocument doc;
  doc.AddStyle(kStyles[0]);
  doc.AddText(u"前", 0);
  const std::string path = png_file(folder, w, h);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
  // function that returns a string.
  EXPECT_TRUE(doc.AddPicture(std::u16string(path.begin(), path.end()), scale, scale));
  doc.AddText(u"後", 0);
  return doc.GetRtf();
}

TEST(RtfReader, Picture_IsOnePositionWithItsBitmapAndGoalSize) {
  TempFolder folder;
  const RtfReadResult read = read_rtf(png_rtf(folder, 5, 3, 60));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.content.plain_text() == u"前\uFFFC後");
  ASSERT_EQ(read.content.pictures.size(), 1u);
  const RtfPicture& p = read.content.pictures[0];
  // 5 x 3 pixels at 96 dpi are 132 x 79 hundredths of a millimetre, written as twips.
  EXPECT_EQ(p.goal_width, 132);
  // 3 pixels are 3 * 2540 / 96 = 79.4 hundredths of a millimetre, held as 79.
  EXPECT_EQ(p.goal_height, 79);
  // The scale is kept apart from the goal size and applied only when a display size is asked for.
  EXPECT_EQ(p.scaleX, 60);
  ASSERT_TRUE(p.bitmap.has_value());
  EXPECT_EQ(p.bitmap->width, 5);
  EXPECT_EQ(p.bitmap->height, 3);
  // Top-down RGB: pixel (x, y) was (40x, 60y, 200).
  const auto px = [&](int x, int y) {
    // Rows are 5 pixels of 3 bytes with no padding between them. Pixel (4, 2) starts at (2 * 5 +
    // 4) * 3 = 42, the last three of 45 bytes.
    const size_t at = (static_cast<size_t>(y) * 5 + static_cast<size_t>(x)) * 3;
    return std::vector<int>{p.bitmap->rgb[at], p.bitmap->rgb[at + 1], p.bitmap->rgb[at + 2]};
  };
  EXPECT_EQ(px(0, 0), (std::vector<int>{0, 0, 200}));
  // The corner opposite (0, 0): red 40 * 4 = 160 and green 60 * 2 = 120. Swapped channels or a
  // flipped picture would fail at one of the two corners.
  EXPECT_EQ(px(4, 2), (std::vector<int>{160, 120, 200}));
  // 132 twips at 60 % and 96 dpi: 132 * 0.6 / 15 = 5.28 pixels.
  EXPECT_EQ(p.display_width(96), 5);
  // 79 * 0.6 / 15 = 3.16 pixels.
  EXPECT_EQ(p.display_height(96), 3);
  // 132 * 0.6 * 192 / 1440 = 10.56 becomes 11, so the size is rounded to the nearest pixel, not
  // cut off.
  EXPECT_EQ(p.display_width(192), 11);
}

// ---- hostile input ----

struct HostileCase {
  const char* name;
  // A std::string and not a char pointer, so that NulBytes can carry a zero byte in the middle; it
  // passes its length of 11 explicitly.
  std::string rtf;
  bool ok;
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// The limits are checked on whatever content comes back, after a failure as well as after a
// success. A failed read must also give a message.
TEST_P(Hostile, FailsCleanlyOrReadsWithinLimits) {
  const RtfReadResult read = read_rtf(GetParam().rtf);
  EXPECT_EQ(read.ok, GetParam().ok) << read.error;
  if (!read.ok) {
    EXPECT_FALSE(read.error.empty());
  }
  for (const RtfPiece& p : read.content.pieces) {
    EXPECT_GE(p.format.half_points, RtfReaderLimits::kMinHalfPoints);
    EXPECT_LE(p.format.half_points, RtfReaderLimits::kMaxHalfPoints);
  }
  for (const RtfPicture& p : read.content.pictures) {
    // PictureHugeGoal asks for 2000000000 twips, over 133 million pixels at 96 dpi even before its
    // scale, so the display size has to be capped.
    EXPECT_LE(p.display_width(96), 16384);
    EXPECT_LE(p.display_height(96), 16384);
  }
}

// DeepButClosed is balanced, with 5001 groups opened and closed, and must still fail, so nesting
// depth itself is limited. A ten-digit font size is accepted and clamped, but a twelve-digit
// parameter is an error. In BinInPicture the four raw bytes after \bin4 include a closing brace,
// which must count as data; otherwise the groups would end too early. Damage inside a picture does
// not fail the document.
INSTANTIATE_TEST_SUITE_P(
    RtfReader, Hostile,
    ::testing::Values(HostileCase{"Empty", "", false},
                      HostileCase{"NotRtf", "hello", false},
                      HostileCase{"Unclosed", "{\\rtf1 abc", false},
                      HostileCase{"UnclosedInner", "{\\rtf1 {\\b abc}{", false},
                      HostileCase{"ExtraClosing", "{\\rtf1 abc}}}}", true},
                      HostileCase{"EndlessGroups", "{\\rtf1 " + std::string(100000, '{'), false},
                      HostileCase{"DeepButClosed", "{\\rtf1 " + std::string(5000, '{') + std::string(5001, '}'), false},
                      HostileCase{"EndlessStarGroups", "{\\rtf1 " + std::string(3000, '{') + "\\*", false},
                      HostileCase{"HugeFontSize", "{\\rtf1\\fs2000000000 x}", true},
                      HostileCase{"NegativeFontSize", "{\\rtf1\\fs-50 x}", true},
                      HostileCase{"ParameterTooLong", "{\\rtf1\\fs123456789012 x}", false},
                      HostileCase{"WordTooLong", "{\\rtf1\\" + std::string(100, 'a') + " x}", false},
                      HostileCase{"BareMinus", "{\\rtf1\\fs- x}", false},
                      HostileCase{"TruncatedHex", "{\\rtf1 \\'4", false},
                      HostileCase{"BadHex", "{\\rtf1 \\'zz}", false},
                      HostileCase{"BackslashAtEnd", "{\\rtf1 \\", false},
                      HostileCase{"BinPastEnd", "{\\rtf1\\bin999 ab}", false},
                      HostileCase{"BinInPicture", "{\\rtf1{\\pict\\wmetafile8\\bin4 \x01\x02}\x03\x04}}", true},
                      HostileCase{"ColourIndexOutOfRange", "{\\rtf1{\\colortbl ;\\red1;}\\cf99999 x}", true},
                      HostileCase{"FontNumberHuge", "{\\rtf1\\f2147483647 x\\f-2147483648 y}", true},
                      HostileCase{"HugeUnicodeSkip", "{\\rtf1\\uc2000000 \\u65 bcd}", true},
                      HostileCase{"PictureNotHex", "{\\rtf1{\\pict\\wmetafile8 0102zz}}", true},
                      HostileCase{"PictureHugeGoal", "{\\rtf1{\\pict\\wmetafile8\\picwgoal2000000000\\pichgoal2000000000"
                                                     "\\picscalex2000000000\\picscaley-5 00}}",
                                  true},
                      HostileCase{"PictureInFontTable", "{\\rtf1{\\fonttbl{\\pict 00}{\\f0 A;}}x}", true},
                      HostileCase{"FontTableWithoutEntries", "{\\rtf1{\\fonttbl}x}", true},
                      HostileCase{"NulBytes", std::string("{\\rtf1 a\0b}", 11), true}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Covers both ends of the range: 2000000000 comes down to the maximum and 0 comes up to the
// minimum. The sizes still differ after clamping, so x and y remain separate pieces.
TEST(RtfReader, HugeFontSize_IsClamped) {
  const RtfReadResult read = read_rtf("{\\rtf1\\fs2000000000 x\\fs0 y}");
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.content.pieces.size(), 2u);
  EXPECT_EQ(read.content.pieces[0].format.half_points, RtfReaderLimits::kMaxHalfPoints);
  EXPECT_EQ(read.content.pieces[1].format.half_points, RtfReaderLimits::kMinHalfPoints);
}

// The zz breaks the hex data, yet the b after the picture must still be read and the goal size
// must survive without a bitmap.
TEST(RtfReader, UndecodablePicture_StillTakesOnePosition) {
  const RtfReadResult read = read_rtf("{\\rtf1 a{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0102zz03}b}");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.content.plain_text() == u"a\uFFFCb");
  ASSERT_EQ(read.content.pictures.size(), 1u);
  EXPECT_FALSE(read.content.pictures[0].bitmap.has_value());
  // 1440 twips are one inch, so 96 pixels at 96 dpi, and 720 twips give 48. No scale is given in
  // the RTF, which counts as 100 %.
  EXPECT_EQ(read.content.pictures[0].display_width(96), 96);
  EXPECT_EQ(read.content.pictures[0].display_height(96), 48);
}

// Every prefix of a real document, and random damage to it, either reads
// or fails with a message: nothing crashes, hangs or reads out of bounds.
TEST(RtfReader, TruncatedAndDamagedWriterOutput_FailCleanly) {
  TempFolder folder;
  // A 2 x 2 picture keeps the RTF short, which matters because the loop below reads every prefix
  // of it and the rounds after that read it 3000 times.
  const std::string rtf = png_rtf(folder, 2, 2, 60);
  // Stops one byte short of the whole document. Each prefix must fail because the outer group is
  // still open, which relies on the writer ending its output with the closing brace.
  for (size_t n = 0; n < rtf.size(); ++n) {
    const RtfReadResult read = read_rtf(rtf.substr(0, n));
    EXPECT_FALSE(read.ok) << n;
    EXPECT_FALSE(read.error.empty());
  }
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
  // back on the next run.
  std::mt19937 random(20261231);
  // Mostly characters that have a meaning in RTF, so the damage tends to hit groups, escapes,
  // numbers and hex data. The last two bytes are above ASCII.
  const std::string bytes = "{}\\'0123456789abcdef-; \x80\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = rtf;
    // Positions may repeat and a drawn byte may equal the old one, so a round changes at most four
    // bytes. The right side of the assignment is evaluated first, so the byte is drawn before its
    // position.
    for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = bytes[random() % bytes.size()];
    const RtfReadResult read = read_rtf(damaged);
    // Damage in plain text can still leave a readable document, so success is allowed and only a
    // failure has something to check.
    if (!read.ok) {
    EXPECT_FALSE(read.error.empty());
  }
  }
}

// ---- metafiles ----

std::string writer_metafile(int w, int h) {
  // Builds a small bitmap whose colours encode the stored coordinates and returns it as the
  // metafile the writer makes of it. Both optional results are used without a check, so it suits
  // only small sizes that the writer accepts.
  Dib24 dib;
  dib.width = w;
  dib.height = h;
  dib.stride = *dib24_stride(w);
  // Filled with zeros so that the padding at the end of a row has a known value too.
  dib.bits.assign(dib.stride * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Here y counts stored rows, and stored row 0 is the bottom of the picture. Pixels are three
      // bytes in the order blue, green, red.
      uint8_t* p = &dib.bits[static_cast<size_t>(y) * dib.stride + static_cast<size_t>(x) * 3];
      p[0] = static_cast<uint8_t>(x);       // blue
      p[1] = static_cast<uint8_t>(y);       // green
      p[2] = static_cast<uint8_t>(x + y);   // red
    }
  }
  return *write_dib_metafile(dib, w * 2, h * 2, 3780);
}

// Checks two opposite corners, which together show that the rows were turned over and that blue
// and red changed places.
TEST(DibMetafile, WriterMetafile_GivesItsBitmapTopDown) {
  const std::optional<RtfBitmap> b = decode_dib_metafile(writer_metafile(4, 3));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->width, 4);
  EXPECT_EQ(b->height, 3);
  // Stored row 0 is the bottom row, so the shown top row holds y = 2.
  EXPECT_EQ(b->rgb[0], 2);  // red = x + y
  EXPECT_EQ(b->rgb[1], 2);  // green = y
  EXPECT_EQ(b->rgb[2], 0);  // blue = x
  // The bottom right pixel, (2 * 4 + 3) * 3 = 33 in 36 bytes. It comes from stored row 0 and
  // column 3, so green is 0 and blue is 3.
  const size_t last = (2 * 4 + 3) * 3;
  EXPECT_EQ(b->rgb[last + 1], 0);
  EXPECT_EQ(b->rgb[last + 2], 3);
}

// The damage is a plain function pointer, so the lambdas in the table must not capture anything.
// It changes the metafile in place.
struct BadMetafileCase {
  const char* name;
  void (*damage)(std::string&);
};

class BadMetafile : public ::testing::TestWithParam<BadMetafileCase> {};

// Offsets in the writer's metafile: header 18, two 10-byte records, then
// StretchDIBits at 38 (its parameters at 44, the bitmap header at 66).
TEST_P(BadMetafile, DecodesToNothing) {
  // The same 4 x 3 metafile that decodes in the test above, made fresh for each case, so an empty
  // result comes from the damage alone.
  std::string wmf = writer_metafile(4, 3);
  GetParam().damage(wmf);
  EXPECT_FALSE(decode_dib_metafile(wmf).has_value());
}

// Record and file sizes are counted in 16-bit words. NoEof removes the last record, 3 words or 6
// bytes. BitmapTallerThanItsBytes claims 300 rows of 12 bytes where 36 bytes exist. The height
// 0x80000000 is the smallest 32-bit integer, whose negation does not fit. SourceOutsideBitmap asks
// for a source 9 pixels wide from a bitmap of 4. HeaderSizeWrong puts 7 where the 18-byte header
// needs 9 words.
INSTANTIATE_TEST_SUITE_P(
    DibMetafile, BadMetafile,
    ::testing::Values(
        BadMetafileCase{"Empty", [](std::string& b) { b.clear(); }},
        BadMetafileCase{"Truncated", [](std::string& b) { b.resize(b.size() - 10); }},
        BadMetafileCase{"NoEof", [](std::string& b) { b.resize(b.size() - 6); }},
        BadMetafileCase{"DeclaredSizeTooBig", [](std::string& b) { testing_pictures::Put32(b, 6, 0xFFFFFFFF); }},
        BadMetafileCase{"RecordSizeZero", [](std::string& b) { testing_pictures::Put32(b, 18, 0); }},
        BadMetafileCase{"RecordSizeHuge", [](std::string& b) { testing_pictures::Put32(b, 38, 0x7FFFFFFF); }},
        BadMetafileCase{"BitmapWidthHuge", [](std::string& b) { testing_pictures::Put32(b, 66 + 4, 0x7FFFFFFF); }},
        BadMetafileCase{"BitmapHeightMinimal", [](std::string& b) { testing_pictures::Put32(b, 66 + 8, 0x80000000); }},
        BadMetafileCase{"BitmapTallerThanItsBytes", [](std::string& b) { testing_pictures::Put32(b, 66 + 8, 300); }},
        BadMetafileCase{"EightBitBitmap", [](std::string& b) { testing_pictures::Put16(b, 66 + 14, 8); }},
        BadMetafileCase{"Compressed", [](std::string& b) { testing_pictures::Put32(b, 66 + 16, 1); }},
        BadMetafileCase{"ColourTableHuge", [](std::string& b) { testing_pictures::Put32(b, 66 + 32, 0x40000000); }},
        BadMetafileCase{"SourceOutsideBitmap", [](std::string& b) { testing_pictures::Put16(b, 44 + 8, 9); }},
        BadMetafileCase{"NoBitmapRecord", [](std::string& b) { testing_pictures::Put16(b, 38 + 4, 0x0626); }},
        BadMetafileCase{"TwoBitmapRecords",
                        [](std::string& b) {
                          // The record's size is in words, so its bytes are twice that number.
                          const uint32_t words = testing_pictures::Le32(b, 38);
                          const std::string record = b.substr(38, words * 2);
                          // Puts the copy in front of the original, so two complete bitmap records
                          // follow each other.
                          b.insert(38, record);
                          // The declared file size grows by the same number of words. Without this
                          // the metafile could be refused for its size and not for its second
                          // bitmap.
                          testing_pictures::Put32(b, 6, testing_pictures::Le32(b, 6) + words);
                        }},
        BadMetafileCase{"HeaderSizeWrong", [](std::string& b) { testing_pictures::Put16(b, 2, 7); }}),
    [](const ::testing::TestParamInfo<BadMetafileCase>& info) { return std::string(info.param.name); });

// The placeable header comes before the ordinary one and moves every later offset, so the decoder
// has to step over it before reading records. A width of 2 also gives rows with padding: 6 bytes
// of pixels in 8.
TEST(DibMetafile, PlaceableHeader_IsSkipped) {
  const std::string wmf = testing_pictures::PlaceableHeader(0, 0, 100, 100, 1440) + writer_metafile(2, 2);
  const std::optional<RtfBitmap> b = decode_dib_metafile(wmf);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->width, 2);
}

}  // namespace
}  // namespace corvel
