#pragma once
// Types a search term as a user does and presses Enter. Chinese is typed
// through an input method, which commits the text in one event; both the
// text and the Enter go to the focus widget, which for an editable combo is
// the combo itself, as it is for a real keyboard.
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "keyboard.h"

namespace corvel::browse_test {

inline void type_term_and_enter(QComboBox* kind_combo, QComboBox* term_combo, const QString& term, int kind) {
  kind_combo->setCurrentIndex(kind);
  term_combo->lineEdit()->clear();
  QVERIFY2(focus_on(term_combo), "the term combo takes the focus");
  QInputMethodEvent typing;
  typing.setCommitString(term);
  QCoreApplication::sendEvent(key_target(), &typing);
  press(Qt::Key_Return);
}

}  // namespace corvel::browse_test
