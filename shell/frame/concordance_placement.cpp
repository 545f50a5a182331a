#include "shell/frame/concordance_placement.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QStackedWidget>

#include "shell/cool_bar.h"

namespace corvel {
namespace {

constexpr int kBottomBarId = 2210;

}  // namespace

ConcordancePlacement::ConcordancePlacement(QMainWindow& window, QStackedWidget& centre)
    : QObject(&window), window_(window), centre_(centre) {
  bar_ = new CCoolBar(QStringLiteral("檢索上下文"), kBottomBarId, QSize(800, 240), &window);
  // The bottom edge runs under both side bars, so the panel is as wide as
  // the window and the contexts on either side of a hit have room.
  window.setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  window.setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  window.addDockWidget(Qt::BottomDockWidgetArea, bar_);
  bar_->hide();
}

void ConcordancePlacement::set_page(QWidget* page) {
  page_ = page;
  if (page_) page_->installEventFilter(this);
  const bool centre = in_centre_;
  in_centre_ = !centre;  // so that set_in_centre places it
  set_in_centre(centre);
}

void ConcordancePlacement::set_in_centre(bool in_centre) {
  if (in_centre == in_centre_ && page_ && page_->parentWidget()) return;
  const bool shown = page_ && page_shown();
  in_centre_ = in_centre;
  if (!page_) return;
  if (in_centre_) {
    bar_->setWidget(nullptr);
    centre_.addWidget(page_);
    bar_->hide();
  } else {
    centre_.removeWidget(page_);
    centre_.setCurrentIndex(0);
    bar_->setWidget(page_);
  }
  if (shown) show_page();
}

void ConcordancePlacement::show_page() {
  if (!page_) return;
  if (in_centre_) {
    centre_.setCurrentWidget(page_);
  } else {
    bar_->show();
    if (!sized_ && !bar_->isFloating()) {
      // A third of the window, whatever the bar was last given.
      sized_ = true;
      window_.resizeDocks({bar_}, {window_.height() / 3}, Qt::Vertical);
    }
    bar_->raise();
  }
  page_->setFocus(Qt::ShortcutFocusReason);
}

void ConcordancePlacement::show_text() {
  if (in_centre_) centre_.setCurrentIndex(0);
}

bool ConcordancePlacement::page_shown() const {
  if (!page_) return false;
  return in_centre_ ? centre_.currentWidget() == page_ : bar_->isVisible();
}

bool ConcordancePlacement::eventFilter(QObject* watched, QEvent* event) {
  // Escape in the central area goes back to the text.
  if (watched == page_ && in_centre_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    show_text();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace corvel
