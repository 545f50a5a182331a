/*
 * Checks how catalogue elements hold their column values and how parts, books and lines link into
 * a tree. The elements are locals or fields joined by plain pointers, so linking hands over no
 * ownership and a destroyed element has to cut its own links. Page text depends on both the line
 * and the catalogue it points at, while the enclosing book, front matter and category path are
 * found by climbing parent links.
 */
#include "text/element.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvel {
namespace {

struct Columns final : CatalogueColumns {
  // A page of -1 means there is no page column. A line reads these fields through its pointer, so
  // a test can change them midway and see the effect on the next call.
  int columns = 5, title = 1, page = -1;
  int column_count() const override { return columns; }
  int title_column() const override { return title; }
  int page_column() const override { return page; }
};

TEST(ElementTest, EnsureValues_FillsAnEmptyLineOnce) {
  Columns cat;
  TLine line;
  line.set_name(u"舊名");
  line.set_catalogue(&cat);
  line.ensure_values();
  EXPECT_EQ(line.value_count(), 5);
  // Filling the columns leaves the earlier name empty; the second call must then keep what was put
  // in column 1.
  EXPECT_EQ(line.name(), u"");
  line.set_value(1, u"新題");
  line.ensure_values();
  EXPECT_EQ(line.value_count(), 5);
  EXPECT_EQ(line.value(1), u"新題");
}

TEST(ElementTest, EnsureValues_LeavesAShortLineAlone) {
  Columns cat;
  TLine line;
  line.set_catalogue(&cat);
  line.append_value(u"一");
  // One value is enough for the line to count as filled, so it is not padded to five, and column 3
  // has to be read through the accessor that tolerates a missing index.
  line.ensure_values();
  EXPECT_EQ(line.value_count(), 1);
  EXPECT_EQ(line.value_or_empty(3), u"");
}

// A cut runs from an opening mark to the first closing one, without nesting: "a(b(c)d)e" loses
// "(b(c)" and keeps the later ")". Unpaired and full-width marks stay.
TEST(ElementTest, ValueWithoutParentheses) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"金剛經(上)卷(二)", u"金剛經卷"},
      {u"a(b(c)d)e", u"ad)e"},
      {u"未(閉", u"未(閉"},
      {u")先(後", u")先(後"},
      {u"全形（注）", u"全形（注）"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    TLine line;
    line.append_value(c.in);
    // The message gives the length in UTF-16 units, one char per unit, because a char16_t string
    // cannot go to a narrow stream.
    EXPECT_EQ(line.value_without_parentheses(0), c.out) << std::string(c.in.begin(), c.in.end()).size();
  }
}

TEST(ElementTest, PageText_FromPageColumnOrStoredText) {
  Columns cat;
  cat.page = 0;
  TLine line;
  line.set_catalogue(&cat);
  line.append_value(u"12a");
  line.stored_page_text().text = u"99";
  EXPECT_EQ(line.page_text(), u"12a");
  EXPECT_EQ(line.page_number(), 12);
  cat.page = -1;
  EXPECT_EQ(line.page_text(), u"99");
  TLine loose;
  EXPECT_EQ(loose.page_text(), u"");
  EXPECT_EQ(loose.page_number(), 0);
}

// root → part P1 → part P2 → book B → chapter line → sub-line
struct Tree {
  TPart root, p1, p2;
  TBook book;
  TLine chapter, sub;
  Tree() {
    root.set_name(u"根");
    p1.set_name(u"甲部");
    p2.set_name(u"乙部");
    book.set_name(u"書");
    chapter.set_name(u"-目錄-");
    sub.set_name(u"細目");
    root.append_child(&p1);
    p1.append_child(&p2);
    p2.append_child(&book);
    book.append_child(&chapter);
    chapter.append_child(&sub);
  }
};

TEST(ElementTest, Navigation_ClimbsToTheBook) {
  Tree t;
  EXPECT_EQ(enclosing_book(&t.chapter), &t.book);
  EXPECT_EQ(enclosing_book(&t.sub), &t.book);
  EXPECT_EQ(enclosing_book(&t.p2), nullptr);
  EXPECT_EQ(top_line(&t.sub), &t.chapter);
  EXPECT_EQ(top_line(&t.p1), nullptr);
  // The sub-line takes its answer from the chapter above it, so renaming the chapter without its
  // dashes empties the result.
  EXPECT_EQ(front_matter_of(&t.sub), u"-目錄-");
  t.chapter.set_name(u"目錄");
  EXPECT_EQ(front_matter_of(&t.sub), u"");
  EXPECT_EQ(front_matter_index(u"-正文-"), 8);
  EXPECT_EQ(front_matter_index(u"正文"), -1);
}

TEST(ElementTest, CategoryPath_LeavesOutTheRoot) {
  Tree t;
  EXPECT_EQ(category_path(&t.book), u"甲部-乙部-書");
  EXPECT_EQ(category_path(&t.p1), u"甲部");
  EXPECT_EQ(category_path(&t.root), u"");
}

TEST(ElementTest, Children_AppendRemoveIndex) {
  TBook book;
  TLine a, b;
  book.append_child(&a);
  book.append_child(&b);
  EXPECT_EQ(book.index_of_child(&b), 1);
  EXPECT_TRUE(book.remove_child(&a));
  // The second removal fails although a still has the book as its parent: the child list decides,
  // not the parent link.
  EXPECT_FALSE(book.remove_child(&a));
  EXPECT_EQ(book.index_of_child(&b), 0);
  EXPECT_EQ(a.parent(), &book);  // remove_child leaves the parent alone
}

TEST(ElementTest, DestroyingABook_UnlinksItsSubtreeWithoutDeletingIt) {
  TPart part;
  TLine chapter, sub;
  {
    // The inner scope ends the book while the part and both lines live on, so leftover pointers to
    // it would show below.
    TBook book;
    part.append_child(&book);
    book.append_child(&chapter);
    chapter.append_child(&sub);
  }
  EXPECT_EQ(part.child_count(), 0);
  EXPECT_EQ(chapter.parent(), nullptr);
  EXPECT_EQ(sub.parent(), nullptr);
  EXPECT_EQ(chapter.child_count(), 0);
}

TEST(ElementTest, CircularLinks_DoNotHang) {
  auto a = std::make_unique<TLine>();
  auto b = std::make_unique<TLine>();
  a->append_child(b.get());
  b->append_child(a.get());  // a's parent is now b, b's parent a
  EXPECT_EQ(enclosing_book(a.get()), nullptr);
  EXPECT_EQ(top_line(a.get()), nullptr);
  a->set_name(u"甲");
  EXPECT_EQ(category_path(a.get()), u"甲");
  // Detaching one element of the ring empties both child lists and clears b's parent as well.
  a->detach();
  EXPECT_EQ(a->child_count(), 0);
  EXPECT_EQ(b->child_count(), 0);
  EXPECT_EQ(b->parent(), nullptr);
}

TEST(ElementTest, Book_EntriesAndMark) {
  TBook book;
  book.entries().resize(3);
  book.entries()[0].path = u"v1.pdf";
  book.entries()[1].note = u"注";
  book.set_first_free_path(u"v2.pdf");
  // Entry 1 has a note but no path, so it still counts as free; entry 0 is taken.
  EXPECT_EQ(book.entry_path(1), u"v2.pdf");
  EXPECT_EQ(book.entry_note(1), u"注");
  EXPECT_EQ(book.entry_path(7), u"");
  EXPECT_EQ(book.first_entry_path(), u"v1.pdf");
  EXPECT_FALSE(book.IsMarked());
  book.entries()[0].unselectable = true;
  EXPECT_TRUE(book.IsMarked());
  TPart part;
  part.set_expanded(true);
  EXPECT_TRUE(part.IsMarked());
}

}  // namespace
}  // namespace corvel
