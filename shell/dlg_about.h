#pragma once
// The about box, headed by the product caption, with a link that opens the
// user manual (when it is there) in the system's default handler, and the
// help dialog behind its button 1001.
#include <QDialog>
#include <QString>

namespace corvel {

// executable folder + "/Veltar續Veltar全文檢索系統使用說明.htm"
QString user_manual_path(const QString& application_folder);

// The help dialog's text: the product name and "使用說明", the features,
// how to work the panes, the edition-folder rules, the reader options and
// the version.
// Where the corpus and the supplementary glyphs come from, and their licences.
QString corpus_credits();
QString help_text();

class CDlgHelp : public QDialog {
  Q_OBJECT

 public:
  explicit CDlgHelp(QWidget* parent);
};

class CDlgAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpButtonId = 1001;

  CDlgAbout(const QString& application_folder, QWidget* parent);

  // Opens the user manual; false (nothing opened) when the file is missing.
  bool open_manual();
  void show_help();

 private:
  QString manual_;
};

}  // namespace corvel
