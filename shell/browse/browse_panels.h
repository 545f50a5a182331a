#pragma once
// The three ways into the corpus, put together for the main frame: the
// catalogue tree, the title-author grid with the author browser, and the
// search bar with the result grid. The main frame places the widgets in its
// panes and tool bar, implements BrowseHost, and forwards to this object:
//
//   BrowsePanels panels(navigation, host);
//   catalogue bar:  page "目錄樹表" ← panels.tree(), page "著者表" ← panels.author_browser()
//   list bar:       page "經名-著者表" ← panels.title_author_grid(), page "檢索結果" ← panels.result_page()
//                   (the result grid under whatever add_above_results() put there)
//   tool bar:       position 11 ← panels.kind_combo() and panels.search_options(),
//                   position 12 ← panels.term_combo(), then panels.scope_button()
//   command 44015:  panels.run_search(), enabled while panels.can_search()
//   Enter in the term combo → host.run_search_command() (or run_search)
//   NavigationView::select_tree_element(kind, index) → panels.tree()->select_element(kind, index)
//   reading pane's "search for text" → panels.search_for_text(term)
//   open corpus:    panels.open_catalogue(catalogue); then, when the author
//                   directory opened, panels.open_author_directory(directory)
//   status pane 2 on the results page: "檢索結果：" + panels.search().status_text()
//   settings:       panels.widths() holds the four column-width lists;
//                   store_column_widths() first when saving them
//
// Ownership: the widgets are created without a parent; once the main frame
// has placed them they belong to it, otherwise this object deletes them.
// The navigation model and the catalogues must outlive this object.
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <vector>

#include "shell/grid/book_list_ctrl.h"
#include "shell/search/dlg_author_sel.h"
#include "shell/search/scope_button.h"
#include "shell/search/query_error_tip.h"
#include "shell/search/search_combo.h"
#include "shell/search/search_controller.h"
#include "shell/search/search_options.h"
#include "shell/tree/chapter_tree_ctrl.h"

class QColor;
class QFont;

namespace corvel {

class DirBase;
class NavigationModel;
class TLine;

// The remembered column widths: one list per search kind and one for the
// title-author grid (saved with the settings).
struct ColumnWidthLists {
  std::array<std::vector<int>, 3> results;  // full text, title, author
  std::vector<int> title_author;
};

// What the panels ask of the main frame.
class BrowseHost {
 public:
  // A one-button message box.
  virtual void show_message(const QString& text) = 0;
  // Activate a page of the list bar (which rewrites status pane 2).
  virtual void activate_results_page() = 0;
  virtual void activate_title_author_page() = 0;
  // A grid was filled: refresh status pane 2.
  virtual void grid_filled() {}
  // Enter in the term combo: the host runs its search command (which checks
  // the command's enable rule and calls run_search) and says true; false
  // leaves the search to the panels.
  virtual bool run_search_command() { return false; }
  // A click in the tree or a grid has opened (or tried to open) a line: the
  // host refreshes whatever depends on the text on screen.
  virtual void line_opened() {}
  // The scanned editions: a volume picked in a grid's volume list (0: by
  // the collection mapping) and an edition command on a tree item or a grid
  // line. Nothing to do until the editions are known.
  virtual void open_volume(TLine* /*line*/, int /*volume*/) {}
  virtual void open_edition(int /*edition*/, TLine* /*line*/) {}

 protected:
  ~BrowseHost() = default;
};

class BrowsePanels : public QObject, private SearchView {
  Q_OBJECT

 public:
  BrowsePanels(NavigationModel& navigation, BrowseHost& host, QObject* parent = nullptr);
  ~BrowsePanels() override;

  TChapterTreeCtrl* tree() const { return tree_; }
  TViewGridList* title_author_grid() const { return title_author_; }
  TViewGridList* result_grid() const { return results_; }
  SearchKindCombo* kind_combo() const { return kind_combo_; }
  SearchCombo* term_combo() const { return term_combo_; }
  // The full-text options beside the kind combo (tool bar).
  SearchOptionsBar* search_options() const { return options_; }
  CDlgAuthorSel* author_browser() const { return author_browser_; }
  ScopeButton* scope_button() const { return scope_button_; }
  // The results page: the result grid under the bars others add above it
  // (the narrowing of a result, say), in the order added.
  QWidget* result_page() const { return result_page_; }
  void add_above_results(QWidget* bar);
  // Under the term combo, while a refused query's reason is shown (null
  // until one was).
  QueryErrorTip* query_error() const { return query_error_; }
  SearchController& search() { return search_; }
  ColumnWidthLists& widths() { return widths_; }
  // Before the widths are saved: the result grid's current widths go into
  // the list of the kind it shows, and the title-author grid's (when it has
  // columns) into the title-author list.
  void store_column_widths();

  // The corpus catalogue becomes current (for the navigation model too): the
  // tree shows it, its first leaf opening at once, and searches go to it.
  void open_catalogue(DirBase* catalogue);
  // The author directory opened (null: none): the navigation model and the
  // author searches take it, the title-author grid lists it, the author
  // browser fills.
  void open_author_directory(DirBase* directory);
  // Before the catalogues are closed (to be read again): the grids, the
  // search results, the tree and the author lists let go of every line.
  void close_directories();

  bool can_search() const { return search_.can_search(); }
  // Command 44015 and Enter in the term combo.
  void run_search();
  // The search history of an earlier run, into the controller and the
  // term combo's list.
  void restore_search_history(std::vector<std::u16string> history);
  // From the reading pane: the term goes into the term combo and a
  // full-text search runs.
  void search_for_text(const QString& term);
  // The same with 異體字通檢 chosen (the character card's button).
  void search_for_variants(const QString& term);
  // Tree, author lists and both grids take the catalogue font and colours;
  // invalid colours: the desktop's palette, followed as it changes.
  void apply_catalogue_font(const QFont& font, const QColor& text, const QColor& background);

 private:
  void show_message(std::u16string_view text) override;
  void show_results(const SearchResults& results) override;
  void mark_heading_hits(const SearchResults& results);
  void reset_result_row() override;
  void show_query_error(std::u16string_view typed, const QueryError& error) override;
  void clear_query_error() override;
  void filter_title_author_grid(const std::vector<TLine*>& lines);
  void on_row_activated(int kind, DirBase* directory, int line);
  void on_enter();
  void save_result_widths();
  void on_scope_changed();

  NavigationModel& navigation_;
  BrowseHost& host_;
  SearchController search_;
  ColumnWidthLists widths_;
  std::vector<TLine*> author_filter_;
  QPointer<TChapterTreeCtrl> tree_;
  QPointer<TViewGridList> title_author_;
  QPointer<TViewGridList> results_;
  QPointer<SearchKindCombo> kind_combo_;
  QPointer<SearchCombo> term_combo_;
  QPointer<SearchOptionsBar> options_;
  QPointer<CDlgAuthorSel> author_browser_;
  QPointer<ScopeButton> scope_button_;
  QPointer<QWidget> result_page_;
  QPointer<QueryErrorTip> query_error_;  // made when a query is first refused
};

}  // namespace corvel
