#include "shell/scans/dlg_start_page.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include "shell/scans/folder_settings_model.h"

namespace corvel {

CDlgStartPage::CDlgStartPage(int start_page, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog5201"));
  setWindowTitle(QStringLiteral("起始頁"));
  auto* form = new QFormLayout(this);
  page_edit_ = new QSpinBox(this);
  page_edit_->setObjectName(QStringLiteral("startPage"));
  page_edit_->setRange(kMinStartPage, kMaxStartPage);
  page_edit_->setValue(start_page);
  page_edit_->selectAll();
  form->addRow(QStringLiteral("起始頁："), page_edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  page_edit_->setFocus();
}

int CDlgStartPage::start_page() const {
  // A number typed but not yet taken by the edit counts too.
  page_edit_->interpretText();
  return page_edit_->value();
}

}  // namespace corvel
