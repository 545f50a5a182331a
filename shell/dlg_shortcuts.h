#pragma once
// 幫助 > 快捷鍵一覽: every key of the window and what it does, in a list
// read from the window's own actions, so that it always says what the keys
// do now.
#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QTableWidget;

namespace corvel {

struct ShortcutEntry {
  QString keys;     // as the platform writes them, several joined by "、"
  QString command;  // the action's text without its mnemonic, or its tip
};

// The entries of actions that have a key, each key set once, in the order
// given.
QList<ShortcutEntry> shortcut_entries(const QList<QAction*>& actions);

class CDlgShortcuts : public QDialog {
  Q_OBJECT

 public:
  CDlgShortcuts(const QList<ShortcutEntry>& entries, QWidget* parent);
  QTableWidget* table() const { return table_; }

 private:
  QTableWidget* table_;
};

}  // namespace corvel
