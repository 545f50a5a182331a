#pragma once
// Dialog 5201 "起始頁": one number, the scan page that holds page 1 of the
// printed volume, for one row of the volume list or for all selected rows.
#include <QDialog>

class QSpinBox;

namespace corvel {

class CDlgStartPage : public QDialog {
  Q_OBJECT

 public:
  CDlgStartPage(int start_page, QWidget* parent = nullptr);
  int start_page() const;
  QSpinBox* page_edit() const { return page_edit_; }

 private:
  QSpinBox* page_edit_ = nullptr;
};

}  // namespace corvel
