#pragma once
// Dialog 5253 "文件夾設置": the edition folders. A drop-down of the editions
// (1016), the folder edit (1000) with "瀏覽", and the volume list (1053)
// with a check box per volume (on: the user has it), its label and its
// start page; the completeness counts beside it. A right click on a row
// sets the start page of the row, or of all selected rows (dialog 5201).
//
// The dialog edits the FolderSettingsModel it is given; the caller applies
// it on OK.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace corvel {

class FolderSettingsModel;

// The volume list: one row per volume of the edition on show.
class VolumeListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  VolumeListModel(FolderSettingsModel& settings, QObject* parent);
  // The rows selected in the view, asked when a check box is clicked.
  void set_selection_source(std::function<std::vector<int>()> selected_rows) { selected_rows_ = std::move(selected_rows); }
  // The edition on show changed, or its start pages: the rows are read again.
  void reload();
  void rows_changed(const std::vector<int>& rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  void flags_changed();

 private:
  FolderSettingsModel& settings_;
  std::function<std::vector<int>()> selected_rows_;
};

class CDlgFolders : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kEditionComboId = 1016;
  static constexpr int kFolderEditId = 1000;
  static constexpr int kVolumeListId = 1053;

  explicit CDlgFolders(FolderSettingsModel& settings, QWidget* parent = nullptr);

  QComboBox* edition_combo() const { return editions_; }
  QLineEdit* folder_edit() const { return folder_; }
  QTableView* volume_list() const { return volumes_; }
  QString counts_text() const;
  std::vector<int> selected_rows() const;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A right click on `row`: the start-page dialog.
  void edit_start_page(int row);
  void on_edition_changed(int edition);
  void browse();
  void update_counts();

  FolderSettingsModel& settings_;
  QComboBox* editions_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QTableView* volumes_ = nullptr;
  VolumeListModel* list_model_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* present_ = nullptr;
  QLabel* missing_ = nullptr;
};

}  // namespace corvel
