/*
 * Checks how a font chooses its face, turns point size and style into a device font record and a
 * rich-edit character format, and is stored in an archive. Many tests set the public fields and
 * then call ChooseDefaultFace or apply, which rebuild the derived records. A fake window supplies
 * the installed faces and the resolution, so the machine's own fonts do not matter.
 */
#include "render/fonts.h"
#include "text/archive.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>

namespace corvel {
namespace {

// A charset without an entry in faces enumerates as an empty list. A test may change dc before the
// font reads the resolution.
class FakeWindow final : public TFontReferenceWindow {
 public:
  std::map<uint8_t, std::vector<TEnumeratedFace>> faces;
  TDeviceContext dc{false, 96};
  mutable std::vector<uint8_t> asked;

  std::vector<TEnumeratedFace> enumerate_faces(uint8_t charset) const override {
    asked.push_back(charset);
    auto it = faces.find(charset);
    return it == faces.end() ? std::vector<TEnumeratedFace>{} : it->second;
  }
  TDeviceContext device_context() const override { return dc; }
};

TEST(FontTest, NewFont_HasInitialValuesAndNoDeviceFont) {
  TFontAndColor f;
  EXPECT_EQ(f.charset, 1);
  EXPECT_EQ(f.face, u"System");
  EXPECT_EQ(f.size, 12);
  EXPECT_EQ(f.style, 0);
  EXPECT_EQ(f.textColour, 0x000000u);
  EXPECT_EQ(f.backColour, 0xFFFFFFu);
  EXPECT_FALSE(f.has_device_font());
  EXPECT_EQ(f.logical_font(), TLogicalFont{});
}

// gb and big5 are what the window lists for charsets 134 and 136; an empty expected means the font
// keeps its face.
struct DefaultFaceCase {
  const char* name;
  std::optional<unsigned> codepage;
  bool with_window;
  std::vector<TEnumeratedFace> gb, big5;
  std::optional<TFaceChoice> expected;
};

class DefaultFaceTest : public testing::TestWithParam<DefaultFaceCase> {};

TEST_P(DefaultFaceTest, ChoosesFace) {
  const DefaultFaceCase& c = GetParam();
  FakeWindow window;
  window.faces[134] = c.gb;
  window.faces[136] = c.big5;
  EXPECT_EQ(choose_default_face_for(c.codepage, c.with_window ? &window : nullptr), c.expected);
}

// Pages 936 and 950 have fixed answers, whatever the window lists. Page 437 needs a window: the GB
// list is searched for a preferred name, then for its first usable face, and the Big5 list comes
// last. In SkipsSymbolFacesAndRepeats the Noto face is first listed with charset 2, which also
// rules out its later entry with 134, so WenQuanYi is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultFaceTest,
    testing::Values(
        DefaultFaceCase{"Cp936", 936, false, {}, {}, TFaceChoice{u"宋体", 134}},
        DefaultFaceCase{"Cp950", 950, false, {}, {}, TFaceChoice{u"細明體", 136}},
        DefaultFaceCase{"Cp936IgnoresWindow", 936, true, {{u"黑体", 134}}, {}, TFaceChoice{u"宋体", 134}},
        DefaultFaceCase{"UnknownCodePage_Keeps", std::nullopt, true, {{u"黑体", 134}}, {}, std::nullopt},
        DefaultFaceCase{"OtherCodePageWithoutWindow_Keeps", 437, false, {{u"黑体", 134}}, {}, std::nullopt},
        DefaultFaceCase{"PrefersSongByName", 437, true,
                        {{u"NSimSun", 134}, {u"SimSun", 134}, {u"宋体", 134}}, {}, TFaceChoice{u"宋体", 134}},
        DefaultFaceCase{"SimSunIgnoringCase_KeepsEnumeratedSpelling", 437, true,
                        {{u"Noto Sans CJK SC", 134}, {u"SIMSUN", 134}}, {}, TFaceChoice{u"SIMSUN", 134}},
        DefaultFaceCase{"NoPreferredFace_TakesFirst", 437, true,
                        {{u"Noto Serif CJK SC", 134}, {u"AR PL UMing CN", 134}}, {},
                        TFaceChoice{u"Noto Serif CJK SC", 134}},
        DefaultFaceCase{"SkipsSymbolFacesAndRepeats", 437, true,
                        {{u"Wingdings", 2}, {u"Noto Sans CJK SC", 2}, {u"Noto Sans CJK SC", 134}, {u"WenQuanYi", 134}},
                        {}, TFaceChoice{u"WenQuanYi", 134}},
        DefaultFaceCase{"NoGbFaces_FallsBackToBig5", 437, true, {{u"Symbol", 2}},
                        {{u"PMingLiU", 136}, {u"細明體", 136}}, TFaceChoice{u"細明體", 136}},
        DefaultFaceCase{"NoFacesAtAll_Keeps", 437, true, {}, {}, std::nullopt}),
    [](const testing::TestParamInfo<DefaultFaceCase>& info) { return std::string(info.param.name); });

// Without a window the first device font keeps the plain size, 12, as its height. With one, the
// choice ends in apply(), which scales the height by dpiY and sets weight and italic.
TEST(FontTest, ChooseDefaultFace_BuildsFirstDeviceFontThenApplies) {
  TFont f;
  f.ChooseDefaultFace(437);  // no window: face kept, no apply()
  EXPECT_EQ(f.face, u"System");
  ASSERT_TRUE(f.has_device_font());
  TLogicalFont first;
  first.height = 12;
  first.weight = 400;
  first.charset = 1;
  first.out_precision = 2;
  first.clip_precision = 1;
  first.face = u"System";
  EXPECT_EQ(f.logical_font(), first);

  FakeWindow window;
  window.dc.dpiY = 120;
  TFont g;
  g.size = 14;
  g.style = kStyleBoldItalic;
  g.SetReferenceWindow(&window);
  g.ChooseDefaultFace(936);
  EXPECT_EQ(g.face, u"宋体");
  EXPECT_EQ(g.charset, 134);
  TLogicalFont applied = first_logical_font({u"宋体", 134});
  applied.height = -23;  // 14 pt at 120 dpi: 23.33
  applied.weight = 700;
  applied.italic = true;
  EXPECT_EQ(g.logical_font(), applied);
}

// Without a window apply() does not rebuild the record: size 30 stays in the field and the old
// height remains.
TEST(FontTest, Apply_WithoutWindowKeepsDeviceFont) {
  TFont f;
  f.ChooseDefaultFace(936);
  const TLogicalFont before = f.logical_font();
  f.size = 30;
  f.apply();
  EXPECT_EQ(f.logical_font(), before);
}

struct HeightCase {
  int size;
  TDeviceContext dc;
  int height;
};

// 10 pt at 96 dpi is 13.33 and gives -13; 3 pt at 12 dpi is exactly 0.5 and rounds away from zero
// to -1. The printer row gives 50 = 12 * 300 / 72, so its 96 is not used. Results outside int are
// clamped after the sign change.
TEST(FontRulesTest, HeightIsSizeTimesResolutionOver72Rounded) {
  const HeightCase cases[] = {
      {12, {false, 96}, -16}, {12, {true, 96}, -50},  {10, {false, 96}, -13},  {11, {false, 96}, -15},
      {9, {false, 120}, -15}, {3, {false, 12}, -1},    {0, {false, 96}, 0},    {-12, {false, 96}, 16},
      {INT_MAX, {false, 96}, INT_MIN}, {INT_MIN, {false, 96}, INT_MAX},
  };
  for (const HeightCase& c : cases) {
    EXPECT_EQ(font_height_for(c.size, c.dc), c.height)
        << c.size << " pt at " << c.dc.dpiY << (c.dc.printer ? " printer" : "");
  }
}

// The style is compared as a whole number, not as bits: -1 has every bit set and still gives
// regular weight without italic.
TEST(FontRulesTest, WeightAndItalicByStyle) {
  const struct {
    int style, weight;
    bool italic;
  } cases[] = {{0, 400, false}, {1, 400, true}, {2, 700, false}, {3, 700, true}, {4, 400, false}, {-1, 400, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(font_weight_for(c.style), c.weight) << c.style;
    EXPECT_EQ(font_italic_for(c.style), c.italic) << c.style;
  }
}

TEST(FontRulesTest, Rebuild_KeepsOtherFieldsOfTheCurrentRecord) {
  TLogicalFont current = first_logical_font({u"宋体", 134});
  current.pitch_and_family = 0x31;
  current.quality = 5;
  const TLogicalFont lf = rebuild_logical_font(&current, 136, u"細明體", 12, kStyleItalic, {false, 96});
  EXPECT_EQ(lf.charset, 136);
  EXPECT_EQ(lf.face, u"細明體");
  EXPECT_EQ(lf.height, -16);
  EXPECT_EQ(lf.weight, 400);
  EXPECT_TRUE(lf.italic);
  EXPECT_EQ(lf.pitch_and_family, 0x31);
  EXPECT_EQ(lf.quality, 5);
  EXPECT_EQ(lf.out_precision, 2);
  // Without a current record the rebuild starts from zeros, so out_precision is 0 and not the 2
  // kept above.
  const TLogicalFont fresh = rebuild_logical_font(nullptr, 134, u"x", 12, 0, {false, 96});
  EXPECT_EQ(fresh.out_precision, 0);
}

TEST(RichEditFontTest, Rebuild_FillsCharacterFormat) {
  FakeWindow window;
  TRichEditFont f;
  f.SetReferenceWindow(&window);
  f.ChooseDefaultFace(950);
  f.style = kStyleBold;
  f.size = 12;
  f.textColour = 0x0000FF;
  f.apply();
  const TCharFormat& cf = f.char_format();
  EXPECT_EQ(cf.mask, kCfmSize | kCfmColor | kCfmFace | kCfmCharset | kCfmItalic | kCfmBold);
  EXPECT_EQ(cf.effects, kCfeBold);
  // 12 pt at 20 twips to the point, not the pixel height of the device font.
  EXPECT_EQ(cf.height, 240);
  EXPECT_EQ(cf.textColour, 0x0000FFu);
  EXPECT_EQ(cf.charset, 136);
  EXPECT_EQ(cf.pitch_and_family, 0);
  EXPECT_EQ(cf.face, u"細明體");
}

TEST(OemCodePageTest, FollowsTheLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied before the first setenv, which may invalidate the pointer from getenv.
  const std::string keep = saved ? saved : "";
  for (const auto& [locale, cp] : {std::pair<const char*, unsigned>{"zh_CN.UTF-8", 936},
                                   {"zh_SG.GBK", 936}, {"zh_TW.UTF-8", 950}, {"zh_HK.UTF-8", 950},
                                   {"en_US.UTF-8", 437}, {"C", 437}}) {
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(query_oem_code_page(), cp) << locale;
  }
  // A variable that was unset is removed again, not left empty. The loop uses EXPECT, so a failed
  // row still reaches this line.
  if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

// The byte layout is the stored format: numbers are little-endian, and the face is a marker, a
// length in UTF-16 units, then the units.
TEST(FontRecordTest, FontAndColor_WritesColoursThenFontFields) {
  TFontAndColor f;
  f.textColour = 0x0000FF;
  f.backColour = 0xFFFFF0;
  f.charset = 134;
  f.face = u"宋体";
  f.size = 14;
  f.style = 3;
  ArchiveWriter w;
  f.serialize(w);
  const std::vector<uint8_t> expected = {
      0xFF, 0x00, 0x00, 0x00,  // text colour
      0xF0, 0xFF, 0xFF, 0x00,  // back colour
      134,                     // charset
      0xFF, 0xFE, 0xFF, 2,     // UTF-16 string of 2 units
      0x8B, 0x5B, 0x53, 0x4F,  // 宋 U+5B8B, 体 U+4F53
      14, 0, 0, 0,             // size
      3, 0, 0, 0};             // style
  EXPECT_EQ(w.bytes(), expected);

  ArchiveReader r(w.bytes());
  TFontAndColor g;
  ASSERT_TRUE(g.serialize(r));
  EXPECT_EQ(r.bytes_remaining(), 0u);
  EXPECT_EQ(g.textColour, f.textColour);
  EXPECT_EQ(g.backColour, f.backColour);
  EXPECT_EQ(g.charset, 134);
  EXPECT_EQ(g.face, u"宋体");
  EXPECT_EQ(g.size, 14);
  EXPECT_EQ(g.style, 3);
}

TEST(FontRecordTest, PlainFont_HasNoColours) {
  TFont f;
  ArchiveWriter w;
  f.serialize(w);
  // charset 1, "System" (6 units), 12, 0
  ASSERT_EQ(w.bytes().size(), 1u + 4u + 12u + 4u + 4u);
  EXPECT_EQ(w.bytes()[0], 1);
}

TEST(FontRecordTest, TruncatedRecord_LeavesFontUnchanged) {
  TFontAndColor f;
  f.face = u"黑体";
  f.size = 20;
  ArchiveWriter w;
  f.serialize(w);
  // The record is 25 bytes, so the cuts run from 0 to 24. Even with just the last style byte
  // missing, the face must stay unchanged, so fields may be stored only after all have been read.
  for (size_t n = 0; n < w.bytes().size(); ++n) {
    const std::vector<uint8_t> cut(w.bytes().begin(), w.bytes().begin() + static_cast<long>(n));
    ArchiveReader r(cut);
    TFontAndColor g;
    EXPECT_FALSE(g.serialize(r)) << n;
    EXPECT_EQ(g.face, u"System") << n;
    EXPECT_EQ(g.size, 12) << n;
    EXPECT_EQ(g.textColour, 0u) << n;
  }
}

}  // namespace
}  // namespace corvel
