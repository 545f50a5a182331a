/*
 * Checks how stored markup becomes searchable text and how each searchable unit is traced back to
 * its stored character. Hand-written cases pin the stripping rules, the line segments, the
 * bracketed groups and the hit label. A random test then joins fragments of the constructs, often
 * unbalanced, and demands the same text from the map, the reference transform and the chained
 * string transforms before it checks the source positions.
 */
#include "text/search_text_map.h"

#include <gtest/gtest.h>

#include <random>

#include "reference_transforms.h"
#include "corpus/index/search_alphabet.h"
#include "text/search_transforms.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Rebuilds the stripped text from the returned positions, so a wrong position shows up as a wrong
// character.
std::u16string kept_text(const std::u16string& stored) {
  std::u16string out;
  for (uint32_t p : strip_markup_positions(stored)) out += stored[p];
  return out;
}

struct StripCase {
  const char* text;
  const char* stripped;
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.text; }

class StripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTest, KeepsTheSearchableCharacters) {
  const std::u16string text = from_utf8(GetParam().text);
  EXPECT_EQ(to_utf8(kept_text(text)), GetParam().stripped);
  // The reference must meet the same hand-written expectations, because the random test relies on
  // that namespace as its yardstick.
  EXPECT_EQ(to_utf8(reference::strip(text)), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Stripping, StripTest,
    ::testing::Values(StripCase{"甲¤~乙", "乙"}, StripCase{"甲¤^乙", "甲乙"},
                      StripCase{"甲¤#乙#很長的注§#丙", "甲乙丙"}, StripCase{"甲¤#[1]#注§#丙", "甲丙"},
                      StripCase{"¤X底>改§X", "改"}, StripCase{"¤|甲¤|乙§|丙§|丁", "甲乙丙丁"},
                      StripCase{"甲¤G圖§G乙¤s隱§s丙", "甲乙丙"},
                      StripCase{"¤L0001a01¤L甲", "¤L0001a01¤L甲"},
                      StripCase{"甲¤u上§u¤~乙", "乙"},  // "¤u" is no construct: the discard reaches back
                      StripCase{"¤g甲§g乙¤l丙§l", "甲乙丙"}, StripCase{"甲¤#注§#丙", "甲注丙"},
                      StripCase{"¤|甲¤|乙§|丙", "甲乙丙"}, StripCase{"¤X無箭頭§X甲", "甲"},
                      StripCase{"甲¤", "甲¤"}));

TEST(SearchTextMapTest, LineMarkers_BecomeBackslashesAroundTheIdentifier) {
  const SearchTextMap map = build_search_text_map(from_utf8("¤L0001a01¤L甲乙¤L0001a02¤L丙"));
  EXPECT_EQ(map.text, u"\\0001a01\\甲乙\\0001a02\\丙");
  ASSERT_EQ(map.segments.size(), 3u);
  EXPECT_EQ(map.segments[0].label, u"       ");
  EXPECT_EQ(map.segments[1].label, u"0001a01");
  EXPECT_EQ(map.segments[1].first_text, 0u);
  EXPECT_EQ(map.segments[1].end_text, 2u);
  EXPECT_EQ(map.segments[2].label, u"0001a02");
  // A marker such as ¤L0001a01¤L takes 2 + 7 + 2 = 11 units, so 甲 and 乙 are stored at 11 and 12.
  // The second marker fills 13 to 23, which puts 丙 at 24.
  EXPECT_EQ(map.text_source, (std::vector<uint32_t>{11, 12, 24}));
}

TEST(SearchTextMapTest, CompositionGroups_KeptWholeOrDroppedWhole) {
  EXPECT_EQ(build_search_text_map(from_utf8("甲[乙*丙]丁[a*b]戊[No.3]己[無]")).text, from_utf8("甲[乙*丙]丁戊己"));
  // With no closing bracket there is no group: the bracket and the star go, and the characters
  // stay.
  EXPECT_EQ(build_search_text_map(from_utf8("甲[乙*丙")).text, from_utf8("甲乙丙"));
}

TEST(SearchTextMapTest, HitLineLabel_KeepsTheLastSevenUnitsPaddedWithBlanks) {
  EXPECT_EQ(hit_line_label(u"12"), u"     12");
  EXPECT_EQ(hit_line_label(u"0001a01"), u"0001a01");
  EXPECT_EQ(hit_line_label(u"T010001a01"), u"0001a01");
}

// Random texts built from every construct, well-formed or not, must give the
// same searchable text as the literal string transforms and as the ones the
// hit locator uses, with every unit
// traced to a stored character that holds it.
TEST(SearchTextMapTest, RandomTexts_AgreeWithTheStringTransforms) {
  const std::u16string pieces[] = {
      u"甲", u"乙", u"丙", u"a", u">", u"#", u"[", u"]", u"*", u"\U00020000", u"、",
      u"¤~", u"¤p", u"¤^", u"¤L0001a01¤L", u"¤L", u"¤#", u"§#", u"¤|", u"§|", u"¤@", u"§@",
      u"¤u", u"§u", u"¤%", u"§%", u"¤X", u"§X", u"¤g", u"§g", u"¤l", u"§l", u"¤G", u"§G",
      u"¤d", u"§d", u"¤&", u"§&", u"¤s", u"§s", u"¤r", u"§r", u"¤", u"§", u"¤z"};
  // A fixed seed keeps the texts the same from run to run, so a failure can be repeated.
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    for (size_t n = length(rng); n > 0; --n) text += pieces[pick(rng)];
    const SearchTextMap map = build_search_text_map(text);
    ASSERT_EQ(map.text, reference::searchable(text)) << to_utf8(text);
    ASSERT_EQ(map.text, replace_line_markers(reduce_to_search_alphabet(strip_markup(text)))) << to_utf8(text);
    ASSERT_EQ(map.source.size(), map.text.size());
    for (size_t j = 0; j < map.text.size(); ++j) {
      ASSERT_LT(map.source[j], text.size());
      // No piece holds a backslash, so one in the map must come from a line marker and point at a
      // stored ¤.
      if (map.kind[j] == SearchUnitKind::LineMark || map.text[j] == u'\\') {
        ASSERT_EQ(text[map.source[j]], u'\u00A4');
      } else {
        ASSERT_EQ(text[map.source[j]], map.text[j]);
      }
      if (j > 0) {
        // Strictly rising sources mean that no stored unit is used twice and the order is kept.
        ASSERT_LT(map.source[j - 1], map.source[j]);
      }
    }
  }
}

}  // namespace
}  // namespace corvel
