#include "chars/script_converter.h"

#include <gtest/gtest.h>

#include "chars/traditional_preferences.h"
#include "text/fold.h"
#include "corpus/results/reproduction_stamp.h"
#include "text/utf16.h"

namespace corvel {
namespace {

std::string traditional(std::u16string_view s) { return to_utf8(in_script(s, ScriptChoice::kTraditional)); }
std::string simplified(std::u16string_view s) { return to_utf8(in_script(s, ScriptChoice::kSimplified)); }

struct ClassicalCase {
  const char16_t* simplified_text;
  const char* expected;
};

// Classical usage the traditional view must not modernise, and the pairs
// whose meaning hangs on the choice.
TEST(ScriptConverter, TraditionalView_ClassicalUsage_KeepsTheClassicalForm) {
  const ClassicalCase kCases[] = {
      {u"参差荇菜，左右采之。", "參差荇菜，左右采之。"},  // 采 stays: the Shijing writes 采
      {u"采菊东篱下", "采菊東籬下"},
      {u"白发三千丈", "白髮三千丈"},
      {u"头发", "頭髮"},
      {u"发白", "發白"},
      {u"怒发冲冠", "怒髮衝冠"},
      {u"表里山河", "表裏山河"},
      {u"千里江陵", "千里江陵"},
      {u"其余", "其餘"},
      {u"问余何意栖碧山", "問余何意棲碧山"},  // 余 "I"
      {u"乾坤", "乾坤"},
      {u"干戈", "干戈"},
      {u"然后", "然後"},
      {u"皇后", "皇后"},
      {u"于是", "於是"},
      {u"之子于归", "之子于歸"},
      {u"征人", "征人"},
  };
  for (const ClassicalCase& c : kCases) EXPECT_EQ(traditional(c.simplified_text), c.expected) << to_utf8(c.simplified_text);
}

// The simplified view may show another simplified form than the fold table
// only where both fold alike; the index's folding itself is fixed with the
// index files (its identity is recorded in every data folder's stamp).
TEST(ScriptConverter, EveryView_EveryCharacter_FoldsToTheStoredCharactersUnit) {
  EXPECT_EQ(fold_table_id(), "fnv1a64:36db3cb7b3860b40");
  for (ScriptChoice choice : {ScriptChoice::kTraditional, ScriptChoice::kSimplified}) {
    const ScriptConverter* converter = script_converter(choice);
    ASSERT_NE(converter, nullptr);
    int apart = 0;
    for (char32_t c = 0x3400; c <= 0xFAFF; ++c) {
      const auto u = static_cast<char16_t>(c);
      if (!is_convertible_unit(u)) continue;
      apart += fold_unit(converter->convert_unit(u)) != fold_unit(u);
    }
    EXPECT_EQ(apart, 0) << script_choice_name(choice);
  }
  // ICU's simplified forms that the index keeps apart from the stored one.
  EXPECT_EQ(simplified(u"俱姊姪"), "俱姊姪");
}

TEST(ScriptConverter, Convert_AnyText_KeepsLengthAndEveryFoldingUnit) {
  // Markup, punctuation, a supplementary character, a lone surrogate and
  // phrases that span a line break or a marker.
  const std::u16string stored =
      u"¤L0001a01¤L頭发白发¤#注#内容§#，\U00020000万里\n乾隆\xD800发¤X發>发§X台湾於是[木*子]";
  for (ScriptChoice choice : {ScriptChoice::kTraditional, ScriptChoice::kSimplified}) {
    const std::u16string shown = in_script(stored, choice);
    ASSERT_EQ(shown.size(), stored.size());
    for (size_t k = 0; k < stored.size(); ++k) {
      if (!is_convertible_unit(stored[k])) {
        EXPECT_EQ(shown[k], stored[k]) << k;
      }
      EXPECT_EQ(fold_unit(shown[k]), fold_unit(stored[k])) << k;
    }
  }
}

// A phrase never reaches across a non-ideograph, so every piece converts as
// it would on its own: the tree, a grid cell and the pane agree.
TEST(ScriptConverter, Convert_PiecesBetweenNonIdeographs_ConvertAsOnTheirOwn) {
  EXPECT_EQ(traditional(u"白发"), "白髮");
  EXPECT_EQ(traditional(u"白¤^发"), traditional(u"白") + "¤^" + traditional(u"发"));
  const std::u16string a = u"参差荇菜", b = u"头发白";
  EXPECT_EQ(traditional(a + u"，" + b), traditional(a) + "，" + traditional(b));
  EXPECT_EQ(simplified(u"關雎"), "关雎");
  EXPECT_EQ(traditional(u"关雎"), "關雎");
}

TEST(ScriptConverter, ParseScriptChoice_TakesTheThreeNamesOnly) {
  ScriptChoice choice = ScriptChoice::kStored;
  for (ScriptChoice c : {ScriptChoice::kStored, ScriptChoice::kTraditional, ScriptChoice::kSimplified}) {
    ASSERT_TRUE(parse_script_choice(script_choice_name(c), &choice));
    EXPECT_EQ(choice, c);
  }
  EXPECT_FALSE(parse_script_choice("Traditional", &choice));
  EXPECT_FALSE(parse_script_choice("", &choice));
}

TEST(TraditionalPreferences, Apply_ContextBeatsCharacter_PhraseBlocksCharacterRule) {
  // 发: the texts mostly write 發, but 髮 after 白; 余: mostly 餘.
  const TraditionalPreferences table = parse_preference_rules("C发發90\nL白发髮12\nC余餘40\nR余亦余3\n");
  ASSERT_EQ(table.rules().size(), 4u);
  EXPECT_EQ(parse_preference_rules(preference_rules_text(table)).rules().size(), 4u);
  EXPECT_EQ(preference_rules_text(parse_preference_rules(preference_rules_text(table))), preference_rules_text(table));

  const std::u16string stored = u"白发发余亦余";
  std::u16string out = u"白XXX亦X";
  table.apply(stored.data(), stored.size(), out.data());
  EXPECT_EQ(to_utf8(out), "白髮發余亦餘");
  // Where a phrase of OpenCC's chose, a character rule gives way; a
  // traditional-only stored form is never touched.
  out = u"發Y";
  const bool from_phrase[] = {false, true};
  table.apply(u"發发", 2, out.data(), from_phrase);
  EXPECT_EQ(to_utf8(out), "發Y");
  // Lines that are not rules are passed over.
  EXPECT_EQ(parse_preference_rules("// note\nC发\nX白发髮1\nL白发髮\n").rules().size(), 0u);
}

TEST(TraditionalPreferences, Learn_FromTraditionalTexts_KeepsTheRulesThatMendOpenCC) {
  auto opencc_only = ScriptConverter::open(ScriptChoice::kTraditional, ScriptConverter::Preferences::kNone);
  ASSERT_NE(opencc_only, nullptr);
  // OpenCC writes 採 for a lone 采 and 餘 for 余; these texts keep 采 and write
  // 余 before 亦 (the first person).
  std::vector<std::u16string> texts;
  for (int k = 0; k < 6; ++k) texts.push_back(u"采之，余亦來。");
  const TraditionalPreferences learned = learn_traditional_preferences(texts, *opencc_only);
  std::u16string folded = fold(u"采之，余亦來。");
  EXPECT_EQ(to_utf8(opencc_only->convert(folded, nullptr)), "採之，餘亦來。");
  EXPECT_EQ(to_utf8(opencc_only->convert(folded, &learned)), "采之，余亦來。");
}

TEST(TraditionalPreferences, StoredInTraditional_TellsTheScriptOfAText) {
  const ScriptConverter* converter = script_converter(ScriptChoice::kTraditional);
  ASSERT_NE(converter, nullptr);
  EXPECT_TRUE(stored_in_traditional(u"關關雎鳩，在河之洲。窈窕淑女，君子好逑。", *converter));
  EXPECT_FALSE(stored_in_traditional(u"关关雎鸠，在河之洲。窈窕淑女，君子好逑。", *converter));
  // 里, 干 and 后 are traditional characters too.
  EXPECT_TRUE(stored_in_traditional(u"千里干戈後，萬國后來時。", *converter));
  EXPECT_FALSE(stored_in_traditional(u"國", *converter));
}

}  // namespace
}  // namespace corvel
