#pragma once
// Dialog 5241 "閱讀器設置": the readers of the four file families, one group
// each ("PDF閱讀器", "DJVU閱讀器", "PDG閱讀器", "CAJ閱讀器"). Each group lists
// the family's default reader, then the readers the user added, with the
// selected one's icon and path beside the list; a double click edits a row
// (dialog 5242), a right click adds or removes one. PDF and DJVU also choose
// between the embedded pane ("内嵌") and the outside reader ("外部") and hold
// the embedded pane's template.
//
// The dialog edits the ReaderSetupModel it is given (a copy of the
// configuration); the caller copies the model's result back on OK.
#include <QDialog>
#include <array>

#include "scans/reader_config.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace corvel {

class ReaderSetupModel;

class CDlgSetup : public QDialog {
  Q_OBJECT

 public:
  explicit CDlgSetup(ReaderSetupModel& model, QWidget* parent = nullptr);

  // ---- a family's controls (the radio buttons and the template edit are
  // null for the families that cannot be embedded) ----
  QTableWidget* list(ReaderFamily family) const { return group(family).list; }
  QLabel* icon_label(ReaderFamily family) const { return group(family).icon; }
  QLineEdit* selected_path(ReaderFamily family) const { return group(family).path; }
  QRadioButton* embedded_button(ReaderFamily family) const { return group(family).embedded; }
  QRadioButton* external_button(ReaderFamily family) const { return group(family).external; }
  QLineEdit* template_edit(ReaderFamily family) const { return group(family).embedded_template; }

  // The captions of the groups, which the sub-dialog takes too.
  static QString group_name(ReaderFamily family);

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Group {
    QTableWidget* list = nullptr;
    QLabel* icon = nullptr;
    QLineEdit* path = nullptr;
    QRadioButton* embedded = nullptr;
    QRadioButton* external = nullptr;
    QLineEdit* embedded_template = nullptr;
  };
  const Group& group(ReaderFamily family) const { return groups_[family_index(family)]; }
  QWidget* build_group(ReaderFamily family);
  // Fills the family's list from the model and shows its selected row.
  void fill_list(ReaderFamily family);
  void show_selected(ReaderFamily family);
  void edit_row(ReaderFamily family, int row);
  void show_list_menu(ReaderFamily family, const QPoint& global_position);

  ReaderSetupModel& model_;
  std::array<Group, kReaderFamilyCount> groups_;
};

}  // namespace corvel
