/*
 * Tries the navigation model for another hit in the text on screen, and opens a neighbouring
 * result only when there is none. The neighbour is looked up afresh on each call from the model's
 * target line, so no position is stored that could go stale. The can_ queries make the same tests
 * as the steps, so a step returns kNone just when its query is false.
 */
#include "shell/research/result_stepper.h"

#include <algorithm>

#include "shell/navigation_model.h"
#include "text/element.h"

namespace corvel {
namespace {

// First result whose line is not before `line` (results ascend by line).
int first_not_before(const std::vector<TLine*>& lines, int line) {
  auto it = std::lower_bound(lines.begin(), lines.end(), line,
                             [](const TLine* l, int target) { return l->index() < target; });
  return static_cast<int>(it - lines.begin());
}

}  // namespace

int ResultStepper::result_count() const { return lines_ ? static_cast<int>(lines_->size()) : 0; }

int ResultStepper::position() const {
  if (!lines_ || lines_->empty()) return -1;
  const int target = navigation_.target_line();
  const int at = first_not_before(*lines_, target);
  return at < result_count() && (*lines_)[static_cast<size_t>(at)]->index() == target ? at : -1;
}

int ResultStepper::next_result() const {
  if (!lines_ || lines_->empty() || !navigation_.hits().active) return -1;
  const int at = first_not_before(*lines_, navigation_.target_line());
  const int next = position() >= 0 ? at + 1 : at;
  return next < result_count() ? next : -1;
}

int ResultStepper::previous_result() const {
  if (!lines_ || lines_->empty() || !navigation_.hits().active) return -1;
  const int at = first_not_before(*lines_, navigation_.target_line());
  // The entry before at lies before the target line whether or not the target is itself a result,
  // so position() is not needed.
  return at - 1 >= 0 ? at - 1 : -1;
}

bool ResultStepper::can_next() const { return navigation_.can_next_hit() || next_result() >= 0; }

bool ResultStepper::can_previous() const { return navigation_.can_previous_hit() || previous_result() >= 0; }

void ResultStepper::open_result(int r) {
  navigation_.select_line(NavigationModel::kFromFullTextResults, 0, (*lines_)[static_cast<size_t>(r)]->index());
}

ResultStepper::Move ResultStepper::next() {
  if (navigation_.can_next_hit()) {
    navigation_.next_hit();
    return Move::kWithinText;
  }
  const int r = next_result();
  if (r < 0) return Move::kNone;
  open_result(r);
  return Move::kNextText;
}

ResultStepper::Move ResultStepper::previous() {
  if (navigation_.can_previous_hit()) {
    navigation_.previous_hit();
    return Move::kWithinText;
  }
  const int r = previous_result();
  if (r < 0) return Move::kNone;
  open_result(r);
  // Read after open_result, because the hits wanted are those of the text just opened.
  const size_t hits = navigation_.hits().hits.size();
  if (hits > 1) navigation_.go_to_hit(static_cast<uint32_t>(hits - 1));
  return Move::kPreviousText;
}

}  // namespace corvel
