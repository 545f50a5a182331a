// Find in page: folded matching and stepping, without a window.
#include "corpus/catalogue/page_find.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(PageFind, FoldsFormsAndCaseAsTheSearchBarDoes) {
  struct Case {
    std::u16string text, query;
    std::vector<uint32_t> starts;
  };
  const Case cases[] = {
      {u"學而時習之，不亦說乎。学而", u"學而", {0, 11}},  // traditional query finds both forms
      {u"學而時習之，不亦說乎。学而", u"学而", {0, 11}},
      {u"Veltar veltar ＶＥＬＴＡＲ", u"VELTAR", {0, 7, 14}},
      {u"啊啊啊啊", u"啊啊", {0, 2}},  // matches do not overlap
      {u"，。", u"，", {0}},         // punctuation is found as typed
      {u"山水", u"", {}},
      {u"山水", u"水山", {}},
  };
  for (const Case& c : cases) {
    PageFind find;
    find.set_text(c.text);
    find.set_query(c.query);
    EXPECT_EQ(find.matches(), c.starts);
  }
}

TEST(PageFind, StepsAndWrapsAndTypingOnKeepsThePlace) {
  PageFind find;
  find.set_text(u"明月 明日 明月 明月", 4);  // the caret after the first word
  find.set_query(u"明");
  EXPECT_EQ(find.current(), 2);  // the first match at or after the caret
  EXPECT_EQ(find.position_text(), u"3 / 4");
  find.set_query(u"明月");  // typing on: the first 明月 at or after the current match
  EXPECT_EQ(find.matches(), (std::vector<uint32_t>{0, 6, 9}));
  EXPECT_EQ(find.position_text(), u"2 / 3");
  find.next();
  find.next();
  EXPECT_EQ(find.position_text(), u"1 / 3");  // wrapped
  find.previous();
  EXPECT_EQ(find.position_text(), u"3 / 3");
  find.set_query(u"星");
  EXPECT_EQ(find.current(), -1);
  EXPECT_EQ(find.position_text(), u"0 / 0");
  find.next();  // nothing to step
  EXPECT_EQ(find.current(), -1);
}

}  // namespace
}  // namespace corvel
