#pragma once
// Keys as a keyboard sends them: to the widget that holds the focus, never
// straight to a widget of the test's choosing, so that a key a widget hands
// on (an editable combo to its edit field, say) takes the path it takes for
// a user. The window must be active for the focus to be anywhere.
#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace corvel::browse_test {

// The widget a key goes to: an open menu, else the focus widget, else the
// active window.
inline QWidget* key_target() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

// Gives w the focus as a click or Tab would, first activating its window.
inline bool focus_on(QWidget* w) {
  QWidget* window = w->window();
  if (!window->isVisible()) window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) return false;
  w->setFocus(Qt::TabFocusReason);
  return QApplication::focusWidget() == w || (w->focusProxy() && QApplication::focusWidget() == w->focusProxy());
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = key_target();
  QVERIFY2(target, "no widget has the focus");
  QTest::keyClick(target, key, modifiers);
}

}  // namespace corvel::browse_test
