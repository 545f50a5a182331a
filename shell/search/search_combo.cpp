#include "shell/search/search_combo.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "shell/search/search_controller.h"

namespace corvel {

SearchKindCombo::SearchKindCombo(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("search_kind"));
  setAccessibleName(QStringLiteral("檢索類別"));
  for (const SearchKindInfo& k : search_kinds()) {
    addItem(QString::fromStdU16String(k.name), k.kind);
    // The query language in brief, where the kind is chosen.
    if (k.kind == kQuerySearch) setItemData(count() - 1, QString::fromStdU16String(query_language_summary()), Qt::ToolTipRole);
  }
  setCurrentIndex(0);
}

int SearchKindCombo::current_kind() const {
  const QVariant kind = currentData();
  return kind.isValid() ? kind.toInt() : kFullTextSearch;
}

void SearchKindCombo::set_current_kind(int kind) {
  const int at = findData(kind);
  if (at >= 0) setCurrentIndex(at);
}

SearchCombo::SearchCombo(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("SearchCombo"));
  setAccessibleName(QStringLiteral("檢索詞"));
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // A prefix completion would turn 道 into 道德 as it is typed.
  setCompleter(nullptr);
}

// A keyboard's keys reach the combo, which holds the focus and hands them
// to its edit field by a direct call that no event filter on the field
// sees. A key sent to the field itself is ignored there and comes up to
// the combo, so both ways arrive here exactly once. The edit field's
// returnPressed would not do: it fires a second time when the combo hands
// the ignored key back.
void SearchCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) emit enter_pressed();
  QComboBox::keyPressEvent(event);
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
