// The embedded pane's paging and zoom rules, without a window.
#include "shell/scans/page_view_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using corvel::PageViewState;
using corvel::page_index_from_text;

namespace {

// Steps in a compact notation: n next, p previous, f first, l last, g<k>
// go to page index k. Applied to a document of `pages` opened at `start`.
struct PagingCase {
  int pages;
  int start;
  std::string steps;
  int expected_page;
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, StepsStayInsideTheDocument) {
  const PagingCase& c = GetParam();
  PageViewState state;
  state.open(c.pages, c.start);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    switch (c.steps[i]) {
      case 'n': state.next(); break;
      case 'p': state.previous(); break;
      case 'f': state.first(); break;
      case 'l': state.last(); break;
      case 'g': {
        std::size_t used = 0;
        const int target = std::stoi(c.steps.substr(i + 1), &used);
        state.go_to(target);
        i += used;
        break;
      }
    }
  }
  EXPECT_EQ(state.current_page(), c.expected_page);
  EXPECT_EQ(state.can_next(), c.expected_page + 1 < c.pages);
  EXPECT_EQ(state.can_previous(), c.expected_page > 0);
}

INSTANTIATE_TEST_SUITE_P(
    PageViewState, Paging,
    ::testing::Values(PagingCase{12, 4, "", 4}, PagingCase{12, 4, "nn", 6}, PagingCase{12, 4, "ppppppp", 0},
                      PagingCase{12, 99, "", 11},       // opened past the end: the last page
                      PagingCase{12, -3, "", 0},        // before the start: the first
                      PagingCase{12, 10, "nnn", 11},    // next stops at the last page
                      PagingCase{12, 5, "lpf", 0}, PagingCase{12, 5, "g9", 9}, PagingCase{12, 5, "g-7", 0},
                      PagingCase{12, 5, "g40", 11}, PagingCase{1, 0, "npl", 0},
                      PagingCase{0, 3, "nplf", -1}));  // no document: no page

TEST(PageViewState, StepsReportWhetherThePageChanged) {
  PageViewState state;
  state.open(3, 2);
  EXPECT_FALSE(state.next());
  EXPECT_TRUE(state.previous());
  EXPECT_FALSE(state.go_to(1));
  EXPECT_TRUE(state.first());
  EXPECT_FALSE(state.previous());
  state.close();
  EXPECT_EQ(state.current_page(), -1);
  EXPECT_FALSE(state.last());
}

TEST(PageViewState, FitsTheWholePageOrItsWidth) {
  PageViewState state;
  // A page 400 by 600 in a viewport 800 by 600: the height decides a whole
  // page, the width a fitted width.
  EXPECT_DOUBLE_EQ(state.factor_for(400, 600, 800, 600), 1.0);
  state.fit_width();
  EXPECT_DOUBLE_EQ(state.factor_for(400, 600, 800, 600), 2.0);
  state.fit_page();
  EXPECT_DOUBLE_EQ(state.factor_for(400, 600, 200, 600), 0.5);
  // A page of no size (a damaged file) is drawn at its printed size, and
  // a fit never goes past the bounds.
  EXPECT_DOUBLE_EQ(state.factor_for(0, 600, 800, 600), 1.0);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 100000, 100000), PageViewState::kMaxZoom);
  EXPECT_DOUBLE_EQ(state.factor_for(100000, 100000, 1, 1), PageViewState::kMinZoom);
  // A fixed factor ignores the viewport.
  state.set_zoom(1.5);
  EXPECT_DOUBLE_EQ(state.factor_for(400, 600, 800, 600), 1.5);
}

TEST(PageViewState, ZoomStepsFromTheFactorShown) {
  PageViewState state;
  state.zoom_in(0.8);  // a fit that came out at 80%: the next step up
  EXPECT_EQ(state.zoom_mode(), PageViewState::ZoomMode::kFixed);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), 0.9);
  state.zoom_in(0.9);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), 1.0);
  state.zoom_out(1.0);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), 0.9);
  // Past the last step: a quarter more each time, up to the bound.
  state.zoom_in(7.5);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), PageViewState::kMaxZoom);
  state.zoom_out(0.12);
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), PageViewState::kMinZoom);
  state.set_zoom(0.0 / 0.0);  // NaN
  EXPECT_DOUBLE_EQ(state.factor_for(1, 1, 1, 1), 1.0);
}

TEST(PageViewState, PageTextGivesAPageIndex) {
  struct Case {
    std::u16string text;
    int index;
  };
  const Case cases[] = {
      {u"38", 37}, {u"1", 0},      {u"", 0},     {u"0", 0},  {u"abc", 0}, {u"7x", 6},
      {u"-3", 0},  {u"00012", 11}, {u"99999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(page_index_from_text(c.text), c.index) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
