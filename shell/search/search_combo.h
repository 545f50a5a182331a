#pragma once
// The tool bar's search controls: the search-kind combo (control 1017) and
// the editable search-term combo (1018) whose list is the term history.
// Enter in the term combo asks for the search (and is then handled as
// usual); the combo never adds entries by itself: the history is the
// search controller's.
#include <QComboBox>
#include <string>
#include <vector>

namespace corvel {

class SearchKindCombo : public QComboBox {
  Q_OBJECT

 public:
  // Filled with the kinds' names in the kinds table's order, each item
  // holding its kind (SearchKind) as its data, the first selected.
  explicit SearchKindCombo(QWidget* parent = nullptr);
  // The kind chosen, whatever its place in the list.
  int current_kind() const;
  // Chooses a kind; nothing for one the list does not hold.
  void set_current_kind(int kind);
};

class SearchCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit SearchCombo(QWidget* parent = nullptr);
  // Shows the history as the drop-down list, keeping the edit text.
  void set_history(const std::vector<std::u16string>& history);

 signals:
  void enter_pressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace corvel
