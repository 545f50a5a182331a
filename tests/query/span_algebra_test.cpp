// What a query matches in one text: each operator's spans on a small poem
// whose lines and stanzas are known, through the finder the reading pane
// uses (the terms found among the text's units, the lines and stanzas from
// the searchable-text module).
#include "query/span_algebra.h"

#include <gtest/gtest.h>

#include "corpus/results/hit_context.h"
#include "query/query_hits.h"
#include "query/query_parser.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Units 0-4 白日依山盡 | 5-9 黃河入海流 (stanza 1) | 10-14 欲窮千里目 |
// 15-19 更上一層樓 (stanza 2) | 20-25 白日白日黃河 (stanza 3). Each "，" and
// "。" ends a verse line, each "¤^" a paragraph.
const std::u16string kPoem = u"白日依山盡，黃河入海流。¤^欲窮千里目，更上一層樓。¤^白日白日黃河。";

// "start+length ..." of each span, or the parse error.
std::string spans_of(std::u16string_view typed, std::string* marks = nullptr) {
  const ParsedQuery parsed = parse_query(typed);
  if (!parsed.query) return "error: " + to_utf8(parsed.error.message);
  const SearchableText text(kPoem);
  const QueryHitFinder finder(*parsed.query);
  std::string out;
  for (const FoundSpan& hit : finder.find(text)) {
    if (!out.empty()) out += ' ';
    out.append(std::to_string(hit.first)).append("+").append(std::to_string(hit.length));
    if (marks) {
      if (!marks->empty()) *marks += ' ';
      for (const auto& [b, e] : hit.marks)
        marks->append("[").append(std::to_string(b)).append(",").append(std::to_string(e)).append(")");
    }
  }
  return out;
}

TEST(SpanAlgebra, ThePoemHasTheLinesAndStanzasTheCasesAssume) {
  const SearchableText text(kPoem);
  ASSERT_EQ(text.unit_count(), 26u);
  EXPECT_EQ(text.line_starts(), (std::vector<uint32_t>{0, 5, 10, 15, 20}));
  EXPECT_EQ(text.paragraph_starts(), (std::vector<uint32_t>{0, 10, 20}));
}

struct SpanCase {
  const char16_t* query;
  const char* spans;
};

class SpansOf : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpansOf, Operator) { EXPECT_EQ(spans_of(GetParam().query), GetParam().spans) << to_utf8(GetParam().query); }

INSTANTIATE_TEST_SUITE_P(
    Poem, SpansOf,
    ::testing::Values(
        // Terms: every occurrence; the shortest match at each start.
        SpanCase{u"白日", "0+2 20+2 22+2"}, SpanCase{u"白?依", "0+3"}, SpanCase{u"白*黃", "0+6 20+5 22+3"},
        SpanCase{u"日*黃", "1+5 21+4 23+2"}, SpanCase{u"白??白", ""},
        // Conjunction and choice: the union of the positive operands' spans.
        SpanCase{u"白日 黃河", "0+2 5+2 20+2 22+2 24+2"}, SpanCase{u"白日 白日", "0+2 20+2 22+2"},
        SpanCase{u"白日 -欲窮", ""}, SpanCase{u"白日 -欲窮千里月", "0+2 20+2 22+2"},
        SpanCase{u"白日 | 欲窮", "0+2 10+2 20+2 22+2"}, SpanCase{u"白日 故鄉", ""},
        // NEAR: at most n units between, either order; only minimal covers
        // (白日白日黃河 gives the nearer 白日's span).
        SpanCase{u"白日 NEAR/3 黃河", "0+7 22+4"}, SpanCase{u"黃河 NEAR/3 白日", "0+7 22+4"},
        SpanCase{u"白日 NEAR/2 黃河", "22+4"}, SpanCase{u"白日 NEAR/5 白日", "20+4"},
        SpanCase{u"日 NEAR/1 白", "0+2 20+2 21+2 22+2"},
        // BEFORE: in order.
        SpanCase{u"白日 BEFORE/3 黃河", "0+7 22+4"}, SpanCase{u"黃河 BEFORE/3 白日", ""},
        SpanCase{u"白日 * 樓", "0+20"},
        // Lines and stanzas.
        SpanCase{u"白日 LINE 黃河", "22+4"}, SpanCase{u"白日 LINES/2 黃河", "0+7 22+4"},
        SpanCase{u"白日 STANZA 黃河", "0+7 22+4"}, SpanCase{u"欲窮 STANZA 白日", ""},
        SpanCase{u"欲窮 LINES/3 白日", "0+12 10+12"}, SpanCase{u"盡黃 LINE 河", ""},
        SpanCase{u"白日 黃河 WITHIN(line)", "20+2 22+2 24+2"}, SpanCase{u"白日 -黃河 WITHIN(line)", "0+2"},
        SpanCase{u"白日 欲窮 WITHIN(stanza)", ""}, SpanCase{u"(白日 | 欲窮) WITHIN(line)", "0+2 10+2 20+2 22+2"},
        // A negated side: the spans with no such neighbour.
        SpanCase{u"白日 LINE -黃河", "0+2"}, SpanCase{u"白日 NEAR/1 -黃河", "0+2 20+2"},
        SpanCase{u"-白日 BEFORE/3 黃河", ""}, SpanCase{u"-白日 BEFORE/2 黃河", "5+2"},
        SpanCase{u"黃河 BEFORE/3 -樓", "5+2 24+2"},
        // Nesting: the operands' spans go on up.
        SpanCase{u"(白日 NEAR/3 黃河) LINE 白", "20+6"}, SpanCase{u"(白日 | 更上) BEFORE/2 (黃河 | 層樓)", "15+5 22+4"},
        SpanCase{u"(白日 黃河) NEAR/3 入海", "5+4"}, SpanCase{u"白日 NEAR/3 (黃河 -欲窮)", ""}));

TEST(SpanAlgebra, AHitMarksItsTermsNotTheGapsNorTheNegatedTerms) {
  std::string marks;
  EXPECT_EQ(spans_of(u"白日 NEAR/3 黃河", &marks), "0+7 22+4");
  EXPECT_EQ(marks, "[0,2)[5,7) [0,4)");
  marks.clear();
  EXPECT_EQ(spans_of(u"白日 NEAR/1 -黃河", &marks), "0+2 20+2");
  EXPECT_EQ(marks, "[0,2) [0,2)");
  marks.clear();
  EXPECT_EQ(spans_of(u"白*黃", &marks), "0+6 20+5 22+3");
  EXPECT_EQ(marks, "[0,6) [0,5) [0,3)");
}

// The hits in context of a query: the whole span as the match, the
// punctuation between its units included, with its terms marked.
TEST(SpanAlgebra, HitsInContextShowTheSpanWithItsTermsMarked) {
  const QueryHitFinder finder(*parse_query(u"白日 NEAR/3 黃河").query);
  const std::vector<HitContext> contexts = hit_contexts(kPoem, finder, 2);
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(to_utf8(contexts[0].match), "白日依山盡，黃河");
  EXPECT_EQ(contexts[0].marks, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {6, 8}}));
  EXPECT_EQ(to_utf8(contexts[0].right), "入海");
  EXPECT_EQ(to_utf8(contexts[1].match), "白日黃河");
  EXPECT_EQ(to_utf8(contexts[1].left), "白日");  // the first 白日 of 白日白日黃河
  EXPECT_EQ(count_hits(kPoem, finder, HitSelection::kAll), 2u);
}

// Covers of one pair ordering: a long choice beside a short one still
// gives the minimal covers (the ordering by start alone would not).
TEST(SpanAlgebra, NearWithSpansOfDifferentLengths) {
  const ParsedQuery parsed = parse_query(u"甲 NEAR/1 乙");
  ASSERT_TRUE(parsed.query);
  SpanEvaluator evaluator(*parsed.query);
  // 甲 at [0,1); 乙 as two spans: a long one right after and a short one
  // further on.
  const std::vector<Spans> occurrences = {{{0, 1}}, {{1, 9}, {2, 3}}};
  EXPECT_EQ(evaluator.evaluate(occurrences, {}), (Spans{{0, 3}}));
  // The long one alone: its cover.
  EXPECT_EQ(evaluator.evaluate({{{0, 1}}, {{1, 9}}}, {}), (Spans{{0, 9}}));
}

}  // namespace
}  // namespace corvel
