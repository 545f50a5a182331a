/*
 * Shows catalogue lines in a table, fits its columns to the viewport and turns clicks and keys
 * into signals. Each fill resets the model, then after_fill drops the state tied to the old rows,
 * sets and fits the widths, and emits filled. A click, Enter or a pause after moving the current
 * row ends in activate_row, which emits row_activated unless that line is already the current one.
 * A second click on the same cell also opens a list of volumes, and the context menu requests an
 * edition of the line it was opened on.
 */
#include "shell/grid/book_list_ctrl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "corpus/catalogue/dir_base.h"
#include "shell/grid/grid_rows.h"
#include "shell/grid/sized_text_delegate.h"

namespace corvel {

CBookListCtrl::CBookListCtrl(QWidget* parent) : QTableView(parent), model_(new BookListModel(this)) {
  setModel(model_);
  setItemDelegate(new SizedTextDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setShowGrid(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QAbstractItemView::clicked, this, &CBookListCtrl::on_clicked);
  // Keeps the width a user drags a column to. fit_columns also triggers this signal, and fitting_
  // holds it off then; otherwise the title's borrowed width would be stored too.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (fitting_ || column < 0 || column >= static_cast<int>(widths_.size())) return;
    widths_[static_cast<size_t>(column)] = size;
  });
  connect(model_, &BookListModel::sorted, this, &CBookListCtrl::scroll_to_current_line);
  // The row is looked up when the callback runs, so a run of arrow keys opens the row it ended on,
  // not those passed.
  follower_ = new SelectionFollower(this, [this] {
    if (currentIndex().isValid()) activate_row(currentIndex().row());
  });
}

void CBookListCtrl::set_sorts_on_header_click(bool sorts) {
  setSortingEnabled(sorts);
  // Has to follow setSortingEnabled, which switches the indicator on when sorting is enabled.
  horizontalHeader()->setSortIndicatorShown(false);
}

void CBookListCtrl::set_kind(int kind) { model_->set_kind(kind); }

void CBookListCtrl::fill_title_author_list(DirBase* directory, const std::vector<int>& widths, const TElement* top) {
  if (!directory) return;
  model_->reset(kTitleAuthorList, directory, {title_author_header(*directory)}, title_author_rows(top));
  after_fill(widths);
}

void CBookListCtrl::fill_filtered_title_author_list(DirBase* directory, const std::vector<int>& widths,
                                                    const std::vector<TLine*>& lines) {
  // With no lines the grid keeps its present rows and filled is not emitted, unlike fill_results,
  // which shows an empty list.
  if (lines.empty() || !directory) return;
  model_->reset(kTitleAuthorList, directory, {title_author_header(*directory)}, lines);
  after_fill(widths);
}

void CBookListCtrl::fill_results(int kind, const std::vector<std::u16string>& header_names,
                                 const std::u16string& title_row, const std::vector<int>& widths, DirBase* directory,
                                 const std::vector<TLine*>& hits, int extra_count, BookListModel::ExtraCells extra,
                                 const std::u16string& kind_name) {
  // An empty list is shown too: its title row says why it is empty.
  model_->reset(kind, directory, result_header(kind, header_names, title_row, kind_name), hits);
  // Comes after reset and before after_fill, which takes the column count from the model and
  // measures its cells.
  if (extra_count > 0) model_->set_extra_cells(extra_count, std::move(extra));
  after_fill(widths);
}

void CBookListCtrl::after_fill(const std::vector<int>& widths) {
  // The open volume list holds a line of the old rows, so it goes with them. Clearing the clicked
  // cell keeps a first click in the new list from counting as a second one, and cancelling the
  // follower keeps a pending move from opening a new row.
  if (volume_list_) {
    volume_list_->deleteLater();
    volume_list_ = nullptr;
  }
  last_clicked_ = {-1, -1};
  right_clicked_ = nullptr;
  follower_->cancel();
  // One width per column: grown with zeros (measured when first laid out)
  // or cut from the end.
  widths_ = widths;
  widths_.resize(static_cast<size_t>(model_->columnCount()), 0);
  fit_columns();
  scrollToTop();
  viewport()->update();
  emit filled();
}

int CBookListCtrl::natural_width(int column) const {
  QFontMetrics header_metrics(horizontalHeader()->font());
  int widest = 0;
  for (int r = 0; r < model_->fixed_row_count(); ++r)
    widest = std::max(widest, header_metrics.horizontalAdvance(QString::fromStdU16String(model_->header_text(r, column))));
  // Only the rows on screen are measured: the others are not written yet.
  QFontMetrics cell_metrics(font());
  // rowAt gives -1 where there is no row. At the top that becomes row 0; at the bottom the last
  // row is estimated from the default height: 300 pixels with rows of 30 reach to first + 10, cut
  // to the last row of the model.
  const int first = std::max(0, rowAt(0));
  int last = rowAt(viewport()->height() - 1);
  if (last < 0) last = std::min(model_->rowCount() - 1, first + std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize())));
  for (int r = first; r <= last && r < model_->rowCount(); ++r) {
    const QString text = model_->data(model_->index(r, column), Qt::AccessibleTextRole).toString();
    widest = std::max(widest, cell_metrics.horizontalAdvance(text));
  }
  return widest + 16;
}

// Columns take their stored widths from left to right and the last takes what remains; 0 means not
// measured yet. With 600 pixels, stored widths {100, 0, 50} and a natural title width of 180, the
// fit stores {100, 180, 320}. If the last column needs only 90, its spare 230 goes to the title on
// screen, giving 100, 410 and 90.
void CBookListCtrl::fit_columns() {
  // A hidden grid has no client width yet: fitting it then would store
  // squeezed widths for good. It is fitted when it is shown.
  if (!isVisible()) return;
  const int columns = model_->columnCount();
  if (columns == 0 || static_cast<int>(widths_.size()) != columns) return;
  fitting_ = true;
  int remaining = viewport()->width();
  for (int c = 0; c < columns; ++c) {
    auto& stored = widths_[static_cast<size_t>(c)];
    if (stored == 0) stored = natural_width(c);
    int width = stored;
    if (c == columns - 1 || width > remaining) width = remaining;
    setColumnWidth(c, std::max(0, width));
    // Stored by hand, since the resize handler ignores changes while fitting_ is set. A column
    // left without room stores 0 and is measured again at the next fit.
    stored = std::max(0, width);  // setting a width stores it
    remaining -= width;
    if (remaining <= 0) remaining = 0;
  }
  // What the last column got beyond its natural width goes to the title
  // (column 1) on screen, so a wide grid shows long titles whole; the
  // stored widths stay as the fitting gave them.
  if (columns >= 3) {
    const int last = columns - 1;
    const int spare = columnWidth(last) - natural_width(last);
    if (spare > 0) {
      setColumnWidth(1, columnWidth(1) + spare);
      setColumnWidth(last, columnWidth(last) - spare);
    }
  }
  fitting_ = false;
}

void CBookListCtrl::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  fit_columns();
}

void CBookListCtrl::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  fit_columns();
}

// The cell is compared before it is remembered, so the first click only opens the text and the
// next one on that cell opens the volume list. Focus is taken only when a new line was activated.
void CBookListCtrl::on_clicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  follower_->cancel();
  const std::pair<int, int> cell{index.row(), index.column()};
  if (cell == last_clicked_) open_volume_list(index);
  if (activate_row(index.row())) setFocus(Qt::MouseFocusReason);
  last_clicked_ = cell;
}

bool CBookListCtrl::activate_row(int row) {
  const TLine* line = model_->line_at(row);
  // One-based, so 0 can stand for a row without a line. For index 41, n is 42, and nothing happens
  // if current_row_line_ is already 41.
  const int n = line ? line->index() + 1 : 0;
  if (n == current_row_line_ + 1 || n <= 0) return false;
  // Set before the signal, so a handler that activates the same line again does not start a second
  // round.
  current_row_line_ = n - 1;
  emit row_activated(model_->kind(), model_->directory(), n - 1);
  return true;
}

void CBookListCtrl::keyPressEvent(QKeyEvent* event) {
  // Enter opens the row at once, as a click does; the arrow and page keys
  // move the current row, whose text opens once they pause.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
      currentIndex().isValid()) {
    follower_->cancel();
    activate_row(currentIndex().row());
    event->accept();
    return;
  }
  const QModelIndex before = currentIndex();
  QTableView::keyPressEvent(event);
  // Only a change of row starts the wait; moving between cells of one row opens nothing.
  if (currentIndex().isValid() && currentIndex().row() != before.row()) follower_->moved();
}

void CBookListCtrl::open_volume_list(const QModelIndex& index) {
  TLine* line = model_->line_at(index.row());
  if (!line) return;
  const std::vector<std::u16string> choices = volume_choices(*line);
  if (choices.empty()) return;
  if (volume_list_) volume_list_->deleteLater();
  // A child of the viewport, because visualRect gives the cell in viewport coordinates.
  auto* list = new QComboBox(viewport());
  list->setAccessibleName(QStringLiteral("冊"));
  for (const std::u16string& c : choices) list->addItem(QString::fromStdU16String(c));
  list->setGeometry(visualRect(index));
  list->setCurrentIndex(-1);
  volume_list_ = list;
  connect(list, &QComboBox::activated, this, [this, list, line](int i) {
    const int v = volume_number(list->itemText(i).toStdU16String());
    list->hide();
    // Deleted later because this runs inside the list's own signal. volume_list_ is cleared only
    // if it still names this list, and before volume_chosen, whose handler may fill the grid
    // again.
    list->deleteLater();
    if (volume_list_ == list) volume_list_ = nullptr;
    emit volume_chosen(line, v);
  });
  list->show();
  list->showPopup();
}

// Sorting changes row numbers but not a line's index, so the current line is searched for by
// index. If it is not among the rows, the view stays where it is.
void CBookListCtrl::scroll_to_current_line() {
  const auto& rows = model_->rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r]->index() == current_row_line_) {
      scrollTo(model_->index(static_cast<int>(r), 0), QAbstractItemView::EnsureVisible);
      return;
    }
  }
}

void CBookListCtrl::mousePressEvent(QMouseEvent* event) {
  // The line is noted at the press, before the context menu event that uses it.
  if (event->button() == Qt::RightButton) right_clicked_ = model_->line_at(rowAt(event->position().toPoint().y()));
  QTableView::mousePressEvent(event);
}

void CBookListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->globalPos();
  if (event->reason() != QContextMenuEvent::Mouse) {
    // The Menu key names the current row, wherever the mouse pointer is;
    // the menu opens over that row.
    const QModelIndex current = currentIndex();
    right_clicked_ = current.isValid() ? model_->line_at(current.row()) : nullptr;
    if (current.isValid()) at = viewport()->mapToGlobal(visualRect(current).center());
  }
  if (edition_entries_.empty()) return;
  QMenu menu(this);
  for (const auto& [command, caption] : edition_entries_) menu.addAction(caption)->setData(command);
  QAction* chosen = menu.exec(at);
  // right_clicked_ is tested after the menu closes, since exec runs an event loop in which a
  // refill can clear it. The edition is the command less 45011, so 45013 requests edition 2.
  if (chosen && right_clicked_) emit edition_requested(chosen->data().toInt() - 45011, right_clicked_);
}

}  // namespace corvel
