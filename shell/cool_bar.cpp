#include "shell/cool_bar.h"

#include <QFontDatabase>
#include <QMainWindow>
#include <QResizeEvent>
#include <QTabBar>

namespace corvel {

CCoolBar::CCoolBar(const QString& title, int id, QSize initial_size, QWidget* parent)
    : QDockWidget(title, parent), id_(id) {
  sizes_ = StateSizes{initial_size, initial_size, initial_size};
  setObjectName(QStringLiteral("CCoolBar%1").arg(id));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  // The caption is set in 宋体 where it is installed, else in Tahoma; with
  // neither, the desktop's own face stays.
  for (const QString& face : {QStringLiteral("宋体"), QStringLiteral("Tahoma")}) {
    if (QFontDatabase::hasFamily(face)) {
      QFont caption = font();
      caption.setFamily(face);
      setFont(caption);
      break;
    }
  }
}

CCoolBar::DockState CCoolBar::dock_state() const {
  if (isFloating()) return DockState::kFloating;
  const auto* frame = qobject_cast<const QMainWindow*>(parentWidget());
  const Qt::DockWidgetArea area = frame ? frame->dockWidgetArea(const_cast<CCoolBar*>(this)) : Qt::LeftDockWidgetArea;
  return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? DockState::kHorizontal
                                                                           : DockState::kVertical;
}

QSize CCoolBar::sizeHint() const {
  switch (dock_state()) {
    case DockState::kHorizontal: return sizes_.horizontal;
    case DockState::kVertical: return sizes_.vertical;
    case DockState::kFloating: break;
  }
  return sizes_.floating;
}

void CCoolBar::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  // A hidden bar is not laid out; what it is given then is no choice of
  // the user's.
  if (!isVisible()) return;
  const QSize size = event->size();
  switch (dock_state()) {
    case DockState::kHorizontal: sizes_.horizontal = size; break;
    case DockState::kVertical: sizes_.vertical = size; break;
    case DockState::kFloating: sizes_.floating = size; break;
  }
}

CCoolTabCtrl::CCoolTabCtrl(int id, QWidget* parent) : QTabWidget(parent), id_(id) {
  setObjectName(QStringLiteral("CCoolTabCtrl%1").arg(id));
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
  // Captions are read whole: a strip too narrow for its tabs scrolls
  // instead of cutting them to "目…".
  tabBar()->setElideMode(Qt::ElideNone);
  tabBar()->setUsesScrollButtons(true);
  tabBar()->setExpanding(false);
}

int CCoolTabCtrl::add_page(QWidget* page, const QString& caption) { return addTab(page, caption); }

void CCoolTabCtrl::activate_page(int index) {
  if (index < 0 || index >= count()) return;
  setCurrentIndex(index);
}

TMainTab::TMainTab(int id, QWidget* parent) : CCoolTabCtrl(id, parent) {
  connect(this, &QTabWidget::currentChanged, this, &TMainTab::active_page_changed);
}

}  // namespace corvel
