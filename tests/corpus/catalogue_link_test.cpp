// Linking, lookups and the per-text selection, on catalogues from the writer.
#include <gtest/gtest.h>

#include "corpus/catalogue/dir_base.h"
#include "test_files.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel {
namespace {
using testing::TempDir;
using writers::Child;

writers::LineRecord line(std::u16string number, std::vector<Child> children = {}) {
  writers::LineRecord l;
  l.values = {number, u"t" + number};
  l.name = u"t" + number;
  l.children = std::move(children);
  return l;
}

writers::BookRecord book(std::vector<Child> children, int32_t heading = 0, bool unselectable = false) {
  writers::BookRecord b;
  b.children = std::move(children);
  b.heading_count = heading;
  b.entries[0].unselectable = unselectable;
  return b;
}

writers::CatalogueRecord base() {
  writers::CatalogueRecord c;
  c.kind = 0;
  c.columns = {u"no", u"title"};
  c.number_column = 0;
  c.title_column = 1;
  return c;
}

class Opened {
 public:
  explicit Opened(const writers::CatalogueRecord& c) {
    EXPECT_TRUE(writers::write_catalogue(dir_.file("c.sdc"), c));
    ok_ = d.open(dir_.file("c.sdc"));
  }
  bool ok() const { return ok_; }
  DDir d;

 private:
  TempDir dir_;
  bool ok_ = false;
};

TEST(LinkCatalogue, IndexesParentsAndOutOfRangeChildren) {
  auto c = base();
  c.parts = {{{{2, 1}, {1, 0}}, u"root"}, {{{7, 0}}, u"p1"}};
  c.books = {book({{0, 0}, {0, 1}, {0, 5}, {1, 9}})};
  c.lines = {line(u"1"), line(u"2", {{0, 0}})};
  Opened o(c);
  ASSERT_TRUE(o.ok());
  DDir& d = o.d;
  EXPECT_EQ(d.part(1)->index(), 1);
  EXPECT_EQ(d.line(1)->index(), 1);
  EXPECT_EQ(d.part(1)->parent(), d.part(0));
  EXPECT_EQ(d.part(1)->child(0), nullptr);  // kind 7
  EXPECT_EQ(d.book(0)->child(2), nullptr);  // line 5
  EXPECT_EQ(d.book(0)->child(3), nullptr);  // book 9
  // Line 0 is a child of book 0 and of line 1; lines link last.
  EXPECT_EQ(d.line(0)->parent(), d.line(1));
  EXPECT_EQ(d.book(0)->catalogue(), &d);
  EXPECT_EQ(d.element(2, 1), d.part(1));
  EXPECT_EQ(d.element(1, 0), d.book(0));
  EXPECT_EQ(d.element(0, 1), d.line(1));
  EXPECT_EQ(d.element(0, 2), nullptr);
  EXPECT_EQ(d.element(0, -1), nullptr);
  EXPECT_EQ(d.element(3, 0), nullptr);
  EXPECT_EQ(d.line(-1), nullptr);
  EXPECT_EQ(d.column_value(1, 1), u"t2");
  EXPECT_EQ(d.column_value(1, 2), u"");
  EXPECT_EQ(d.column_value(1, -1), u"");
  EXPECT_EQ(d.column_value(9, 0), u"");
}

TEST(LinkCatalogue, PlainBooksHaveNoHeadingAndAreSelectable) {
  auto c = base();
  c.books = {book({}), book({}, 1), book({}, 0, true), book({}), book({}, -3)};
  Opened o(c);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.d.plain_book_count(), 3);
}

// Cycles in the child links: every climb and every walk down must end.
struct CycleCase {
  const char* name;
  std::vector<writers::PartRecord> parts;
  std::vector<writers::BookRecord> books;
  std::vector<writers::LineRecord> lines;
};

size_t count_reachable_walks(const DirBase& d, const TElement* root, size_t limit) {
  // A plain depth-first walk without a visited set: it only ends when the
  // links hold no cycle.
  std::vector<const TElement*> stack{root};
  size_t visits = 0;
  while (!stack.empty() && visits < limit) {
    const TElement* e = stack.back();
    stack.pop_back();
    ++visits;
    for (int i = 0; i < e->child_count(); ++i) {
      if (e->child(i)) stack.push_back(e->child(i));
    }
  }
  (void)d;
  return visits;
}

class CycleTest : public ::testing::TestWithParam<CycleCase> {};

TEST_P(CycleTest, LinksHoldNoCycle) {
  const CycleCase& k = GetParam();
  auto c = base();
  c.parts = k.parts;
  c.books = k.books;
  c.lines = k.lines;
  Opened o(c);
  ASSERT_TRUE(o.ok());
  const DDir& d = o.d;
  std::vector<const TElement*> all;
  for (int i = 0; i < d.part_count(); ++i) all.push_back(d.part(i));
  for (int i = 0; i < d.book_count(); ++i) all.push_back(d.book(i));
  for (int i = 0; i < d.line_count(); ++i) all.push_back(d.line(i));
  const size_t n = all.size();
  for (const TElement* e : all) {
    // climbing
    size_t steps = 0;
    for (const TElement* p = e->parent(); p; p = p->parent()) ASSERT_LE(++steps, n);
    // walking down: a finite walk visits fewer nodes than the limit
    EXPECT_LT(count_reachable_walks(d, e, 1000), 1000u);
    // every parent still holds the element as a child
    if (e->parent()) {
      EXPECT_GE(e->parent()->index_of_child(e), 0);
    }
    enclosing_book(e);
    top_line(e);
    category_path(e);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CycleTest,
    ::testing::Values(
        CycleCase{"SelfChild", {}, {}, {line(u"1", {{0, 0}})}},
        CycleCase{"TwoLines", {}, {book({{0, 0}})}, {line(u"1", {{0, 1}}), line(u"2", {{0, 0}})}},
        CycleCase{"PartBookLineLoop", {{{{1, 0}}, u"r"}}, {book({{0, 0}})}, {line(u"1", {{2, 0}})}},
        CycleCase{"LoopBesideTree",
                  {{{{1, 0}}, u"r"}},
                  {book({{0, 0}, {0, 1}})},
                  {line(u"1", {{0, 2}}), line(u"2"), line(u"3", {{0, 0}}), line(u"4", {{0, 3}, {0, 3}})}},
        CycleCase{"UnreachableLoop", {{{}, u"r"}}, {}, {line(u"1", {{0, 1}}), line(u"2", {{0, 2}}), line(u"3", {{0, 0}})}},
        CycleCase{"ChildOfTwoParents", {{{{0, 0}}, u"r"}}, {book({{0, 0}})}, {line(u"1", {{1, 0}})}}),
    [](const auto& info) { return std::string(info.param.name); });

// What linking finds wrong is described for the user; a sound tree (a
// heading line over its texts included) has nothing to say.
struct DamageCase {
  const char* name;
  std::vector<writers::BookRecord> books;
  std::vector<writers::LineRecord> lines;
  const char* said;  // "" for none
};

class LinkDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(LinkDamage, IsDescribed) {
  const DamageCase& k = GetParam();
  auto c = base();
  c.parts = {{{}, u"r"}};
  for (size_t b = 0; b < k.books.size(); ++b) c.parts[0].children.push_back({1, static_cast<uint32_t>(b)});
  c.books = k.books;
  c.lines = k.lines;
  Opened o(c);
  ASSERT_TRUE(o.ok());
  const std::string said = o.d.link_damage();
  if (!*k.said) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_NE(said.find(k.said), std::string::npos) << said;
    EXPECT_EQ(said.rfind("目錄樹已損壞：", 0), 0u) << said;
  }
}

writers::LineRecord in_book(writers::LineRecord l, int32_t b) {
  l.book_index = b;
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LinkDamage,
    ::testing::Values(
        DamageCase{"Sound", {book({{0, 0}, {0, 2}}), book({{0, 3}})},
                   {in_book(line(u"1", {{0, 1}}), 0), in_book(line(u"2"), 0), in_book(line(u"3"), 0), in_book(line(u"4"), 1)},
                   ""},
        DamageCase{"ChildPastTheList", {book({{0, 0}, {0, 7}})}, {in_book(line(u"1"), 0)}, "第 1 部的子項指向不存在的第 8 行"},
        DamageCase{"ClaimedTwice", {book({{0, 0}}), book({{0, 0}, {0, 1}})}, {in_book(line(u"1"), 0), in_book(line(u"2"), 1)},
                   "第 1 行同時是第 1 部和第 2 部的子項"},
        DamageCase{"LinkLeadingBackUp", {book({{0, 0}})},
                   {in_book(line(u"1"), 0), in_book(line(u"2", {{0, 2}}), 0), in_book(line(u"3", {{0, 1}}), 0)},
                   "的子項又是它的上層（第 2 行），連結已切斷"},
        DamageCase{"LineOutsideTheTree", {book({{0, 0}})}, {in_book(line(u"1"), 0), in_book(line(u"2"), 0)},
                   "第 2 行不在目錄樹中"},
        DamageCase{"BookRecordedWrongly", {book({{0, 0}}), book({{0, 1}})}, {in_book(line(u"1"), 0), in_book(line(u"2"), 0)},
                   "第 2 行記的所屬部（第 1 部）與目錄樹中的（第 2 部）不同"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkCatalogue, DeepChainIsLinkedWithoutRecursion) {
  auto c = base();
  const uint32_t n = 200000;
  c.books = {book({{0, 0}})};
  for (uint32_t i = 0; i < n; ++i) c.lines.push_back(line(u"1", i + 1 < n ? std::vector<Child>{{0, i + 1}} : std::vector<Child>{{0, 0}}));
  Opened o(c);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.d.line(static_cast<int>(n - 1))->child(0), nullptr);  // the link back to the top
  EXPECT_EQ(o.d.line(0)->parent(), o.d.book(0));
  EXPECT_EQ(enclosing_book(o.d.line(static_cast<int>(n - 1))), o.d.book(0));
}

// find line by number: lines are numbered by their first column.
struct FindCase {
  int book;
  int number;
  int expected;  // line index, -1 none
};

class FindLineByNumber : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindLineByNumber, WalksFromTheBooksFirstLine) {
  auto c = base();
  // book 0: a part first, then line 1 (number 3); the list goes on 4, 4, 6, "x", 9
  // book 1: first child line 5 ("x" reads as 0); book 2: no line
  c.parts = {{{}, u"r"}};
  c.books = {book({{2, 0}, {0, 1}, {0, 2}}), book({{0, 5}}), book({{2, 0}})};
  c.lines = {line(u"2"), line(u"3"), line(u"04"), line(u"4"), line(u"6"), line(u"x"), line(u"9")};
  Opened o(c);
  ASSERT_TRUE(o.ok());
  const FindCase& k = GetParam();
  TLine* found = o.d.find_line_by_number(k.book, k.number);
  EXPECT_EQ(found ? found->index() : -1, k.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindLineByNumber,
                         ::testing::Values(FindCase{0, 3, 1},    // the first child line itself
                                           FindCase{0, 4, 2},    // "04" reads as 4, the first of two
                                           FindCase{0, 6, 4},    // further down the list
                                           FindCase{0, 5, -1},   // 6 comes first
                                           FindCase{0, 2, -1},   // line 0 lies before the book's first line
                                           FindCase{0, 9, 6},    // "x" reads as 0, below 9: the walk goes on
                                           FindCase{1, 0, 5},    // "x" reads as 0
                                           FindCase{1, 9, 6},
                                           FindCase{1, 10, -1},  // end of the list
                                           FindCase{2, 3, -1},   // no child line
                                           FindCase{3, 3, -1},   // no such book
                                           FindCase{-1, 3, -1}),
                         [](const auto& info) {
                           const FindCase& k = info.param;
                           return "Book" + std::to_string(k.book + 1) + "Number" + std::to_string(k.number);
                         });

TEST(SavedSelection, AppliedToTextsInBookOrderThenForgotten) {
  auto c = base();
  // book 0 has a heading line (line 0) before its texts 1, 2; book 1 holds
  // a part (a slot without a text) and line 3.
  c.parts = {{{}, u"r"}};
  c.books = {book({{0, 0}, {0, 1}, {0, 2}}, 1), book({{2, 0}, {0, 3}})};
  c.lines = {line(u"0"), line(u"1"), line(u"2"), line(u"3")};
  TempDir dir;
  ASSERT_TRUE(writers::write_catalogue(dir.file("c.sdc"), c));
  DDir d;
  d.hand_over_saved_selection({true, false, false, true}, {5, 0, 9, 2});
  ASSERT_TRUE(d.open(dir.file("c.sdc")));
  EXPECT_FALSE(d.text_selected(0));
  EXPECT_TRUE(d.text_selected(1));
  EXPECT_FALSE(d.text_selected(2));
  EXPECT_TRUE(d.text_selected(3));
  EXPECT_EQ(d.text_value(0), -1);
  EXPECT_EQ(d.text_value(1), 4);
  EXPECT_EQ(d.text_value(2), -1);
  EXPECT_EQ(d.text_value(3), 1);
  EXPECT_FALSE(d.has_saved_selection());

  // What the shell collects before a reload brings the same state back.
  std::vector<bool> flags;
  std::vector<int> values;
  d.collect_saved_selection(flags, values);
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(values, (std::vector<int>{5, 0, 0, 2}));
  d.hand_over_saved_selection(flags, values);
  ASSERT_TRUE(d.open(dir.file("c.sdc")));
  EXPECT_TRUE(d.text_selected(3));
  EXPECT_EQ(d.text_value(1), 4);

  // A plain reload without a handover starts afresh.
  ASSERT_TRUE(d.open(dir.file("c.sdc")));
  EXPECT_FALSE(d.text_selected(1));
  EXPECT_EQ(d.text_value(1), -1);
}

TEST(SavedSelection, ShorterListsAndAFailedOpen) {
  auto c = base();
  c.books = {book({{0, 0}, {0, 1}})};
  c.lines = {line(u"0"), line(u"1")};
  TempDir dir;
  ASSERT_TRUE(writers::write_catalogue(dir.file("c.sdc"), c));
  DDir d;
  d.hand_over_saved_selection({true}, {});
  EXPECT_FALSE(d.open(dir.file("missing.sdc")));
  EXPECT_TRUE(d.has_saved_selection());  // kept for the next load
  ASSERT_TRUE(d.open(dir.file("c.sdc")));
  EXPECT_TRUE(d.text_selected(0));
  EXPECT_FALSE(d.text_selected(1));
  EXPECT_EQ(d.text_value(0), -1);
}

TEST(AuthorAliases, RebuiltFromTheStoredTable) {
  auto c = base();
  c.lines = {line(u"1"), line(u"2")};
  c.authors = {{u"唐", {{u"太宗皇帝", {{0, 0}}}, {u"李世民", {{0, 1}}}}}};
  Opened o(c);
  ASSERT_TRUE(o.ok());
  const auto& entries = o.d.author_aliases().entries();
  ASSERT_FALSE(entries.empty());
  // entry 0 is (李世民, 太宗皇帝): it collects the lines of 太宗皇帝
  EXPECT_EQ(entries[0].lines, (std::vector<TLine*>{o.d.line(0)}));
  EXPECT_EQ(entries[1].lines, (std::vector<TLine*>{o.d.line(1)}));
}

TEST(LineColumns, CatalogueServesItsLines) {
  auto c = base();
  c.columns = {u"a", u"b", u"c", u"d", u"e"};
  c.title_column = 1;
  c.page_column = 0;
  writers::LineRecord empty;
  empty.name = u"kept until filled";
  c.lines = {empty};
  Opened o(c);
  ASSERT_TRUE(o.ok());
  TLine& l = *o.d.line(0);
  EXPECT_EQ(l.value_count(), 0);  // as stored
  l.ensure_values();
  EXPECT_EQ(l.value_count(), 5);
  EXPECT_EQ(l.name(), u"");
  EXPECT_EQ(l.page_text(), u"");
}

}  // namespace
}  // namespace corvel
