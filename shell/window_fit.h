#pragma once
// Keeps a small window usable: the reading pane keeps room for a line of
// text while the docked bars give way, and the tool bar's search controls
// stay on the bar (the combos narrow before anything would move into the
// bar's overflow menu).
//
// The fitter watches the tool bar it is given and lives as its child; the
// widgets it resizes belong to the window.
#include <QObject>

class QComboBox;
class QMainWindow;
class QToolBar;
class QWidget;

namespace corvel {

// The narrowest the combos become before the bar would overflow.
inline constexpr int kKindComboMinimumWidth = 72;
inline constexpr int kTermComboMinimumWidth = 96;
// The reading pane's narrowest: this many characters of its font.
inline constexpr int kPaneMinimumCharacters = 16;

class WindowFit : public QObject {
  Q_OBJECT

 public:
  // The combos are widgets on tool_bar, preferred at the widths they have now.
  WindowFit(QMainWindow& window, QWidget& pane, QToolBar& tool_bar, QComboBox& kind, QComboBox& term);

  // Fits the combos to the tool bar's width now (also done on every resize).
  void fit();
  // The smallest width at which every tool bar item is still on the bar.
  int tool_bar_minimum_width() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int items_width_without_combos() const;

  QMainWindow& window_;
  QWidget& pane_;
  QToolBar& tool_bar_;
  QComboBox& kind_;
  QComboBox& term_;
  int kind_preferred_ = 0;
  int term_preferred_ = 0;
  bool fitting_ = false;
};

}  // namespace corvel
