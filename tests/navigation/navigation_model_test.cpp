/*
 * Drives NavigationModel over a small catalogue and two text files that are written to a temporary
 * folder and opened from there. The model reads its texts from that folder and reports to a
 * RecordingView, whose lists of rendered texts, scrolls and tree selections are what the tests
 * check. Hit positions go the other way: the view returns them from render_part, and the model
 * hands them back in its scroll calls.
 */
#include "shell/navigation_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using writers::Child;

// Keeps the arguments of the calls in order, so back() is the latest one and an empty list proves
// that none was made. hits stays null until SetUp, because the view has to exist before the model.
struct RecordingView : NavigationView {
  const HitState* hits = nullptr;
  std::vector<std::u16string> rendered;
  std::vector<int> scrolls;
  std::vector<std::pair<int, int>> selected;
  int resets = 0;
  void reset_start_line() override { ++resets; }
  std::vector<int32_t> render_part(const std::u16string& text) override {
    rendered.push_back(text);
    // Stands in for the formatter: the i-th hit lands at position 100 * i.
    std::vector<int32_t> positions;
    // One position for each hit located before the text is rendered, so three hits give 0, 100 and
    // 200; while hits are inactive the list stays empty.
    if (hits && hits->active) {
      for (size_t i = 0; i < hits->hits.size(); ++i) positions.push_back(static_cast<int32_t>(100 * i));
    }
    return positions;
  }
  void scroll_to_position(int p) override { scrolls.push_back(p); }
  void select_tree_element(int kind, int index) override { selected.emplace_back(kind, index); }
};

// Books 0 and 1 share the text file "A" (two parts); book 2, "C", opens with
// a heading line over its two parts.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvel-nav-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);

    writers::CatalogueRecord c;
    c.kind = 1;
    c.title = c.name = u"測試";
    c.columns = {u"經名", u"著者", u"卷"};
    c.title_column = 0;
    c.number_column = 2;
    c.parts = {{{{1, 0}, {1, 1}, {1, 2}}, u"測試"}};
    c.books = {{{{0, 0}, {0, 1}}, u"A"}, {{{0, 2}}, u"A"}, {{{0, 3}}, u"C"}};
    c.books[2].heading_count = 1;
    c.lines = {{{}, u"", {u"C001甲", u"", u"1"}},
               {{}, u"", {u"C002乙", u"", u"2"}},
               {{}, u"", {u"C003丙", u"", u"1"}},
               {{{0, 4}, {0, 5}}, u"", {u"目錄", u"", u""}, true},
               {{}, u"", {u"C004丁", u"", u"1"}},
               {{}, u"", {u"C005戊", u"", u"2"}}};
    c.lines[3].heading = true;
    ASSERT_TRUE(writers::write_catalogue((dir_ / "Veltar.sdc").string(), c));
    ASSERT_TRUE(writers::write_book_text((dir_ / "A.sdt").string(),
                                         {10003, {{u"1", u"¤L0001a01¤L甲一"}, {u"2", u"乙二"}}, u"A"}));
    ASSERT_TRUE(writers::write_book_text(
        (dir_ / "C.sdt").string(),
        {10003, {{u"1", u"¤L0002a01¤L明月明月¤L0002a02¤L明月"}, {u"2", u"戊五"}}, u"C"}));
    ASSERT_TRUE(catalogue_.open((dir_ / "Veltar.sdc").string()));
    model_.set_catalogue(&catalogue_);
    view_.hits = &model_.hits();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  DirBase catalogue_;
  RecordingView view_;
  // Declared after view_ and catalogue_, as it is built on the one and given the address of the
  // other; members are destroyed in reverse order, so it goes first.
  NavigationModel model_{view_};
};

// Each catalogue reads the books of its own folder: a second data folder
// opened in the same process (as the tests, the benchmarks and a reopened
// window do) does not redirect the first one's texts.
TEST_F(NavigationTest, TwoDataFoldersEachReadTheirOwnBooks) {
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  fs::copy_file(dir_ / "Veltar.sdc", other / "Veltar.sdc");
  ASSERT_TRUE(writers::write_book_text((other / "A.sdt").string(), {10003, {{u"1", u"別本"}, {u"2", u"乙"}}, u"A"}));
  DirBase other_catalogue;
  ASSERT_TRUE(other_catalogue.open((other / "Veltar.sdc").string()));
  RecordingView other_view;
  NavigationModel other_model{other_view};
  other_model.set_catalogue(&other_catalogue);
  EXPECT_EQ(other_model.data_folder(), other.string());
  EXPECT_EQ(model_.data_folder(), dir_.string());
  // The folder opened last is read first. If the folder were shared by the whole process, model_
  // would now render 別本 as well.
  other_model.first();
  model_.first();
  EXPECT_EQ(other_view.rendered.back(), u"別本");
  EXPECT_EQ(view_.rendered.back(), u"¤L0001a01¤L甲一");
}

TEST_F(NavigationTest, StepsThroughTheCorpusWithTheEnableRulesAtBothEnds) {
  model_.first();
  EXPECT_EQ(view_.rendered.back(), u"¤L0001a01¤L甲一");
  EXPECT_FALSE(model_.can_first());
  EXPECT_FALSE(model_.can_previous());
  EXPECT_TRUE(model_.can_next());
  EXPECT_EQ(model_.target_line(), 0);

  model_.next();
  EXPECT_EQ(model_.current_part(), 1);
  model_.next();  // part 0 of book 1, which reads the same file
  EXPECT_EQ(model_.current_text(), 1);
  EXPECT_EQ(model_.current_part(), 0);
  EXPECT_EQ(model_.target_line(), 2);
  EXPECT_FALSE(model_.can_first());  // same name as book 0, part 0

  model_.last();
  EXPECT_EQ(model_.current_text(), 2);
  EXPECT_EQ(model_.current_part(), 1);
  EXPECT_EQ(model_.target_line(), 5);
  EXPECT_FALSE(model_.can_next());
  EXPECT_FALSE(model_.can_last());
  EXPECT_TRUE(model_.can_first());

  model_.previous();
  model_.previous();  // part 0 of C, then back to the last part of book 1's file
  EXPECT_EQ(model_.current_text(), 1);
  EXPECT_EQ(model_.current_part(), 1);
  EXPECT_EQ(view_.rendered.back(), u"乙二");
}

TEST_F(NavigationTest, AHeadingLineOpensTheFirstTextBeneathIt) {
  model_.open_catalogue_line(3);
  EXPECT_EQ(model_.target_line(), 4);
  EXPECT_EQ(model_.current_text(), 2);
  EXPECT_EQ(model_.current_part(), 0);
}

TEST_F(NavigationTest, TheTreeFollowsTheTextUnlessItAskedForIt) {
  model_.open_catalogue_line(4);
  std::vector<std::pair<int, int>> chain{{2, 0}, {1, 2}, {0, 3}, {0, 4}};
  EXPECT_EQ(view_.selected, chain);
  view_.selected.clear();
  model_.open_catalogue_line(4);  // already synchronised
  EXPECT_TRUE(view_.selected.empty());
  model_.set_requested_by_tree();
  model_.open_catalogue_line(5);
  EXPECT_TRUE(view_.selected.empty());
  EXPECT_EQ(model_.last_synchronised_line(), 5);
}

TEST_F(NavigationTest, HitsAreLocatedAndSteppedOnlyFromFullTextResults) {
  // The term goes in first, since select_line locates the hits. Part 0 of C holds 明月 three times,
  // twice after the first line marker and once after the second.
  model_.hits().term = u"明月";
  model_.select_line(NavigationModel::kFromFullTextResults, 0, 4);
  ASSERT_EQ(model_.hits().hits.size(), 3u);
  EXPECT_EQ(model_.hits().current, 0u);
  EXPECT_FALSE(model_.can_previous_hit());
  EXPECT_TRUE(model_.can_next_hit());
  EXPECT_EQ(view_.scrolls.back(), 0);
  model_.next_hit();
  model_.next_hit();
  EXPECT_EQ(view_.scrolls.back(), 200);
  EXPECT_FALSE(model_.can_next_hit());
  EXPECT_TRUE(model_.can_previous_hit());
  model_.next_hit();  // disabled: nothing happens
  EXPECT_EQ(model_.hits().current, 2u);

  // Stepping to another text keeps the term and locates its hits anew.
  model_.next();
  // Part 1 of C, 戊五, lacks the term: the search stays active with no hits, and the view is told to
  // scroll to -1.
  EXPECT_TRUE(model_.hits().active);
  EXPECT_TRUE(model_.hits().hits.empty());
  EXPECT_EQ(view_.scrolls.back(), -1);

  model_.select_line(NavigationModel::kFromTitleAuthorList, 0, 4);
  EXPECT_FALSE(model_.hits().active);
  EXPECT_TRUE(model_.hits().hits.empty());
  EXPECT_FALSE(model_.can_next_hit());
}

TEST_F(NavigationTest, AnAuthorDirectoryLineOpensTheCatalogueLineInItsColumn2) {
  writers::CatalogueRecord a;
  a.columns = {u"經名", u"著者", u"行"};
  a.parts = {{{{0, 0}}, u"著者"}};
  a.lines = {{{}, u"", {u"C005戊", u"【唐】某", u"5"}}};
  ASSERT_TRUE(writers::write_catalogue((dir_ / "VeltarAuthor.sdd").string(), a));
  DirBase authors;
  ASSERT_TRUE(authors.open((dir_ / "VeltarAuthor.sdd").string()));
  model_.set_author_directory(&authors);
  // The middle argument picks the table: 1 for the author directory here, 0 for the catalogue in
  // the test above.
  model_.select_line(NavigationModel::kFromFullTextResults, 1, 0);
  EXPECT_FALSE(model_.hits().active);
  EXPECT_EQ(model_.target_line(), 5);
  EXPECT_EQ(view_.rendered.back(), u"戊五");
  // authors is a local and is gone before the fixture's model_, so its address is taken back.
  model_.set_author_directory(nullptr);
}

TEST_F(NavigationTest, NothingHappensWithoutACatalogueOrForABadIndex) {
  model_.set_catalogue(nullptr);
  model_.first();
  model_.last();
  EXPECT_FALSE(model_.can_first());
  EXPECT_TRUE(view_.rendered.empty());
  model_.set_catalogue(&catalogue_);
  // Books run from 0 to 2 and lines from 0 to 5, so these three calls are out of range.
  model_.show_part(7, 0);
  model_.open_catalogue_line(-1);
  model_.open_catalogue_line(99);
  EXPECT_TRUE(view_.rendered.empty());
}

}  // namespace
}  // namespace corvel
