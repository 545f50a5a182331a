#pragma once
// Pop-up menus and modal dialogs as a test meets them: opened by a click,
// answered once they are up.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

namespace corvel::popups {

// Runs `act` on the next pop-up menu or modal dialog once it is up (the
// caller then opens it), with the keyboard at it; closes it afterwards when
// a failed check returned early, so that the test goes on. When nothing
// comes up within 10 s the wait ends: the check that expected it fails on
// its own, and a later test's dialog must not be caught.
inline void when_shown(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act, waited] {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) {
      if (++*waited > 1000) {
        poll->stop();
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    QPointer<QWidget> shown(w);
    // Keys go to the focused widget of the active window.
    if (!qobject_cast<QMenu*>(w)) {
      if (!QTest::qWaitForWindowExposed(w)) qWarning("the pop-up was not exposed in time");
      w->activateWindow();
      if (!QTest::qWaitForWindowActive(w, 1000)) QApplication::setActiveWindow(w);
    }
    act(w);
    if (shown && shown->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(shown.data())) dialog->reject();
      else shown->close();
    }
  });
  poll->start();
}

// A right click as the mouse gives it: through the window, so that the
// widget gets its context-menu event too.
inline void right_click(QWidget* widget, QPoint position) {
  QTest::mouseClick(widget->window()->windowHandle(), Qt::RightButton, {}, widget->mapTo(widget->window(), position));
}

}  // namespace corvel::popups
