#pragma once
// Types a search term as a user does and presses Enter. Chinese is typed
// through an input method, which commits the text in one event.
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

namespace corvel::browse_test {

inline void type_term_and_enter(QComboBox* kind_combo, QComboBox* term_combo, const QString& term, int kind) {
  kind_combo->setCurrentIndex(kind);
  QLineEdit* edit = term_combo->lineEdit();
  edit->clear();
  edit->setFocus();
  QInputMethodEvent typing;
  typing.setCommitString(term);
  QCoreApplication::sendEvent(edit, &typing);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace corvel::browse_test
