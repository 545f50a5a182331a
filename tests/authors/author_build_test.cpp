/*
 * Builds author tables from small in-memory line lists and compares them with a compact text form.
 * The lines are numbered from 0 in the order they are added, and the expected strings show those
 * numbers after an author's name. The later tests also pass an alias map, because the build fills
 * its line lists along with the table and lines_of_author needs both.
 */
#include "corpus/authors/author_build.h"

#include <gtest/gtest.h>

#include "author_fixture.h"
#include "corpus/authors/dynasty_tables.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using testing_support::AuthorLines;
using testing_support::render;

std::string built(const AuthorLines& lines, AuthorMode author_mode = kDefaultAuthor,
                  YearsMode years_mode = kSimpleYears) {
  AuthorTable table;
  AuthorAliasMap aliases;
  build_author_table(lines.source(author_mode, years_mode), table, aliases);
  return to_utf8(render(table));
}

// 無朝代 comes before 某朝 although its first line is 5 and that of 某朝 is 2, since it has a seeded
// place and 某朝 has none. Seeded dynasties without authors are dropped, or the rendering would show
// them as name[].
TEST(BuildAuthorTableTest, SeededOrderFirst_ThenOthersInOrderOfFirstOccurrence) {
  AuthorLines lines;
  lines.add(u"【宋】乙");
  lines.add(u"【唐】甲");
  lines.add(u"【某朝】丙");
  lines.add(u"【另朝】丁");
  lines.add(u"【某朝】戊");
  lines.add(u"張三");
  lines.add(u"【西晉】己");
  EXPECT_EQ(built(lines), "晉[己:6] 唐[甲:1] 宋[乙:0] 無朝代[張三:5] 某朝[丙:2 戊:4] 另朝[丁:3]");
}

TEST(BuildAuthorTableTest, MultipleYears_UsesItsOwnOrderAndNames) {
  AuthorLines lines;
  lines.add(u"【新羅】甲");
  lines.add(u"【後\u664B】乙");
  lines.add(u"【東晉】丙");
  lines.add(u"【後漢】丁");
  EXPECT_EQ(built(lines, kDefaultAuthor, kMulYears),
            "東漢(後漢)[丁:3] 東晉[丙:2] 五代_後\u664B[乙:1] 朝鮮(高麗)(新羅)[甲:0]");
}

TEST(BuildAuthorTableTest, AuthorsSortedByCodeUnit_LinesOncePerAuthor) {
  AuthorLines lines;
  lines.add(u"【唐】甲_【唐】乙_【唐】甲");
  lines.add(u"【唐】A");
  lines.add(u"【唐】\uFF21");        // fullwidth A: a higher code unit than any surrogate
  lines.add(u"【唐】\U00020000");    // a surrogate pair
  lines.add(u"【唐】乙_【唐】(不著)");
  lines.add(u"【唐】甲");
  EXPECT_EQ(built(lines), to_utf8(u"唐[(不著撰人):4 A:1 乙:0,4 甲:0,5 \U00020000:3 \uFF21:2]"));
}

TEST(BuildAuthorTableTest, JointAuthors_EachListedWithTheLine) {
  AuthorLines lines;
  lines.add(u"【唐】甲共乙");
  lines.add(u"【唐】乙");
  EXPECT_EQ(built(lines, kAbAuthor), "唐[乙:0,1 甲:0]");
  EXPECT_EQ(built(lines, kDefaultAuthor), "唐[乙:1 甲共乙:0]");
}

// With no column to read, the seeds stay in the table although they are empty, unlike after a
// normal build, and the old entry is still thrown away.
TEST(BuildAuthorTableTest, NoAuthorColumn_GivesTheBareSeededDynasties) {
  AuthorLines lines;
  lines.add(u"【唐】甲");
  AuthorSource source = lines.source();
  source.rules.author_column = -1;
  AuthorTable table;
  table.dynasties.push_back(DynastyEntry{u"舊", {AuthorEntry{u"舊人", {lines.line(0)}}}});
  AuthorAliasMap aliases;
  build_author_table(source, table, aliases);
  const auto seeds = seeded_dynasties(kSimpleYears);
  ASSERT_EQ(table.dynasties.size(), seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_EQ(table.dynasties[i].name, seeds[i]);
    EXPECT_TRUE(table.dynasties[i].authors.empty());
  }
}

TEST(BuildAuthorTableTest, Rebuild_ReplacesTheOldTable) {
  AuthorLines lines;
  lines.add(u"【唐】甲");
  AuthorTable table;
  table.dynasties.push_back(DynastyEntry{u"舊", {AuthorEntry{u"舊人", {}}}});
  AuthorAliasMap aliases;
  build_author_table(lines.source(), table, aliases);
  EXPECT_EQ(to_utf8(render(table)), "唐[甲:0]");
}

// The alias map's first pair, whatever names it holds.
class AliasLinesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(aliases_.entries().size(), 6u);
    first_ = aliases_.entries()[0].first;
    second_ = aliases_.entries()[0].second;
    // The second pair mirrors the first, which lets a lookup start from either name.
    ASSERT_EQ(aliases_.entries()[1].first, second_);
    ASSERT_EQ(aliases_.entries()[1].second, first_);
  }
  std::u16string first_, second_;
  AuthorAliasMap aliases_;
};

// A name's own lines need an exact match and come first; the lines of the other name follow and
// need only contain it. So the first name gives 0, then 1 and 3, while the second gives 1, then 0,
// without 3.
TEST_F(AliasLinesTest, EitherNameFindsTheLinesOfTheOther) {
  AuthorLines lines;
  lines.add(u"【唐】" + first_);            // 0
  lines.add(u"【宋】" + second_);           // 1
  lines.add(u"【唐】丙");                   // 2
  lines.add(u"【元】" + second_ + u"注");   // 3: contains the second name
  AuthorTable table;
  build_author_table(lines.source(), table, aliases_);
  EXPECT_EQ(render(lines_of_author(table, aliases_, first_)), u"0,1,3");
  EXPECT_EQ(render(lines_of_author(table, aliases_, second_)), u"1,0");
  EXPECT_EQ(render(lines_of_author(table, aliases_, u"丙")), u"2");
  EXPECT_EQ(render(lines_of_author(table, aliases_, u"無此人")), u"");
}

TEST_F(AliasLinesTest, OwnLinesComeFromEveryDynastyWithTheName) {
  AuthorLines lines;
  lines.add(u"【唐】丙");
  lines.add(u"【宋】丙");
  AuthorTable table;
  build_author_table(lines.source(), table, aliases_);
  EXPECT_EQ(render(lines_of_author(table, aliases_, u"丙")), u"0,1");
}

// The map keeps line pointers, so entries left from the previous build would mix lines of another
// catalogue into later lookups.
TEST_F(AliasLinesTest, RebuildForgetsLinesOfTheOldTable) {
  AuthorLines lines;
  lines.add(u"【宋】" + second_);
  AuthorTable table;
  build_author_table(lines.source(), table, aliases_);
  ASSERT_EQ(aliases_.entries()[0].lines.size(), 1u);
  AuthorLines other;
  other.add(u"【唐】丙");
  build_author_table(other.source(), table, aliases_);
  for (const AuthorAlias& alias : aliases_.entries()) EXPECT_TRUE(alias.lines.empty());
}

}  // namespace
}  // namespace corvel
