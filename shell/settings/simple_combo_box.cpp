/*
 * Keeps a line edit and a permanently visible list in step. A click on an item and the Up and Down
 * keys both end in choose, which selects the row, rewrites the edit and emits chosen. Typing goes
 * through follow_typed_text, which moves the list and leaves the edit alone. Program calls use
 * select_row or set_text, which emit neither chosen nor edited.
 */
#include "shell/settings/simple_combo_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvel {

SimpleComboBox::SimpleComboBox(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), list_(new QListWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit_);
  layout->addWidget(list_, 1);
  // The edit is the one tab stop; the list follows it.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusProxy(edit_);
  edit_->installEventFilter(this);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  // textEdited fires for the user's edits and not for setText, so select_row and set_text do not
  // come back through here. The list has moved before edited goes out, so a handler can read the
  // match from current_row.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    follow_typed_text(text);
    emit edited(text);
  });
}

void SimpleComboBox::set_entries(const QStringList& entries) {
  const QSignalBlocker blocker(list_);
  list_->clear();
  list_->addItems(entries);
}

int SimpleComboBox::count() const { return list_->count(); }

QString SimpleComboBox::entry(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->text() : QString();
}

// Reads the selection, not the list's current item: clearSelection leaves the current item in
// place, so it could still name a row when nothing is selected.
int SimpleComboBox::current_row() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void SimpleComboBox::select_row(int row) {
  const QSignalBlocker blocker(list_);
  // Out of range clears the selection but leaves the edit's text as it was.
  if (row < 0 || row >= list_->count()) {
    list_->clearSelection();
    return;
  }
  list_->setCurrentRow(row);
  list_->scrollToItem(list_->item(row));
  edit_->setText(list_->item(row)->text());
}

QString SimpleComboBox::text() const { return edit_->text(); }

void SimpleComboBox::set_text(const QString& text) { edit_->setText(text); }

void SimpleComboBox::choose(int row) {
  if (row < 0 || row >= list_->count()) return;
  select_row(row);
  edit_->selectAll();
  emit chosen(row);
}

void SimpleComboBox::follow_typed_text(const QString& text) {
  if (text.isEmpty()) return;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
      const QSignalBlocker blocker(list_);
      list_->setCurrentRow(row);
      list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

bool SimpleComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      const int row = current_row();
      // With nothing selected either key goes to row 0; in an empty list choose then refuses it.
      // At the ends next equals row, so Down on row 2 of 3 changes nothing, but the key is still
      // consumed.
      const int next = row < 0 ? 0 : key == Qt::Key_Down ? std::min(row + 1, count() - 1) : std::max(row - 1, 0);
      if (next != row) choose(next);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvel
