#pragma once
// The tree and the grids follow a selection moved with the keyboard: the
// text under it opens once the keys pause, so that holding Down skims a
// long list without opening every text on the way, and what is highlighted
// and what the pane shows agree as soon as the reader stops. A click opens
// at once and does not come here.
//
// Ownership: a child of the view it serves; follow is called on the
// user-interface thread, never after the view is gone.
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

namespace corvel {

class SelectionFollower : public QObject {
 public:
  // How long the keys must rest before the selection is opened.
  static constexpr int kPauseMilliseconds = 300;

  SelectionFollower(QObject* parent, std::function<void()> follow) : QObject(parent), follow_(std::move(follow)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kPauseMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { follow_(); });
  }
  // The keyboard moved the selection: (re)starts the pause.
  void moved() { timer_.start(); }
  // A click or a fill came first: nothing is opened for the keys.
  void cancel() { timer_.stop(); }
  bool pending() const { return timer_.isActive(); }

 private:
  std::function<void()> follow_;
  QTimer timer_;
};

}  // namespace corvel
