#pragma once
// Dialog 5242 "選擇閱讀器": one reader, its executable ("位置：", with "瀏覧",
// which picks an executable file) and its page command or, for image books,
// its version text. Opened from a group of the reader settings dialog, whose
// name it carries as its caption.
#include <QDialog>

#include "scans/reader_config.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvel {

class CDlgSelReader : public QDialog {
  Q_OBJECT

 public:
  // path_fixed: the default reader's row, whose path is the desktop's
  // association and is not edited here.
  CDlgSelReader(const QString& caption, ReaderFamily family, const ReaderEntry& entry, bool path_fixed,
                QWidget* parent = nullptr);

  ReaderEntry entry() const;
  QLineEdit* path_edit() const { return path_; }
  QLineEdit* command_edit() const { return command_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* ok_button() const { return ok_; }
  QString path_note() const;

 private:
  void browse();
  // The enabled state follows the path: OK needs one, and the note says
  // when it names no executable file.
  void update_state();

  ReaderFamily family_;
  bool path_fixed_;
  QLineEdit* path_ = nullptr;
  QLineEdit* command_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* path_note_ = nullptr;
};

// Whether path names an executable file (searched in PATH when it has no
// folder).
bool is_executable_file(const QString& path);

}  // namespace corvel
