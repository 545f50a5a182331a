// The query language's parser: what each form reads as (the query printed
// back, which shows every group), and what it refuses, with the place.
#include "query/query_parser.h"

#include <gtest/gtest.h>

#include "text/utf16.h"

namespace corvel {
namespace {

std::string printed(std::u16string_view typed) {
  const ParsedQuery parsed = parse_query(typed);
  if (!parsed.query)
    return std::string("error at ").append(std::to_string(parsed.error.position)).append(": ").append(to_utf8(parsed.error.message));
  return to_utf8(query_text(*parsed.query));
}

struct ReadCase {
  const char16_t* typed;
  const char* reads_as;
};

class QueryReadsAs : public ::testing::TestWithParam<ReadCase> {};

TEST_P(QueryReadsAs, PrintsAsParsedAndParsesBackTheSame) {
  const ReadCase& c = GetParam();
  const std::string first = printed(c.typed);
  EXPECT_EQ(first, c.reads_as) << to_utf8(c.typed);
  // The printed form is itself a query that reads the same.
  EXPECT_EQ(printed(from_utf8(first)), first);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QueryReadsAs,
    ::testing::Values(
        // Both in one text: juxtaposition, & and the first dialect's +.
        ReadCase{u"明月 故鄉", "明月 & 故鄉"}, ReadCase{u"明月&故鄉", "明月 & 故鄉"},
        ReadCase{u"明月+故鄉", "明月 & 故鄉"}, ReadCase{u"明月 and 故鄉", "明月 & 故鄉"},
        ReadCase{u"明月\u3000故鄉", "明月 & 故鄉"},
        // Either: |, the dialect's comma, OR; the Chinese comma stays in the phrase.
        ReadCase{u"故鄉|故園", "故鄉 | 故園"}, ReadCase{u"故鄉,故園", "故鄉 | 故園"},
        ReadCase{u"故鄉 OR 故園", "故鄉 | 故園"}, ReadCase{u"白日依山盡，黃河入海流", "白日依山盡黃河入海流"},
        // OR binds tighter than AND, NOT tightest; nested groups are one group.
        ReadCase{u"明月 故鄉|故園 -思", "明月 & (故鄉 | 故園) & -思"},
        ReadCase{u"(明月 故鄉) 思", "明月 & 故鄉 & 思"},
        ReadCase{u"故鄉|(故園|家山)", "故鄉 | 故園 | 家山"},
        // Not: -, !, !"…" (the second dialect), NOT, and - ending a term.
        ReadCase{u"春風 -楊柳", "春風 & -楊柳"}, ReadCase{u"春風 !楊柳", "春風 & -楊柳"},
        ReadCase{u"春風 !\"楊柳\"", "春風 & -楊柳"}, ReadCase{u"春風 NOT 楊柳", "春風 & -楊柳"},
        ReadCase{u"春風-楊柳", "春風 & -楊柳"}, ReadCase{u"春風 -(楊柳 | 柳枝)", "春風 & -(楊柳 | 柳枝)"},
        // Proximity, left to right, tighter than OR.
        ReadCase{u"白日 NEAR/10 黃河", "白日 NEAR/10 黃河"}, ReadCase{u"白日 near/3 黃河", "白日 NEAR/3 黃河"},
        ReadCase{u"江 BEFORE/5 月", "江 BEFORE/5 月"}, ReadCase{u"江 * 月", "江 BEFORE/30 月"},
        ReadCase{u"江 LINE 月", "江 LINE 月"}, ReadCase{u"江 LINES/1 月", "江 LINE 月"},
        ReadCase{u"江 LINES/2 月", "江 LINES/2 月"}, ReadCase{u"江 STANZA 月", "江 STANZA 月"},
        ReadCase{u"江 NEAR/5 月 LINE 花", "(江 NEAR/5 月) LINE 花"},
        ReadCase{u"江 NEAR/5 (月 LINE 花)", "江 NEAR/5 (月 LINE 花)"},
        ReadCase{u"江 NEAR/5 月|花", "(江 NEAR/5 月) | 花"}, ReadCase{u"春風 LINE -楊柳", "春風 LINE -楊柳"},
        // Units: WITHIN(poem) is the default and not shown.
        ReadCase{u"明月 故鄉 WITHIN(line)", "明月 & 故鄉 WITHIN(line)"},
        ReadCase{u"明月 故鄉 within( stanza )", "明月 & 故鄉 WITHIN(stanza)"},
        ReadCase{u"明月 故鄉 WITHIN(poem)", "明月 & 故鄉"},
        ReadCase{u"思 (明月 故鄉 WITHIN(line))", "思 & (明月 & 故鄉 WITHIN(line))"},
        // A group given a unit is the unit's conjunction, not a line that
        // holds one of a pair found anywhere in the poem.
        ReadCase{u"(明月 故鄉) WITHIN(line)", "明月 & 故鄉 WITHIN(line)"},
        ReadCase{u"(春風 -楊柳) 思 WITHIN(stanza)", "春風 & -楊柳 & 思 WITHIN(stanza)"},
        ReadCase{u"((明月 故鄉) WITHIN(line)) WITHIN(line)", "明月 & 故鄉 WITHIN(line)"},
        ReadCase{u"((明月 故鄉) WITHIN(line)) WITHIN(stanza)", "(明月 & 故鄉 WITHIN(line)) WITHIN(stanza)"},
        // Wildcards inside a term; a star with a blank beside it orders.
        ReadCase{u"江?月", "江?月"}, ReadCase{u"江*月", "江*月"}, ReadCase{u"\"江 * 月\"", "江*月"},
        ReadCase{u"江?*月", "江?*月"}, ReadCase{u"[土*夕]月", "[土*夕]月"},
        // Full-width symbols; terms are shown as typed, searched folded.
        ReadCase{u"（明月｜故鄉）－思", "(明月 | 故鄉) & -思"}, ReadCase{u"“明月”", "明月"}));

TEST(QueryParser, TermsAreFoldedAndWildcardsAreGaps) {
  const ParsedQuery parsed = parse_query(u"故鄉 江?*月");
  ASSERT_TRUE(parsed.query);
  const Query& q = *parsed.query;
  ASSERT_EQ(q.terms.size(), 2u);
  EXPECT_EQ(to_utf8(q.terms[0].phrase()), "故乡");
  EXPECT_EQ(to_utf8(q.terms[0].shown), "故鄉");
  const QueryTerm& w = q.terms[1];
  ASSERT_EQ(w.pieces.size(), 2u);
  EXPECT_EQ(w.pieces[1].min_gap, 1u);
  EXPECT_EQ(w.pieces[1].max_gap, 1u + kMaxStarUnits);
  EXPECT_EQ(w.min_units(), 3u);
  EXPECT_EQ(w.max_units(), 3u + kMaxStarUnits);
  EXPECT_FALSE(q.needs_boundaries());
  EXPECT_TRUE(parse_query(u"江 LINE 月").query->needs_boundaries());
  EXPECT_TRUE(parse_query(u"江 月 WITHIN(stanza)").query->needs_boundaries());
  EXPECT_EQ(parse_query(u"春風 -楊柳 (-柳枝 | 思)").error.message.substr(0, 3), u"「|」");
}

struct BadCase {
  std::u16string typed;
  uint32_t position;
  const char* says;  // a piece of the message
};

class QueryRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(QueryRefused, SaysWhatAndWhere) {
  const BadCase& c = GetParam();
  const ParsedQuery parsed = parse_query(c.typed);
  ASSERT_FALSE(parsed.query) << to_utf8(c.typed.substr(0, 40));
  EXPECT_EQ(parsed.error.position, c.position) << to_utf8(parsed.error.message);
  EXPECT_NE(to_utf8(parsed.error.message).find(c.says), std::string::npos) << to_utf8(parsed.error.message);
  EXPECT_LE(parsed.error.position, c.typed.size());
}

std::u16string repeated(std::u16string_view piece, size_t times, std::u16string_view between) {
  std::u16string s;
  for (size_t k = 0; k < times; ++k) {
    if (k > 0) s += between;
    s += piece;
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, QueryRefused,
    ::testing::Values(
        BadCase{u"(明月 故鄉", 0, "沒有對應的右括號"}, BadCase{u"明月 故鄉)", 5, "多了一個右括號"},
        BadCase{u"明月 (故鄉 (思)", 3, "沒有對應的右括號"}, BadCase{u"()", 0, "括號裡是空的"},
        BadCase{u"明月 |", 3, "後面少了詞"}, BadCase{u"| 明月", 0, "前面少了詞"},
        BadCase{u"明月 NEAR/5", 3, "後面少了詞"}, BadCase{u"明月 & & 故鄉", 3, "後面少了詞"},
        BadCase{u"明月 NEAR/0 故鄉", 3, "距離至少是 1"}, BadCase{u"明月 BEFORE/0 故鄉", 3, "距離至少是 1"},
        BadCase{u"明月 NEAR/100000 故鄉", 3, "距離最多是 1000"},
        BadCase{u"明月 NEAR/99999999999999999999 故鄉", 3, "距離最多是 1000"},
        BadCase{u"明月 LINES/101 故鄉", 3, "距離最多是 100"}, BadCase{u"明月 LINES/0 故鄉", 3, "LINE"},
        BadCase{u"明月 NEAR 故鄉", 3, "NEAR 後面要寫 /n"}, BadCase{u"明月 LINE/2 故鄉", 3, "LINE 不帶數字"},
        BadCase{u"-明月", 0, "至少需要一個肯定詞"}, BadCase{u"-明月 !故鄉", 0, "至少需要一個肯定詞"},
        BadCase{u"思 (-明月 -故鄉 WITHIN(line))", 3, "至少需要一個肯定詞"},
        BadCase{u"-明月 NEAR/5 -故鄉", 4, "至少需要一個肯定詞"}, BadCase{u"明月 | -故鄉", 5, "不能是否定詞"},
        BadCase{u"--明月 故鄉", 1, "不能再否定"},
        // Bounded: too many choices, terms, nesting, characters.
        BadCase{repeated(u"明", 10000, u"|"), 63, "最多 32 個選項"},
        BadCase{repeated(u"明", 65, u" "), 128, "最多 64 個詞"},
        BadCase{std::u16string(40, u'(').append(u"明月").append(40, u')'), 32, "最多套 32 層"},
        BadCase{std::u16string(1000, u'-') + u"明", 32, "最多套 32 層"},
        BadCase{std::u16string(kMaxQueryLength + 1, u'明'), kMaxQueryLength, "檢索式太長"},
        BadCase{std::u16string(kMaxTermUnits + 1, u'明'), 0, "詞太長"},
        // Wildcards that would match everywhere, or stand at a term's edge.
        BadCase{u"?", 0, "沒有一個確定的字"}, BadCase{u"明月 ??", 3, "沒有一個確定的字"},
        BadCase{u"\"*?\"", 0, "沒有一個確定的字"}, BadCase{u"江?", 1, "不能在詞的結尾"},
        BadCase{u"?江", 0, "不能在詞的開頭"}, BadCase{u"江?????月", 5, "最多 4 個萬用字元"},
        BadCase{u"江****?月", 5, "最多 4 個萬用字元"}, BadCase{u"*明月", 0, "前面少了詞"},
        BadCase{std::u16string(u"江").append(50, u'?').append(u"月"), 5, "最多 4 個萬用字元"},
        // What the language does not know.
        BadCase{u"\"明月 故鄉", 0, "引號沒有收尾"}, BadCase{u"明月 NAER/5 故鄉", 3, "不認得「NAER」"},
        BadCase{u"明月 WITHIN(verse)", 3, "WITHIN(poem)"}, BadCase{u"明月 WITHIN(line) 故鄉", 16, "最後"},
        BadCase{u"明月 5", 3, "數字只能跟在"}, BadCase{u"明月 ; 故鄉", 3, "沒有意思"},
        BadCase{u"明月 。", 3, "沒有可檢索的漢字"}, BadCase{u"", 0, "少了詞"}));

}  // namespace
}  // namespace corvel
