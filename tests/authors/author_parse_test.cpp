/*
 * Splits the text of an author field into dynasty and author pairs and compares them with a flat
 * string. Most rules sit in one table of cases that runs through parse_author_field with a given
 * author mode and years mode. The last two tests cover what surrounds it: picking the column out
 * of a line, and mode values outside the known ones.
 */
#include "corpus/authors/author_parse.h"

#include <gtest/gtest.h>

#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

constexpr auto kDefault = kDefaultAuthor;
constexpr auto kJoint = kAbAuthor;
constexpr auto kSimple = kSimpleYears;
constexpr auto kMultiple = kMulYears;

// Expected pairs as "dynasty|author" joined with ";".
struct ParseCase {
  // The strings are plain pointers, so they must be literals: the cases are stored at registration
  // and read when the tests run.
  const char16_t* field;
  AuthorMode author_mode;
  YearsMode years_mode;
  const char16_t* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it the UTF-16 fields would be unreadable in failure messages.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << to_utf8(c.field) << '"' << (c.author_mode == kJoint ? " joint" : "")
      << (c.years_mode == kMultiple ? " multiple" : " simple");
}

std::u16string render(const std::vector<AuthorPair>& pairs) {
  std::u16string out;
  for (const AuthorPair& p : pairs) {
    if (!out.empty()) out += u';';
    out += p.dynasty + u'|' + p.author;
  }
  return out;
}

class ParseAuthorField : public testing::TestWithParam<ParseCase> {};

// Both sides are turned into UTF-8 so that a mismatch prints as text. A field that yields no pairs
// renders as an empty string.
TEST_P(ParseAuthorField, GivesThePairsInOrder) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(to_utf8(render(parse_author_field(c.field, c.author_mode, c.years_mode))), to_utf8(c.expected));
}

// A dynasty tag covers the one name after it, or the names joined by 共 in joint mode. In 【唐】甲(譯
// 注)乙 the parentheses are skipped along with the space inside them, but they end the name, so 乙
// starts a new pair under 無朝代. Of two tags in a row the first wins. A tag ending in 失譯 or 闕譯 is no
// dynasty: it becomes the author, unless a name follows. An unclosed square bracket protects
// nothing special, yet 甲[乙 丙 stays whole, space included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAuthorField,
    testing::Values(
        // Tags and names.
        ParseCase{u"【唐】張三撰", kDefault, kSimple, u"唐|張三撰"},
        ParseCase{u"【唐】【宋】張三", kDefault, kSimple, u"唐|張三"},
        ParseCase{u"張三", kDefault, kSimple, u"無朝代|張三"},
        ParseCase{u"【唐】", kDefault, kSimple, u"唐|(不著撰人)"},
        ParseCase{u"【唐】不著撰人", kDefault, kSimple, u"唐|(不著撰人)"},
        ParseCase{u"【唐】某不著", kDefault, kSimple, u"唐|(不著撰人)"},
        ParseCase{u"", kDefault, kSimple, u""},
        ParseCase{u" \t\u3000 ", kDefault, kSimple, u""},
        ParseCase{u"【唐甲", kDefault, kSimple, u"唐甲|(不著撰人)"},
        // Lost translators.
        ParseCase{u"【失譯】", kDefault, kSimple, u"無朝代|失譯"},
        ParseCase{u"【闕譯】", kDefault, kSimple, u"無朝代|闕譯"},
        ParseCase{u"【東晉失譯】", kDefault, kSimple, u"無朝代|東晉失譯"},
        ParseCase{u"【失譯】張三", kDefault, kSimple, u"無朝代|張三"},
        ParseCase{u"【闕譯人】", kDefault, kSimple, u"闕譯人|(不著撰人)"},
        // Dynasty names go through the table of the years mode.
        ParseCase{u"【東晉】甲", kDefault, kSimple, u"晉|甲"},
        ParseCase{u"【東晉】甲", kDefault, kMultiple, u"東晉|甲"},
        ParseCase{u"【後漢】甲", kDefault, kMultiple, u"東漢(後漢)|甲"},
        ParseCase{u"【後漢】甲", kDefault, kSimple, u"漢|甲"},
        // Several attributions in a row, and what lies between them.
        ParseCase{u"【唐】甲譯 【宋】乙注", kDefault, kSimple, u"唐|甲譯;宋|乙注"},
        ParseCase{u"【唐】甲(譯)【宋】乙(注)", kDefault, kSimple, u"唐|甲;宋|乙"},
        ParseCase{u"(某某)【唐】甲", kDefault, kSimple, u"唐|甲"},
        ParseCase{u"【唐】甲(譯 注)乙", kDefault, kSimple, u"唐|甲;無朝代|乙"},
        ParseCase{u"【唐】甲_【宋】乙", kDefault, kSimple, u"唐|甲;宋|乙"},
        ParseCase{u"甲_乙__丙", kDefault, kSimple, u"無朝代|甲;無朝代|乙;無朝代|丙"},
        ParseCase{u"】甲)", kDefault, kSimple, u"無朝代|甲"},
        ParseCase{u"甲(乙", kDefault, kSimple, u"無朝代|甲"},
        ParseCase{u"甲【宋】乙", kDefault, kSimple, u"無朝代|甲;宋|乙"},
        // Only a plain space ends a name; tab and U+3000 belong to it.
        ParseCase{u"甲\u3000乙", kDefault, kSimple, u"無朝代|甲\u3000乙"},
        ParseCase{u"【唐】 甲", kDefault, kSimple, u"唐|(不著撰人);無朝代|甲"},
        // A bracketed composition is one glyph of the name.
        ParseCase{u"【唐】[金*本]甲", kDefault, kSimple, u"唐|[金*本]甲"},
        ParseCase{u"【唐】甲[口(十) _]乙 丙", kDefault, kSimple, u"唐|甲[口(十) _]乙;無朝代|丙"},
        ParseCase{u"甲[乙 丙", kDefault, kSimple, u"無朝代|甲[乙 丙"},
        // Joint authors.
        ParseCase{u"【唐】甲共乙", kJoint, kSimple, u"唐|甲;唐|乙"},
        ParseCase{u"【唐】甲共乙", kDefault, kSimple, u"唐|甲共乙"},
        ParseCase{u"甲共乙共丙", kJoint, kSimple, u"無朝代|甲;無朝代|乙;無朝代|丙"},
        ParseCase{u"【宋】甲共不著", kJoint, kSimple, u"宋|甲;宋|(不著撰人)"},
        ParseCase{u"【唐】甲共乙 【宋】丙", kJoint, kSimple, u"唐|甲;唐|乙;宋|丙"}));

// Columns count from 0. This line has two, so both -1 and 5 lie outside it and give no pairs
// instead of failing.
TEST(ParseAuthorsTest, ReadsTheAuthorColumnOfTheLine) {
  TLine line;
  line.append_value(u"題");
  line.append_value(u"【唐】甲共乙");
  EXPECT_EQ(render(parse_authors(line, AuthorRules{1, kJoint, kSimple})), u"唐|甲;唐|乙");
  EXPECT_TRUE(parse_authors(line, AuthorRules{-1, kJoint, kSimple}).empty());
  EXPECT_TRUE(parse_authors(line, AuthorRules{5, kJoint, kSimple}).empty());
}

// The field shows both fallbacks at once: 東晉 becomes 晉 as in simple years, and 甲共乙 stays one name
// as in the default author mode.
TEST(ParseAuthorsTest, StoredModesOtherThanOne_ActAsTheDefaults) {
  const auto odd_author_mode = static_cast<AuthorMode>(7);
  const auto odd_years_mode = static_cast<YearsMode>(-1);
  EXPECT_EQ(render(parse_author_field(u"【東晉】甲共乙", odd_author_mode, odd_years_mode)), u"晉|甲共乙");
  EXPECT_EQ(normalise_dynasty(u"後漢", odd_years_mode), u"漢");
}

}  // namespace
}  // namespace corvel
