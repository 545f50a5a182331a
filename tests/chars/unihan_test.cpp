// The Unihan index over Debian's unicode-data and chise-db, built into a
// scratch cache file, and the character card and variant forms made from it.
#include "chars/unihan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>

#include "chars/character_card.h"
#include "chars/chise_ids.h"
#include "chars/fold_classes.h"
#include "chars/variant_search.h"
#include "text/fold.h"
#include "text/utf16.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

class UnihanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("unihan_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::string error;
    index_ = UnihanIndex::open(UnihanSources{}, (folder_ / "unihan.idx").string(), &error).release();
    ASSERT_NE(index_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
    fs::remove_all(folder_);
  }
  static std::string cache() { return (folder_ / "unihan.idx").string(); }
  static inline fs::path folder_;
  static inline UnihanIndex* index_ = nullptr;
};

std::string u8(std::u16string_view s) { return to_utf8(s); }

TEST_F(UnihanTest, Find_GivesTheFieldsOfUnihanAndCHISE) {
  const std::optional<UnihanEntry> e = index_->find(U'峯');
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->rs_unicode, "46.7");
  EXPECT_EQ(e->total_strokes, 10);
  EXPECT_EQ(e->mandarin, "fēng");
  EXPECT_NE(e->definition.find("peak"), std::string::npos);
  EXPECT_EQ(u8(e->components), "⿱山夆");
  EXPECT_EQ(index_->block_of(U'峯'), "CJK Unified Ideographs");
  EXPECT_EQ(index_->block_of(U'a'), "Basic Latin");
  // The other direction: 髮 names 发 as its simplified form.
  bool named = false;
  for (const NamingVariant& n : index_->naming(U'发'))
    named = named || (n.code_point == U'髮' && n.kind == VariantKind::kSimplified);
  EXPECT_TRUE(named);
  // Latin letters have no Unihan entry.
  EXPECT_FALSE(index_->find(U'a').has_value());
}

TEST_F(UnihanTest, Open_ReadsTheCacheAgain_AndRebuildsWhatDoesNotCheck) {
  EXPECT_TRUE(index_->built());
  auto again = UnihanIndex::open(UnihanSources{}, cache());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->built());
  EXPECT_EQ(again->entry_count(), index_->entry_count());
  // One byte of a record flipped: the hash refuses the file and it is
  // built afresh, with the same answers.
  {
    std::fstream f(cache(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(cache()) - 100));
    f.put('\x7F');
  }
  auto rebuilt = UnihanIndex::open(UnihanSources{}, cache());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(rebuilt->built());
  EXPECT_EQ(rebuilt->find(U'峯')->definition, index_->find(U'峯')->definition);
  // A cut file likewise.
  fs::resize_file(cache(), 4096);
  auto from_cut = UnihanIndex::open(UnihanSources{}, cache());
  ASSERT_NE(from_cut, nullptr);
  EXPECT_TRUE(from_cut->built());
  // No Unihan at all: no index, and a reason.
  std::string error;
  UnihanSources missing;
  missing.unicode_folder = (folder_ / "none").string();
  EXPECT_EQ(UnihanIndex::open(missing, (folder_ / "other.idx").string(), &error), nullptr);
  EXPECT_NE(error.find("Unihan_IRGSources"), std::string::npos);
}

TEST(ChiseIds, Structures_ReadAsDescriptionSequences) {
  struct Case {
    const char* value;
    const char* ids;
  };
  const Case kCases[] = {
      {"(?⿰ ?亻 ?出)", "⿰亻出"},
      {"(?⿰ ?亻 ((ideographic-structure ((name . \"ABOVE TO BELOW\") (=ucs . 12273)) ((=ucs . 20058)) "
       "((=ucs . 24417)))))",
       "⿰亻⿱乚彡"},
      // A part known only by other standards, and one beyond Unicode.
      {"(?⿱ ((=big5-cdp . 35250)) ?\xFD\xA2\x80\x88\xAB\xBC)", "⿱〓〓"},
      {"(?⿱ ((=ucs@big5 . 23665)) ?日)", "⿱山日"},
      {"", ""},
      {"(?⿰ ?亻", ""},
      {"(?山 ?亻 ?出)", ""},  // no description operator
      {"(?⿰ ?亻 ?出) trailing", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(u8(ids_from_structure(c.value)), c.ids) << c.value;
  // Nesting deeper than any character is refused rather than recursed into.
  std::string deep;
  for (int k = 0; k < 5000; ++k) deep += "(";
  EXPECT_EQ(ids_from_structure(deep), u"");
}

// The classes of the fold table, looked up from any member, against a scan
// of the whole block.
TEST(FoldClasses, EveryUnitsClass_IsEveryUnitFoldingWithIt) {
  std::map<char16_t, std::vector<char16_t>> scanned;
  for (char32_t c = kFoldFirst; c <= kFoldLast; ++c) scanned[fold_unit(static_cast<char16_t>(c))].push_back(static_cast<char16_t>(c));
  size_t shared = 0;
  for (char32_t c = kFoldFirst; c <= kFoldLast; ++c) {
    const std::span<const char16_t> found = folded_together(static_cast<char16_t>(c));
    const std::vector<char16_t>& want = scanned[fold_unit(static_cast<char16_t>(c))];
    ASSERT_TRUE(std::equal(found.begin(), found.end(), want.begin(), want.end())) << static_cast<uint32_t>(c);
    shared += found.size() > 1;
  }
  EXPECT_GT(shared, 2000u);
  const std::span<const char16_t> fa = folded_together(u'發');
  EXPECT_NE(std::find(fa.begin(), fa.end(), u'髮'), fa.end());
  EXPECT_NE(std::find(fa.begin(), fa.end(), u'发'), fa.end());
  EXPECT_TRUE(folded_together(u'\u3400').empty());
  EXPECT_TRUE(folded_together(u'a').empty());
}

TEST(SingleCharacter, SelectionsOfNoneOneAndMany) {
  struct Case {
    std::u16string selection;
    char32_t code_point;
    const char* problem_has;
  };
  const Case kCases[] = {
      {u"峯", U'峯', ""},
      {u" 峯\u2029", U'峯', ""},
      {u"\U0002000B", U'\U0002000B', ""},
      {u"", 0, "沒有選定字"},
      {u" \n", 0, "沒有選定字"},
      {u"峯峰", 0, "選定了2個字"},
      {u"[木*子]", 0, "組字式"},
      {std::u16string(1, char16_t{0xD800}), 0, "不是完整的字"},
  };
  for (const Case& c : kCases) {
    const SelectedCharacter s = single_character(c.selection);
    EXPECT_EQ(s.code_point, c.code_point) << u8(c.selection);
    EXPECT_NE(u8(s.problem).find(c.problem_has), std::string::npos) << u8(s.problem);
  }
}

TEST_F(UnihanTest, Card_WithoutCorpus_ShowsUnihanAndVariantsBothWays) {
  const CharacterCard card = make_character_card(U'峯', index_, nullptr);
  EXPECT_EQ(card.code, "U+5CEF");
  EXPECT_EQ(card.radical, U'山');
  ASSERT_TRUE(card.unihan.has_value());
  EXPECT_FALSE(card.count.has_value());
  // 峰: a Unihan variant that the index folds with 峯 (searched as one).
  const CardVariant* feng = nullptr;
  for (const CardVariant& v : card.variants)
    if (v.code_point == U'峰') feng = &v;
  ASSERT_NE(feng, nullptr);
  EXPECT_TRUE(feng->same_unit);
  // 着: a semantic variant of 著 in both directions, not folded.
  const CharacterCard zhu = make_character_card(U'著', index_, nullptr);
  const CardVariant* zhe = nullptr;
  for (const CardVariant& v : zhu.variants)
    if (v.code_point == U'着') zhe = &v;
  ASSERT_NE(zhe, nullptr);
  EXPECT_FALSE(zhe->same_unit);
  EXPECT_NE(std::find(zhe->relations.begin(), zhe->relations.end(), "kSemanticVariant"), zhe->relations.end());
  EXPECT_NE(std::find(zhe->relations.begin(), zhe->relations.end(), "kSemanticVariant←"), zhe->relations.end());
  // 發: folded with 发 and 髮 by the index, and so marked.
  const CharacterCard fa = make_character_card(U'發', index_, nullptr);
  int folded = 0;
  for (const CardVariant& v : fa.variants) folded += v.same_unit;
  EXPECT_GE(folded, 2);
  // A code point Unihan does not know: the card still says what it is.
  const CharacterCard private_use = make_character_card(0xE000, index_, nullptr);
  EXPECT_FALSE(private_use.unihan.has_value());
  EXPECT_EQ(private_use.code, "U+E000");
  EXPECT_EQ(private_use.block, "Private Use Area");
}

TEST_F(UnihanTest, Expansion_CombinesEveryCharactersForms_AndRefusesAnExplosion) {
  // 峰 and 峯 fold to one unit already: one form. 著 has 着 (and 螫).
  EXPECT_EQ(unit_forms(u"峰", *index_).size(), 1u);
  const std::vector<std::u16string> forms = unit_forms(u"著", *index_);
  ASSERT_GE(forms.size(), 2u);
  EXPECT_EQ(forms.front(), u"著");
  EXPECT_NE(std::find(forms.begin(), forms.end(), u"着"), forms.end());
  // Two characters: every pair, the query itself first.
  const QueryExpansion two = expand_query(u"鄰著", *index_);
  EXPECT_EQ(two.forms.size(), unit_forms(u"鄰", *index_).size() * forms.size());
  EXPECT_EQ(two.forms.front(), u"鄰著");
  EXPECT_EQ(std::set<std::u16string>(two.forms.begin(), two.forms.end()).size(), two.forms.size());
  // A character with no variants expands to itself.
  EXPECT_EQ(expand_query(u"一", *index_).forms.size(), unit_forms(u"一", *index_).size());
  // Enough characters with variants pass the limit: refused, and counted.
  const QueryExpansion many = expand_query(u"著著著著", *index_);
  EXPECT_TRUE(many.too_many());
  EXPECT_GT(many.combinations, kVariantFormLimit);
  EXPECT_NE(u8(too_many_forms_message(many.combinations)).find("超過64種"), std::string::npos);
}

}  // namespace
}  // namespace corvel
