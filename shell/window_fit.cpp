/*
 * Shares out the tool bar's width between two combos and sets the smallest size of the window. The
 * constructor records the preferred widths, sets the pane's minimum and installs the event filter;
 * each resize of the bar or window then runs fit(), which measures the other items and gives the
 * combos what is left.
 */
#include "shell/window_fit.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

namespace corvel {

WindowFit::WindowFit(QMainWindow& window, QWidget& pane, QToolBar& tool_bar, QComboBox& kind, QComboBox& term)
    : QObject(&tool_bar),
      window_(window),
      pane_(pane),
      tool_bar_(tool_bar),
      kind_(kind),
      term_(term),
      kind_preferred_(std::max(kind.width(), kKindComboMinimumWidth)),
      term_preferred_(std::max(term.width(), kTermComboMinimumWidth)) {
  const int character = pane.fontMetrics().horizontalAdvance(QChar(0x4E2D));
  // With a character 20 wide this is 16 * 20 + 48 = 368; the floor of 12 keeps it at 240 or more.
  pane.setMinimumWidth(kPaneMinimumCharacters * std::max(character, 12) + 2 * 24);
  tool_bar.installEventFilter(this);
  window.installEventFilter(this);
  fit();
}

int WindowFit::items_width_without_combos() const {
  int width = 0;
  const QLayout* layout = tool_bar_.layout();
  for (int i = 0; layout && i < layout->count(); ++i) {
    const QLayoutItem* item = layout->itemAt(i);
    if (!item || item->widget() == &kind_ || item->widget() == &term_) continue;
    // Tool bar widgets sit inside wrappers; compare against those too.
    if (item->widget() && (item->widget()->isAncestorOf(&kind_) || item->widget()->isAncestorOf(&term_))) continue;
    // Qt's overflow button takes no part in the sum, which is for a bar with everything on it.
    if (item->widget() && item->widget()->objectName() == QLatin1String("qt_toolbar_ext_button")) continue;
    width += item->sizeHint().width() + (layout->spacing() > 0 ? layout->spacing() : 0);
  }
  const QMargins m = layout ? layout->contentsMargins() : QMargins();
  const int handle = tool_bar_.style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, &tool_bar_);
  return width + m.left() + m.right() + handle + 2 * tool_bar_.style()->pixelMetric(QStyle::PM_ToolBarFrameWidth);
}

int WindowFit::tool_bar_minimum_width() const {
  return items_width_without_combos() + kKindComboMinimumWidth + kTermComboMinimumWidth + 8;
}

void WindowFit::fit() {
  // Setting widths can send resize events back through eventFilter(), so a nested call returns.
  if (fitting_) return;
  fitting_ = true;
  const int spare = tool_bar_.width() - items_width_without_combos() - 8;
  const int wanted = kind_preferred_ + term_preferred_;
  int kind = kind_preferred_, term = term_preferred_;
  // With 120 and 200 preferred, a spare of 250 gives term 130 and kind 120; a spare of 190 gives
  // term 96 and kind 94. The constructor keeps both preferences at or above their minimums, as
  // std::clamp requires.
  if (spare < wanted) {
    // The term combo gives way first, down to its minimum, then the kind combo.
    term = std::clamp(spare - kind_preferred_, kTermComboMinimumWidth, term_preferred_);
    kind = std::clamp(spare - term, kKindComboMinimumWidth, kind_preferred_);
  }
  if (kind_.width() != kind) kind_.setFixedWidth(kind);
  if (term_.width() != term) term_.setFixedWidth(term);
  // Below this the search button would leave the bar.
  window_.setMinimumWidth(std::max(tool_bar_minimum_width(), pane_.minimumWidth()));
  fitting_ = false;
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == &tool_bar_ || watched == &window_)) fit();
  return QObject::eventFilter(watched, event);
}

}  // namespace corvel
