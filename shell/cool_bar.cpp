#include "shell/cool_bar.h"

#include <QFontDatabase>
#include <QTabBar>

namespace corvel {

CCoolBar::CCoolBar(const QString& title, int id, QSize initial_size, QWidget* parent)
    : QDockWidget(title, parent), id_(id), initial_size_(initial_size) {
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

CCoolTabCtrl::CCoolTabCtrl(int id, QWidget* parent) : QTabWidget(parent), id_(id) {
  setObjectName(QStringLiteral("CCoolTabCtrl%1").arg(id));
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
  // A caption too long for its tab is shortened with "...".
  tabBar()->setElideMode(Qt::ElideRight);
  tabBar()->setExpanding(false);
}

int CCoolTabCtrl::AddPage(QWidget* page, const QString& caption) { return addTab(page, caption); }

void CCoolTabCtrl::ActivatePage(int index) {
  if (index < 0 || index >= count()) return;
  setCurrentIndex(index);
}

TMainTab::TMainTab(int id, QWidget* parent) : CCoolTabCtrl(id, parent) {
  connect(this, &QTabWidget::currentChanged, this, &TMainTab::ActivePageChanged);
}

}  // namespace corvel
