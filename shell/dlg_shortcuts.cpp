/*
 * Turns the actions handed in into pairs of keys and command names and shows them in a read-only
 * table. shortcut_entries does the gathering and cleaning; the dialog copies its list row for row,
 * without sorting or filtering, and does not follow later changes to the actions.
 */
#include "shell/dlg_shortcuts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvel {

QList<ShortcutEntry> shortcut_entries(const QList<QAction*>& actions) {
  QList<ShortcutEntry> entries;
  QSet<QString> seen;
  for (const QAction* action : actions) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
      if (!key.isEmpty()) keys << key.toString(QKeySequence::NativeText);
    if (keys.isEmpty()) continue;
    const QString joined = keys.join(QStringLiteral("、"));
    // The whole joined set is compared, so "F3" and "F3、Ctrl+G" both stay; for equal sets the
    // first action given wins.
    if (seen.contains(joined)) continue;
    seen.insert(joined);
    QString text = action->text();
    text = text.left(text.indexOf(QChar(u'\t')) >= 0 ? text.indexOf(QChar(u'\t')) : text.size());
    // The bracketed form has to be tried first: "打印(&P)..." loses "(&P)" whole and, after the next
    // step, reads "打印", where removing "&" alone would leave "(P)".
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    text.remove(QStringLiteral("..."));
    if (text.isEmpty()) text = action->toolTip();
    entries.append({joined, text.trimmed()});
  }
  return entries;
}

CDlgShortcuts::CDlgShortcuts(const QList<ShortcutEntry>& entries, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("shortcuts"));
  setWindowTitle(QStringLiteral("快捷鍵一覽"));
  table_ = new QTableWidget(static_cast<int>(entries.size()), 2, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("按鍵"), QStringLiteral("作用")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int row = 0; row < entries.size(); ++row) {
    table_->setItem(row, 0, new QTableWidgetItem(entries[row].keys));
    table_->setItem(row, 1, new QTableWidgetItem(entries[row].command));
  }
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button carries the reject role, so the box emits rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(buttons);
  resize(420, 520);
}

}  // namespace corvel
