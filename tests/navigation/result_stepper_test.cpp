// F3 and F4 across the texts of a result list, without a window.
#include "shell/research/result_stepper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/catalogue/dir_base.h"
#include "shell/navigation_model.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

struct QuietView : NavigationView {
  const HitState* hits = nullptr;
  std::vector<int32_t> render_part(const std::u16string&) override {
    std::vector<int32_t> positions;
    // Positions are made up as 10 * i, so two hits give 0 and 10. With hits inactive the view
    // reports none.
    if (hits && hits->active)
      for (size_t i = 0; i < hits->hits.size(); ++i) positions.push_back(static_cast<int32_t>(10 * i));
    return positions;
  }
  void scroll_to_position(int) override {}
  void select_tree_element(int, int) override {}
};

// One book of three parts; the term 山 is found twice in the first, not in
// the second, once in the third.
class ResultStepperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("corvel-stepper-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    writers::CatalogueRecord c;
    c.kind = 1;
    c.title = c.name = u"測試";
    c.columns = {u"經名", u"著者", u"卷"};
    c.title_column = 0;
    c.number_column = 2;
    c.parts = {{{{1, 0}}, u"測試"}};
    c.books = {{{{0, 0}, {0, 1}, {0, 2}}, u"A"}};
    c.lines = {{{}, u"", {u"C001甲", u"", u"1"}}, {{}, u"", {u"C002乙", u"", u"2"}}, {{}, u"", {u"C003丙", u"", u"3"}}};
    ASSERT_TRUE(writers::write_catalogue((dir_ / "Veltar.sdc").string(), c));
    ASSERT_TRUE(writers::write_book_text((dir_ / "A.sdt").string(),
                                         {10003, {{u"1", u"¤L0001a01¤L山山水"}, {u"2", u"無"}, {u"3", u"青山"}}, u"A"}));
    ASSERT_TRUE(catalogue_.open((dir_ / "Veltar.sdc").string()));
    model_.set_catalogue(&catalogue_);
    model_.hits().term = u"山";
    // The view can be given the hits only now, because the model that owns them is itself built on
    // the view.
    view_.hits = &model_.hits();
    results_ = {catalogue_.line(0), catalogue_.line(2)};
    stepper_.set_results(&results_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  DirBase catalogue_;
  QuietView view_;
  // Declared after view_ and before stepper_, since members are built in this order and each takes
  // the one before.
  NavigationModel model_{view_};
  ResultStepper stepper_{model_};
  std::vector<TLine*> results_;
};

using Move = ResultStepper::Move;

TEST_F(ResultStepperTest, StepsOnToTheNextTextAndBackToThePreviousOnesLastHit) {
  model_.select_line(NavigationModel::kFromFullTextResults, 0, 0);
  EXPECT_EQ(stepper_.position(), 0);
  EXPECT_FALSE(stepper_.can_previous());
  EXPECT_EQ(stepper_.next(), Move::kWithinText);
  EXPECT_EQ(model_.hits().current, 1u);
  EXPECT_EQ(stepper_.next(), Move::kNextText);
  EXPECT_EQ(model_.target_line(), 2);
  EXPECT_EQ(model_.hits().current, 0u);
  EXPECT_EQ(stepper_.position(), 1);
  EXPECT_FALSE(stepper_.can_next());
  EXPECT_EQ(stepper_.next(), Move::kNone);
  EXPECT_EQ(stepper_.previous(), Move::kPreviousText);
  EXPECT_EQ(model_.target_line(), 0);
  EXPECT_EQ(model_.hits().current, 1u);
  EXPECT_EQ(stepper_.previous(), Move::kWithinText);
  EXPECT_FALSE(stepper_.can_previous());
}

TEST_F(ResultStepperTest, OffTheListTheNeighboursAreTheResultsAroundTheText) {
  model_.select_line(NavigationModel::kFromFullTextResults, 0, 0);
  model_.next();  // the part without hits, not in the list
  EXPECT_EQ(model_.target_line(), 1);
  EXPECT_EQ(stepper_.position(), -1);
  EXPECT_TRUE(stepper_.can_next());
  EXPECT_TRUE(stepper_.can_previous());
  EXPECT_EQ(stepper_.next(), Move::kNextText);
  EXPECT_EQ(model_.target_line(), 2);
}

TEST_F(ResultStepperTest, WithoutResultsOrActiveHitsItStaysInTheText) {
  model_.select_line(NavigationModel::kFromFullTextResults, 0, 2);
  stepper_.set_results(nullptr);
  EXPECT_FALSE(stepper_.can_next());
  EXPECT_FALSE(stepper_.can_previous());
  stepper_.set_results(&results_);
  model_.select_line(NavigationModel::kFromTitleAuthorList, 0, 0);  // hits are not active
  EXPECT_FALSE(stepper_.can_next());
  EXPECT_EQ(stepper_.next(), Move::kNone);
}

}  // namespace
}  // namespace corvel
