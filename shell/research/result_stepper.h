#pragma once
// F3 and F4 across the texts of a full-text result: within a text they step
// through its hits as the navigation model does; on its last hit F3 opens
// the next text of the result list at its first hit, and on its first hit
// F4 opens the previous text at its last hit. A plain class, so the tests
// drive it without a window.
//
// The text on screen is placed in the result list by its target line: when
// it is a result, its neighbours are the next and previous results; when
// the reader has stepped off the list (next text, the tree), they are the
// first result after it and the last one before it.
//
// Ownership: points at the navigation model and at the result lines (owned
// by the search), which must outlive it or be unset first.
#include <vector>

namespace corvel {

class NavigationModel;
class TLine;

class ResultStepper {
 public:
  enum class Move { kNone, kWithinText, kNextText, kPreviousText };

  explicit ResultStepper(NavigationModel& navigation) : navigation_(navigation) {}

  // The lines of the last full-text search in result order; null or empty:
  // steps stay within the text.
  void set_results(const std::vector<TLine*>* lines) { lines_ = lines; }

  bool can_next() const;
  bool can_previous() const;
  Move next();
  Move previous();

  // Index in the result list of the text on screen, -1 when it is not one;
  // and the list's length.
  int position() const;
  int result_count() const;

 private:
  int next_result() const;
  int previous_result() const;
  void open_result(int r);

  NavigationModel& navigation_;
  const std::vector<TLine*>* lines_ = nullptr;
};

}  // namespace corvel
