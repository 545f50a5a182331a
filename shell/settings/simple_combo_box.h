#pragma once
// A combo box whose list is always shown under its edit (the "simple" combo
// box style): one tab stop, the edit holding the focus; Up and Down in the
// edit step through the list, typing scrolls the list to the first entry
// that begins with the text without choosing it, and a click on an entry
// chooses it.
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace corvel {

class SimpleComboBox : public QWidget {
  Q_OBJECT

 public:
  explicit SimpleComboBox(QWidget* parent = nullptr);

  void set_entries(const QStringList& entries);
  int count() const;
  QString entry(int row) const;
  int current_row() const;
  // Selects row (-1: none) and shows its text in the edit, without
  // reporting a choice.
  void select_row(int row);
  QString text() const;
  void set_text(const QString& text);

  QLineEdit* edit() const { return edit_; }
  QListWidget* list() const { return list_; }

 signals:
  // The user chose an entry (click, or Up/Down in the edit).
  void chosen(int row);
  // The user typed into the edit.
  void edited(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(int row);
  void follow_typed_text(const QString& text);

  QLineEdit* edit_;
  QListWidget* list_;
};

}  // namespace corvel
