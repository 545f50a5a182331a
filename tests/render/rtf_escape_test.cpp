/*
 * Pins the exact bytes that escape_run_text writes for a UTF-16 run in code page 936 or 950, and
 * the hex digits that append_hex adds. Cases come from a table, one test each, and whole strings
 * are compared, so a stray space or digit fails.
 */
#include "render/rtf_escape.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

struct EscapeCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::u16string text;
  int codepage;
  std::string expected;
};

class EscapeRunTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeRunTextTest, WritesExpectedBytes) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(escape_run_text(c.text, c.codepage), c.expected);
}

// Code-page bytes checked against glibc's CP936/CP950 tables (iconv).
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeRunTextTest,
    testing::Values(
        EscapeCase{"BracesAndBackslashAreHex", u"A{b}\\", 936, "A\\'7bb\\'7d\\'5c"},
        EscapeCase{"TabAndLineFeed", u"x\ty\nz", 936, "x\\tab y\\par \nz"},
        EscapeCase{"LineFeedInsideText_KeepsTheByte", u"\n", 936, "\\par \n"},
        EscapeCase{"ChineseOn936", u"中文", 936, "\\'d6\\'d0\\'ce\\'c4"},
        EscapeCase{"ChineseOn950_IsBig5", u"中國", 950, "\\'a4\\'a4\\'b0\\'ea"},
        EscapeCase{"SimplifiedFormMissingFrom950", u"国", 950, "\\u22269\\'3f"},
        EscapeCase{"OutsideCodePage936", u"\u9FA6", 936, "\\u40870\\'3f"},
        EscapeCase{"SupplementaryPlane_TwoGroups", u"a\U00020000b", 936, "a\\u55360\\'3f\\u56320\\'3fb"},
        EscapeCase{"SupplementaryPlaneOn950", u"\U00020000", 950, "\\u55360\\'3f\\u56320\\'3f"},
        EscapeCase{"UnpairedHighSurrogate", std::u16string{u'\xD800', u'a'}, 936, "\\u55296\\'3fa"},
        EscapeCase{"UnpairedLowSurrogate", std::u16string{u'\xDC01'}, 936, "\\u56321\\'3f"},
        EscapeCase{"ReversedPairIsTwoCharacters", std::u16string{u'\xDC00', u'\xD840'}, 936,
                   "\\u56320\\'3f\\u55360\\'3f"},
        EscapeCase{"UnitAbove32767_IsUnsigned", u"\uFFFD", 950, "\\u65533\\'3f"},
        EscapeCase{"NoBestFitSubstitute", u"\u00E0", 950, "\\u224\\'3f"},
        EscapeCase{"EuroSignIsByte80On936", u"\u20AC", 936, "\\'80"},
        EscapeCase{"FullwidthQuestionMarkIsNotDefaultChar", u"\uFF1F", 936, "\\'a3\\'bf"},
        EscapeCase{"AsciiPassesThrough", u"Plain text 123;\r", 936, "Plain text 123;\r"},
        EscapeCase{"Empty", u"", 936, ""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(AppendHexTest, LowerCaseTwoDigitsPerByte) {
  std::string out = "x";
  // The explicit length is needed because the literal begins with a zero byte, which would
  // otherwise end it at once. The x already in the string must survive.
  append_hex(out, std::string("\x00\x0f\xab\xff", 4));
  EXPECT_EQ(out, "x000fabff");
}

}  // namespace
}  // namespace corvel
