// Hits in context on small stored texts: the match is what was found, the
// contexts are the shown characters either side, and the label and offset
// are those the hit locator gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus/results/hit_context.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Runs hit_contexts over a table of small stored texts and compares each hit, in order, with a
// hand-written expectation. A Case supplies the text, the term and the width, and its list of Want
// gives the expected hits. The parameterised test also asks locate_hits for the same term, and
// both must agree on the number of hits, the labels and the offsets. A separate test checks that a
// body-only selection narrows the contexts and count_hits alike.
struct Want {
  std::u16string label, left, match, right;
  TextPlace place = TextPlace::kBody;
  // Set where the heading/body boundary cut the context short, not where the width ran out or the
  // text itself ended.
  bool left_stops = false, right_stops = false;
};

struct Case {
  const char* name;
  std::u16string stored, term;
  // Counted in UTF-16 units of shown text on each side: punctuation counts, markup does not.
  size_t width;
  std::vector<Want> hits;
};

// googletest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HitContextTest : public ::testing::TestWithParam<Case> {};

TEST_P(HitContextTest, CutsTheShownTextAroundEachHit) {
  const Case& c = GetParam();
  const std::vector<HitContext> got = hit_contexts(c.stored, c.term, c.width);
  const std::vector<HitRecord> located = locate_hits(c.stored, c.term);
  // Both sizes are asserted, since the loop indexes all three lists with the same i.
  ASSERT_EQ(got.size(), c.hits.size());
  ASSERT_EQ(got.size(), located.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(to_utf8(trimmed_label(got[i].label)), to_utf8(c.hits[i].label));
    EXPECT_EQ(to_utf8(got[i].left), to_utf8(c.hits[i].left));
    EXPECT_EQ(to_utf8(got[i].match), to_utf8(c.hits[i].match));
    EXPECT_EQ(to_utf8(got[i].right), to_utf8(c.hits[i].right));
    // The raw label is compared here, untrimmed, so it must equal the locator's exactly.
    EXPECT_EQ(got[i].label, located[i].label);
    EXPECT_EQ(got[i].offset, located[i].offset);
    EXPECT_EQ(got[i].place, c.hits[i].place);
    EXPECT_EQ(got[i].left_stops, c.hits[i].left_stops);
    EXPECT_EQ(got[i].right_stops, c.hits[i].right_stops);
  }
}

// In HalfPairNeverCut the character before the hit takes two UTF-16 units, so width 1 leaves the
// left side empty. In NeverHalfAGroup 二 uses one of two units and the bracketed group does not fit
// in the other, so it is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitContextTest,
    ::testing::Values(
        Case{"LinesAndPunctuation", u"¤L0001a01¤L床前明月光，疑是地上霜。¤^¤L0001a02¤L舉頭望明月，低頭思故鄉。", u"明月", 3,
             {{u"0001a01", u"床前", u"明月", u"光，疑"}, {u"0001a02", u"舉頭望", u"明月", u"，低頭"}}},
        Case{"RevisedReadingOnly", u"甲¤X乙>丙§X丁戊", u"丙丁", 2, {{u"", u"甲", u"丙丁", u"戊"}}},
        Case{"NoteLabelNotContent", u"天¤#注#內容§#地", u"注地", 5, {{u"", u"天", u"注地", u""}}},
        Case{"DiscardedTextBefore", u"前文¤~後文明月", u"明月", 4, {{u"", u"後文", u"明月", u""}}},
        Case{"PhraseOverPunctuation", u"山明，月光", u"明月", 1, {{u"", u"山", u"明，月", u"光"}}},
        Case{"PhraseOverLineMarker", u"¤L0001a01¤L山明¤L0001a02¤L月光", u"明月", 2, {{u"0001a01", u"山", u"明月", u"光"}}},
        Case{"FoldedForms", u"大學之道", u"学之", 2, {{u"", u"大", u"學之", u"道"}}},
        Case{"OverlappingHits", u"哈哈哈", u"哈哈", 1, {{u"", u"", u"哈哈", u"哈"}, {u"", u"哈", u"哈哈", u""}}},
        Case{"WidthZero", u"一二三", u"二", 0, {{u"", u"", u"二", u""}}},
        Case{"HalfPairNeverCut", u"\U00020000明月", u"明月", 1, {{u"", u"", u"明月", u""}}},
        Case{"NotFound", u"¤L0001a01¤L山水", u"明月", 3, {}},
        Case{"TermWithLineMark", u"山\\水", u"山\\水", 3, {}},
        // A context keeps to its side of the heading/body boundary.
        Case{"BodyHitStopsAtTheHeading", u"¤@詠弓§@¤^¤|【唐】李世民§|¤^上弦明月半，激箭", u"明月", 15,
             {{u"", u"上弦", u"明月", u"半，激箭", TextPlace::kBody, true, false}}},
        Case{"TitleHitStopsAtTheBody", u"¤@明月篇§@¤^明月光", u"明月", 3,
             {{u"", u"", u"明月", u"篇", TextPlace::kTitle, false, true},
              {u"", u"", u"明月", u"光", TextPlace::kBody, true, false}}},
        Case{"BylineHit", u"¤@題§@¤^¤|【唐】明月§|¤^正文", u"明月", 1,
             {{u"", u"】", u"明月", u"", TextPlace::kByline, false, true}}},
        Case{"FarFromTheHeadingNoStop", u"¤@題§@¤^一二三四明月", u"明月", 2,
             {{u"", u"三四", u"明月", u"", TextPlace::kBody, false, false}}},
        Case{"NeverHalfAGroup", u"一[木*目]二明月", u"明月", 2, {{u"", u"二", u"明月", u""}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HitContextTest, BodyOnly_LeavesOutTheHeadingsHits) {
  const std::u16string stored = u"¤@明月篇§@¤^¤|【唐】明月§|¤^明月光";
  // One hit each in title, byline and body makes three.
  EXPECT_EQ(hit_contexts(stored, u"明月", 3).size(), 3u);
  const std::vector<HitContext> body = hit_contexts(stored, u"明月", 3, HitSelection::kBodyOnly);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0].place, TextPlace::kBody);
  // The body opens with the hit, so the left context is empty and only the stop mark shows.
  EXPECT_EQ(to_utf8(shown_left(body[0])), "‖");
  EXPECT_EQ(count_hits(stored, u"明月", HitSelection::kBodyOnly), 1u);
  EXPECT_EQ(count_hits(stored, u"明月", HitSelection::kAll), 3u);
}

}  // namespace
}  // namespace corvel
