#pragma once
// The scanned editions as the window uses them: the corpus catalogue's
// editions (read at open, written at close), the reader configuration, the
// two settings dialogs (43001 readers, 43002 edition folders), and opening a
// page, from a tree item, a grid row or a grid's volume list, in the
// embedded pane or in an outside reader.
//
// A reader is started on its own with its program and an argument list,
// never through a shell, and watched for a moment: a reader that cannot
// start or ends at once with an error is reported in a message box. The
// starter can be replaced (tests record what would be started instead of
// starting it).
//
// Ownership: the main frame owns this object, the catalogues and the pane;
// the catalogue given to open_catalogue must outlive this object or the
// next open_catalogue.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scans/catalogue_editions.h"
#include "scans/open_page.h"
#include "scans/reader_config.h"

class QWidget;

namespace corvel {

class CFileView;
class ReaderLauncher;
class DDir;
class TLine;

// What the editions ask of the main frame.
class ScannedEditionsHost {
 public:
  // A one-button message box.
  virtual void show_message(const QString& text) = 0;
  // A short note in the status bar, for a page that cannot be opened
  // without a message box of its own.
  virtual void show_status_note(const QString& text) = 0;
  // The embedded pane has a page to show: make it visible.
  virtual void show_reader_pane() = 0;
  // The editions or their folders changed: the tree and the grids take the
  // new editions menu, the tree its captions.
  virtual void editions_changed() = 0;
  // The parent of the dialogs.
  virtual QWidget* dialog_parent() = 0;

 protected:
  ~ScannedEditionsHost() = default;
};

// Starts program with arguments; false when it could not start (the
// starter has said so).
using ReaderStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

class ScannedEditions {
 public:
  ScannedEditions(ScannedEditionsHost& host, CFileView* pane);
  ~ScannedEditions();

  ReaderConfig& reader_config() { return readers_; }
  const ReaderConfig& reader_config() const { return readers_; }
  // The desktop's readers for each family (at the main window's creation,
  // after the settings are read).
  void detect_readers();
  void set_reader_starter(ReaderStarter starter) { start_reader_ = std::move(starter); }

  // The corpus catalogue opened: its edition settings are read and its
  // folders walked (a folder that cannot be entered is reported), then the
  // second edition's volume list is read from data_folder.
  void open_catalogue(DDir* corpus, const std::string& data_folder);
  // Why the catalogue's scanned-edition settings (.sds) could not be used
  // at the last open_catalogue, in words for the user; "" when they were
  // read or there were none.
  const std::string& settings_problem() const { return settings_problem_; }
  // Writes the editions back (shutdown).
  void close_catalogue();
  CatalogueEditions* editions() const { return editions_.get(); }

  // The entries of the editions menu: command 45011 + edition and caption.
  std::vector<std::pair<int, QString>> menu_entries() const;

  // Edition command on a line of the corpus catalogue or of the author
  // directory (mapped to its corpus line through column 2).
  void open_edition(int edition, const TLine* line, const DDir* author_directory);
  // A volume picked in a grid's volume list: 0 by the collection mapping,
  // otherwise entry `volume` of the line's book (a line of the author
  // directory is mapped as for the editions).
  void open_volume(const TLine* line, int volume, const DDir* author_directory);
  // open_page: in the embedded pane, or the reader of the file's family.
  // Returns what was done.
  OpenPagePlan::Action open_page(const std::string& file, const std::string& page);

  // The text on screen is now the corpus line's: while the pane shows a
  // page an edition command opened, it turns to this text's page in the
  // same edition, or says "此文無掃描頁" where the text has none there.
  // Nothing else follows (an outside reader, a page from a volume list).
  void follow_text(int corpus_line);
  // The edition the pane follows the text in, -1 for none.
  int followed_edition() const { return followed_edition_; }

  // Command 43001: the reader settings dialog on a copy; OK copies it back.
  void edit_readers();
  // Command 43002: the edition folder dialog; OK stores the folders,
  // missing flags and start pages and walks the folders again.
  void edit_folders();

 private:
  // True when the page went to the embedded pane.
  bool open_lookup(const PageLookup& lookup);
  void report_walk(const WalkOutcome& outcome);

  // The default starter: the reader launched and watched, its failure
  // reported.
  bool start_and_watch(const QString& program, const QStringList& arguments);

  ScannedEditionsHost& host_;
  CFileView* pane_;
  std::unique_ptr<ReaderLauncher> launcher_;
  ReaderConfig readers_;
  std::unique_ptr<CatalogueEditions> editions_;
  std::string settings_problem_;
  ReaderStarter start_reader_;
  int followed_edition_ = -1;
  int followed_line_ = -1;
};

}  // namespace corvel
