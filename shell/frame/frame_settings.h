#pragma once
// The main window's side of the settings file: what is read into the
// window's parts while the window is created, and what is collected from
// them when it closes. The file's form is settings_archive.h's; this class
// only knows where each record goes.
//
// Ownership: the window owns this object and every part named in
// FrameSettingsParts, which must outlive it.
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "chars/script_converter.h"
#include "shell/settings/settings_records.h"
#include "text/markup_formatter.h"

class QMainWindow;

namespace corvel {

class BrowsePanels;
class CCoolBar;
class CFShowPane;
class ConcordancePlacement;
class QtFontReferenceWindow;
class TFontAndColor;
struct ReaderConfig;

// The settings file of the program in executable_folder: named after the
// executable (the folder given stands for the executable's; the tests give
// one of their own).
std::string settings_path_for(const QString& executable_folder);

// The parts of the window the settings are read into and taken from.
struct FrameSettingsParts {
  QMainWindow& window;  // placement, docking layout, status bar notes
  CCoolBar& catalogue_bar;
  CCoolBar& list_bar;
  TFontAndColor& catalogue_font;
  // Measures the faces when a stored face is no longer installed.
  const QtFontReferenceWindow& font_window;
  ReaderConfig& reader;
  CFShowPane& pane;  // the notes-open-by-default option
  BrowsePanels& browse;  // the column widths
  ConcordancePlacement& concordance;  // where the hits in context go
  // Where the scan goes beside the text (record 24).
  std::function<ScanSplit()> scan_split;
  std::function<void(ScanSplit)> set_scan_split;
  // Whether the hits in context list the body's hits only (record 25);
  // empty without a hits-in-context page.
  std::function<bool()> body_hits_only;
  std::function<void(bool)> set_body_hits_only;
};

class FrameSettings {
 public:
  // The settings file is named after the executable in settings_folder
  // (the executable's folder, or one a test gives).
  FrameSettings(const FrameSettingsParts& parts, const QString& settings_folder);

  // Where the settings are read from and written to.
  const std::string& path() const { return path_; }
  // Reads the settings file into the window; a missing file keeps every
  // default, a damaged one keeps the records before the damage (and says
  // so in the status bar). Called once while the window is created.
  void load();
  // What load() found wrong with the file and which settings it still gave
  // ("設置文件有損壞：保留了…"), for the start-up dialog; "" when the file was
  // read whole or was not there.
  const std::string& problem() const { return problem_; }
  // Writes every setting to the settings file atomically; false when it
  // cannot be written (the old file is then untouched).
  bool save();
  // Saves once per run, whatever closes the window: false only when this
  // first save failed.
  bool save_once();
  // The window's settings as they would be saved now.
  SettingsRecords capture();
  // The maximised flag read from the file (start-up shows the window
  // maximised when it is set).
  bool zoomed() const { return zoomed_; }
  // True when the file placed the window (start-up then leaves it).
  bool placement_restored() const { return placement_restored_; }
  // Once the window is shown: gives each docked bar the size it had in its
  // docking state, whatever room the restored window has.
  void apply_restored_bar_sizes();
  // The display choices the file held (the defaults when it held none),
  // for the View menu to take once it exists.
  ScriptChoice stored_script() const { return stored_script_; }
  VariantChoice stored_variants() const { return stored_variants_; }

 private:
  void apply(const SettingsRecords& records, int last_record_read);

  FrameSettingsParts parts_;
  QString folder_;
  std::string path_;
  bool zoomed_ = false;
  bool placement_restored_ = false;
  bool saved_ = false;
  bool layout_refused_ = false;
  std::string problem_;
  ScriptChoice stored_script_ = ScriptChoice::kStored;
  VariantChoice stored_variants_ = VariantChoice::kBoth;
  // The two option bytes the file carries without effect, written back as read.
  bool reserved_options_[2] = {true, true};
  // The bar sizes read from the file, for apply_restored_bar_sizes.
  std::optional<std::array<BarSizes, 2>> restored_bar_sizes_;
};

}  // namespace corvel
