// Hits that are spans (a query's): located with their marks, painted with
// their terms as hits and the units between as the span's ground, and
// drawn so by the formatter.
#include <gtest/gtest.h>

#include "../formatter/recording_sink.h"
#include "text/hit_paint.h"
#include "text/markup_formatter.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Two spans: 白日…黃河 over units 0-6 (its terms at 0-1 and 5-6) and 白日
// alone at 20-21.
class FixedFinder : public HitFinder {
 public:
  std::vector<FoundSpan> find(const SearchableText&) const override {
    return {FoundSpan{0, 7, {}, {{0, 2}, {5, 7}}}, FoundSpan{20, 2, {}, {{0, 2}}}};
  }
  bool needs_structure() const override { return false; }
};

const std::u16string kPoem = u"白日依山盡，黃河入海流。¤^欲窮千里目，更上一層樓。¤^白日白日黃河。";

TEST(SpanPaint, TermsDrawnAsHitsAndTheGapsAsTheSpansGround) {
  const SearchableText text(kPoem);
  HitState state;
  state.active = true;
  state.term = u"白日 NEAR/3 黃河";
  state.finder = std::make_shared<FixedFinder>();
  state.hits = locate_hits(text, *state.finder);
  ASSERT_EQ(state.hits.size(), 2u);
  EXPECT_EQ(state.hits[0].length, 7u);
  EXPECT_EQ(state.hits[1].offset, text.offset_of(20));

  std::u16string terms, gaps, current;
  for (const HitPaint::Unit& u : plan_hits(kPoem, state).units) {
    (u.gap ? gaps : terms) += kPoem[u.source];
    if (u.current) current += kPoem[u.source];
  }
  EXPECT_EQ(to_utf8(terms), "白日黃河白日");
  EXPECT_EQ(to_utf8(gaps), "依山盡，");
  EXPECT_EQ(to_utf8(current), "白日依山盡，黃河");

  RecordingSink sink;
  MarkupFormatter formatter;
  const std::vector<int32_t> positions = formatter.format(kPoem, sink, &state);
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(to_utf8(sink.coloured_with(formatter_colour::kCurrentHit)), "白日黃河");
  EXPECT_EQ(to_utf8(sink.coloured_with(formatter_colour::kOtherHit)), "白日");
  std::u16string grounded;
  for (const RecordedRun& run : sink.runs)
    if (run.coloured && run.back_rgb == formatter_colour::kCurrentSpanBack) grounded += run.text;
  EXPECT_EQ(to_utf8(grounded), "依山盡，");
}

}  // namespace
}  // namespace corvel
