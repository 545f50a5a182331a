#include "shell/search/search_combo.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "shell/search/search_controller.h"

namespace corvel {

SearchKindCombo::SearchKindCombo(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("search_kind"));
  setAccessibleName(QStringLiteral("檢索類別"));
  for (int k = 0; k < 3; ++k) addItem(QString::fromStdU16String(search_kind_info(k)->name));
  setCurrentIndex(0);
}

SearchCombo::SearchCombo(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("SearchCombo"));
  setAccessibleName(QStringLiteral("檢索詞"));
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // A prefix completion would turn 道 into 道德 as it is typed.
  setCompleter(nullptr);
  // The edit field has the focus and sees the key first. Its returnPressed
  // signal would not do: the combo hands the ignored key back to the field,
  // which then signals a second time.
  lineEdit()->installEventFilter(this);
}

bool SearchCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) emit enterPressed();
  }
  return QComboBox::eventFilter(watched, event);
}

void SearchCombo::set_history(const std::vector<std::u16string>& history) {
  const QString text = currentText();
  const QSignalBlocker block(this);
  clear();
  for (const std::u16string& h : history) addItem(QString::fromStdU16String(h));
  setCurrentIndex(-1);
  setEditText(text);
}

}  // namespace corvel
