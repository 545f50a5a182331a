/*
 * Edits one reader entry, a path and a second text field, and hands the result back through
 * entry(); nothing is saved here. Typing and browsing both change the path edit, whose textChanged
 * signal runs update_state, so the OK button and the note follow the path whichever way it was
 * set. With a fixed path the edit is read-only and browsing is disabled, and only the second field
 * can change.
 */
#include "shell/scans/dlg_sel_reader.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "scans/reader_detect.h"

namespace corvel {

// A path with a slash is taken as it stands, while a bare name such as "viewer" is looked up on
// the PATH, so a file of that name in the current directory does not count by itself. The isFile
// test is needed because directories commonly carry the executable permission too.
bool is_executable_file(const QString& path) {
  if (path.isEmpty()) return false;
  const QString found = path.contains(QLatin1Char('/')) ? path : QStandardPaths::findExecutable(path);
  const QFileInfo info(found);
  return !found.isEmpty() && info.isFile() && info.isExecutable();
}

CDlgSelReader::CDlgSelReader(const QString& caption, ReaderFamily family, const ReaderEntry& entry, bool path_fixed,
                             QWidget* parent)
    : QDialog(parent), family_(family), path_fixed_(path_fixed) {
  setObjectName(QStringLiteral("dialog5242"));
  setWindowTitle(caption);
  auto* grid = new QGridLayout(this);
  path_ = new QLineEdit(QString::fromStdString(entry.path), this);
  path_->setObjectName(QStringLiteral("readerPath"));
  path_->setReadOnly(path_fixed);
  browse_ = new QPushButton(QStringLiteral("瀏覧"), this);
  browse_->setObjectName(QStringLiteral("browse"));
  browse_->setAutoDefault(false);
  browse_->setEnabled(!path_fixed);
  grid->addWidget(new QLabel(QStringLiteral("位置："), this), 0, 0);
  grid->addWidget(path_, 0, 1);
  grid->addWidget(browse_, 0, 2);
  path_note_ = new QLabel(this);
  path_note_->setObjectName(QStringLiteral("pathNote"));
  grid->addWidget(path_note_, 1, 1, 1, 2);

  command_ = new QLineEdit(QString::fromStdString(entry.second_field), this);
  command_->setObjectName(QStringLiteral("readerCommand"));
  // The second field is one string with two uses: a version number for image books, a command for
  // other families. Only the label tells them apart.
  grid->addWidget(new QLabel(family == ReaderFamily::kImageBooks ? QStringLiteral("版本號：") : QStringLiteral("命令："), this),
                  2, 0);
  grid->addWidget(command_, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("指定頁命令：<file>表示文件名 <page>表示頁碼"), this), 3, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("如果選擇的是圖書閱覽器，則填寫它的版本號"), this), 4, 1, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(QStringLiteral("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  grid->addWidget(buttons, 5, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse_, &QPushButton::clicked, this, &CDlgSelReader::browse);
  connect(path_, &QLineEdit::textChanged, this, &CDlgSelReader::update_state);
  // The path was set before textChanged was connected, so the first state has to be worked out by
  // hand.
  update_state();
  resize(520, sizeHint().height());
}

ReaderEntry CDlgSelReader::entry() const {
  // The path is trimmed just as update_state trims it, so what is returned is what was checked;
  // the command is kept as typed.
  return {path_->text().trimmed().toStdString(), command_->text().toStdString()};
}

QString CDlgSelReader::path_note() const { return path_note_->text(); }

void CDlgSelReader::browse() {
  // Only executable files are offered; the Qt dialog is used because it
  // can filter on that.
  QFileDialog dialog(this, QStringLiteral("選擇閱讀器"));
  dialog.setObjectName(QStringLiteral("browseReader"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  dialog.setNameFilter(QStringLiteral("程序 (*)"));
  const QFileInfo current(path_->text().trimmed());
  // Starts beside the present reader: "/opt/x/viewer" opens /opt/x if that exists. A bare name or
  // a missing directory falls back to /usr/bin.
  dialog.setDirectory(current.isAbsolute() && current.dir().exists() ? current.absolutePath()
                                                                      : QStringLiteral("/usr/bin"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().constFirst();
  path_->setText(chosen);
  // A reader this program knows gets its page command, unless one is
  // written already.
  if (command_->text().isEmpty()) {
    command_->setText(QString::fromStdString(known_template(family_, chosen.toStdString())));
  }
}

void CDlgSelReader::update_state() {
  const QString path = path_->text().trimmed();
  // Only an empty path blocks OK. A path that is not found brings up the note below but can still
  // be accepted.
  ok_->setEnabled(!path.isEmpty());
  // A fixed path is not looked up, as the user could not correct it here.
  if (path.isEmpty() || path_fixed_) {
    path_note_->clear();
  } else if (!is_executable_file(path)) {
    path_note_->setText(QStringLiteral("找不到這個可執行程序。"));
  } else {
    path_note_->clear();
  }
}

}  // namespace corvel
