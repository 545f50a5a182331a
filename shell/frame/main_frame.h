#pragma once
// CMainFrame: the one top-level window. It owns the panes (tool bar with
// the search controls, the catalogue bar on the left, the list bar on the
// right, the splitter that stacks the text view over the embedded reader
// view, the status bar), the open catalogue directories and the navigation
// model, and binds the commands of command_table.h to them. What a command
// does lives in the model and the tables; the frame only wires and shows.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/fonts.h"
#include "scans/reader_config.h"
#include "shell/browse/browse_panels.h"
#include "shell/command_table.h"
#include "shell/corpus_directories.h"
#include "shell/device_fonts.h"
#include "shell/navigation_model.h"
#include "shell/research/research_host.h"
#include "shell/scans/file_view.h"
#include "shell/scans/scanned_editions.h"
#include "shell/settings/settings_records.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace corvel {

class CCoolBar;
class CharacterCardController;
class ConcordancePlacement;
class FrameFonts;
class FrameSettings;
class DisplayMenu;
class ReadingZoom;
class CCoolTabCtrl;
class CFShowPane;
class ResearchTools;
class StatisticsTools;
class ParallelsTools;
class TMainTab;
class TReadingView;

// The text view: holds the reading control (id 7001) and keeps it filling
// the whole view.
class CCorvelView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kReadingControlId = 7001;
  explicit CCorvelView(QWidget* parent);
  ~CCorvelView() override;
  TReadingView& reading_control();
  CFShowPane& pane() { return *reading_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<CFShowPane> reading_;
};

class DataChangeWatch;

class CMainFrame : public QMainWindow,
                   public NavigationView,
                   private BrowseHost,
                   private ScannedEditionsHost,
                   private ResearchHost {
  Q_OBJECT

 public:
  // application_folder: the folder the executable lives in, where the
  // supplementary glyph font and the user manual are found. The settings
  // file is named after the executable in settings_folder (the
  // executable's folder; empty: application_folder).
  explicit CMainFrame(const QString& application_folder, QWidget* parent = nullptr,
                      const QString& settings_folder = QString());
  ~CMainFrame() override;

  // Opens the corpus catalogue at path, its author directory beside it, and
  // shows the first text. A catalogue that cannot be opened leaves the
  // frame without a current catalogue. Every data file found missing or
  // damaged (catalogues, indexes) is named in a dialog and in pane 0.
  void open_corpus(const std::string& path);
  // Closes the corpus and opens it again from its files, for the offer made
  // when they changed on disk while the window ran.
  void reload_corpus();

  // ---- the navigation entry points of the tree and the grids ----
  void show_part(int text, int part) override;
  void select_line(NavigationModel::ListKind kind, int directory, int line) override;

  // Runs a command as the menu, tool bar or accelerator would; nothing when
  // the command is disabled.
  void on_command(int id);
  // Refreshes every command's enabled and checked state.
  void update_command_ui() override;
  FrameState frame_state() const;

  // ---- accessors ----
  DDir* current_catalogue() const override { return directories_.current(); }
  DDir* author_directory() const { return directories_.author_directory(); }
  DDir* directory(int i) const { return directories_.directory(i); }
  NavigationModel& navigation() override { return navigation_; }
  TReadingView& reading_control();
  QAction* action(int id) const;
  QToolBar* tool_bar() const { return tool_bar_; }
  QToolButton* tool_button(int id) const;
  SearchKindCombo* search_kind() const { return browse_->kind_combo(); }
  corvel::SearchCombo* search_term() const { return browse_->term_combo(); }
  // The tree, the grids, the search bar and the author browser.
  BrowsePanels& browse() override { return *browse_; }
  CCoolBar* catalogue_bar() const { return catalogue_bar_; }
  CCoolBar* list_bar() const { return list_bar_; }
  CCoolTabCtrl* catalogue_tab() const { return catalogue_tab_; }
  TMainTab* list_tab() const { return list_tab_; }
  QSplitter* splitter() const { return splitter_; }
  // Where the hits in context are shown, and the bottom bar that holds them there.
  ConcordancePlacement& concordance() { return *concordance_; }
  CFileView* reader_view() const { return reader_view_; }
  // The scanned editions and the reader configuration (Part of the settings).
  ScannedEditions& scans() { return *scans_; }
  ReaderConfig& reader_configuration() { return scans_->reader_config(); }
  int window_switch() const { return window_switch_; }
  // The scan beside the text or under it (the 視圖 menu's choice, kept in
  // the settings file).
  ScanSplit scan_split() const;
  void set_scan_split(ScanSplit split);
  QString pane_text(int pane) const;
  QString hit_pane_text() const;
  QString idle_text() const;
  // The catalogue font, the reading fonts' commands and the glyph font.
  FrameFonts& fonts() { return *fonts_; }
  DisplayMenu& display() { return *display_menu_; }
  // The reading pane's zoom, for the session (the fonts' own sizes are
  // what the settings file keeps).
  ReadingZoom& zoom() { return *zoom_; }
  // The settings file: read while the frame is created, written when it
  // closes.
  FrameSettings& settings() { return *settings_; }
  ResearchTools& research() { return *research_; }
  CharacterCardController* character_card() const { return character_card_; }
  StatisticsTools& statistics() { return *statistics_; }
  ParallelsTools& parallels() { return *parallels_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // NavigationView
  void reset_start_line() override;
  std::vector<int32_t> render_part(const std::u16string& part_text) override;
  void scroll_to_position(int position) override;
  void select_tree_element(int kind, int index) override;
  void show_unreadable(const std::u16string& why) override;

  // BrowseHost
  void show_message(const QString& text) override;
  void activate_results_page() override;
  void activate_title_author_page() override;
  void grid_filled() override;
  bool run_search_command() override;
  void line_opened() override;
  void open_volume(TLine* line, int volume) override;
  void open_edition(int edition, TLine* line) override;

  // ScannedEditionsHost (show_message is BrowseHost's too)
  void show_status_note(const QString& text) override;
  void show_reader_pane() override;
  void editions_changed() override;
  QWidget* dialog_parent() override { return this; }

  // ResearchHost
  QMainWindow& window() override { return *this; }
  CFShowPane& reading_pane() override;
  int add_list_page(QWidget* page, const QString& caption) override;
  void set_concordance_page(QWidget* page) override;
  bool concordance_in_centre() const override;
  void set_concordance_in_centre(bool in_centre) override;
  void show_concordance() override;
  void show_text() override;
  int add_catalogue_page(QWidget* page, const QString& caption) override;
  void show_page(QWidget* page) override;
  void show_note(const QString& text, int milliseconds) override;

 private:
  void create_actions();
  // The tool icons drawn again in the tool bar's palette.
  void refresh_tool_icons();
  void build_menu_bar();
  void create_tool_bar();
  void create_status_bar();
  void create_bars();
  void switch_window(int state);
  void on_list_page_changed(int index);
  void set_pane(int pane, const QString& text);
  void open_web_link(int command);
  void show_about();
  void add_help_entries();
  void open_first_text();
  // Lets the window show what it has (the first text) before start-up
  // goes on reading.
  void paint_before_going_on();
  void report_data_problems();
  // A catalogue's file changed on disk: said in pane 0, and a box offers
  // to read the corpus again.
  void offer_reload(const QString& file_name);
  // The reading pane's "全文檢索": the selection becomes the search term of
  // a full-text search.
  void search_for_text(const QString& term);
  int title_author_rows() const;

  QString application_folder_;
  QStackedWidget* centre_ = nullptr;  // the splitter, and the hits in context when placed there
  QSplitter* splitter_ = nullptr;
  ConcordancePlacement* concordance_ = nullptr;
  QAction* scan_under_text_ = nullptr;
  CCorvelView* text_view_ = nullptr;
  CFileView* reader_view_ = nullptr;
  int window_switch_ = 0;
  std::vector<QMenu*> menus_;
  QLabel* panes_[3] = {nullptr, nullptr, nullptr};
  QLabel* hit_pane_ = nullptr;
  DisplayMenu* display_menu_ = nullptr;  // the View menu's display choices
  ReadingZoom* zoom_ = nullptr;  // "第 n / m 筆" while hits are shown
  QToolBar* tool_bar_ = nullptr;
  CCoolBar* catalogue_bar_ = nullptr;
  CCoolTabCtrl* catalogue_tab_ = nullptr;
  int tree_page_ = -1;
  int author_page_ = -1;
  CCoolBar* list_bar_ = nullptr;
  TMainTab* list_tab_ = nullptr;
  int title_author_page_ = -1;
  int result_page_ = -1;
  std::map<int, QAction*> actions_;
  CorpusDirectories directories_;
  NavigationModel navigation_{*this};
  // The column-width lists of both grids live in the panels (widths()).
  std::unique_ptr<BrowsePanels> browse_{new BrowsePanels(navigation_, *this)};
  std::unique_ptr<FrameFonts> fonts_;
  std::unique_ptr<ScannedEditions> scans_;
  std::unique_ptr<FrameSettings> settings_;
  ResearchTools* research_ = nullptr;  // a child of the frame
  CharacterCardController* character_card_ = nullptr;  // a child of the frame
  DataChangeWatch* data_watch_ = nullptr;  // a child of the frame
  bool settings_problem_reported_ = false;
  StatisticsTools* statistics_ = nullptr;  // a child of the frame
  ParallelsTools* parallels_ = nullptr;    // a child of the frame
};

}  // namespace corvel
