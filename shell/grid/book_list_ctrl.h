#pragma once
// A grid of catalogue lines: the title-author list or the results of a
// search (CBookListCtrl), over a BookListModel whose rows are written only
// when drawn. TViewGridList is the grid the main frame places on each page
// of the list bar.
//
// A row click, or Enter on the current row, asks for the line through
// row_activated (once: the row that is already current does nothing); the
// window turns it into its Select line. The Menu key opens the editions
// menu for the current row, as a right click does for the clicked one. The grid never owns its lines.
#include <QTableView>
#include <string>
#include <utility>
#include <vector>

#include "corpus/catalogue/dir_base.h"  // complete types for the signals
#include "shell/grid/book_list_model.h"
#include "shell/selection_follower.h"

namespace corvel {

class DirBase;
class TElement;
class TLine;

class CBookListCtrl : public QTableView {
  Q_OBJECT

 public:
  explicit CBookListCtrl(QWidget* parent = nullptr);

  // The title-author grid sorts on a header click; the result grid never.
  void set_sorts_on_header_click(bool sorts);

  // Every line under `top`, depth first; header "序號" and the directory's
  // column names without the last.
  void fill_title_author_list(DirBase* directory, const std::vector<int>& widths, const TElement* top);
  // Exactly the given lines (not their children), with the title-author
  // header. An empty selection leaves the grid as it was.
  void fill_filtered_title_author_list(DirBase* directory, const std::vector<int>& widths,
                                       const std::vector<TLine*>& lines);
  // The hit lines in hit order under the two-row result header; an empty
  // list leaves only the header (directory may then be null). The last
  // `extra_count` names head columns whose cells `extra` writes
  // (BookListModel::set_extra_cells). kind_name: the search's name over
  // the rows when it is not the grid kind's own.
  void fill_results(int kind, const std::vector<std::u16string>& header_names, const std::u16string& title_row,
                    const std::vector<int>& widths, DirBase* directory, const std::vector<TLine*>& hits,
                    int extra_count = 0, BookListModel::ExtraCells extra = nullptr,
                    const std::u16string& kind_name = {});

  BookListModel* list_model() const { return model_; }
  int kind() const { return model_->kind(); }
  void set_kind(int kind);
  DirBase* directory() const { return model_->directory(); }
  int row_count() const { return model_->rowCount(); }
  // One entry per column, 0 = not yet measured; kept up to date as columns
  // are fitted and resized, read back before another fill and at shutdown.
  const std::vector<int>& column_widths() const { return widths_; }
  int current_row_line() const { return current_row_line_; }
  void set_current_row_line(int line) { current_row_line_ = line; }

  // See CSddTreeCtrl::set_edition_entries.
  void set_edition_entries(std::vector<std::pair<int, QString>> entries) { edition_entries_ = std::move(entries); }

  // The column fitting: stored widths left to right, a width of 0 measured
  // first, the last column (or the first that does not fit) taking what
  // remains of the viewport.
  void fit_columns();

  // The in-place volume list over a cell, when the line's book has several
  // volumes; null otherwise.
  QWidget* volume_list() const { return volume_list_; }

 signals:
  // Row click on a line: the grid's kind, its directory and the line index.
  void row_activated(int kind, DirBase* directory, int line);
  // A volume was picked: V as the label reads (0 = by the collection
  // mapping), for the line of the clicked row.
  void volume_chosen(TLine* line, int volume);
  // Edition command 45011 + edition on the right-clicked line.
  void edition_requested(int edition, TLine* line);
  // After every fill (the window refreshes its status pane).
  void filled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void after_fill(const std::vector<int>& widths);
  void on_clicked(const QModelIndex& index);
  // Asks for the line of `row` unless it is the current one; true when asked.
  bool activate_row(int row);
  void open_volume_list(const QModelIndex& index);
  void scroll_to_current_line();
  int natural_width(int column) const;

  BookListModel* model_;
  std::vector<int> widths_;
  int current_row_line_ = -1;
  std::pair<int, int> last_clicked_{-1, -1};
  TLine* right_clicked_ = nullptr;
  bool fitting_ = false;
  QWidget* volume_list_ = nullptr;
  SelectionFollower* follower_ = nullptr;  // opens a row the keys moved to
  std::vector<std::pair<int, QString>> edition_entries_;
};

class TViewGridList : public CBookListCtrl {
  Q_OBJECT

 public:
  using CBookListCtrl::CBookListCtrl;
};

}  // namespace corvel
