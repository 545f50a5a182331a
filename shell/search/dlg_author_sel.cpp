/*
 * Shows dynasties above their authors and emits lines_chosen with the directory lines of whichever
 * is picked. fill_author_browser must run first: it stores the table and alias pointers and
 * records which table entry each dynasty row shows. A change of the current dynasty row then
 * refills the author list and emits the dynasty's lines, while a click or activation on an author
 * emits that author's. Both pointers are kept without copying what they point to, so they must
 * stay valid until the next fill.
 */
#include "shell/search/dlg_author_sel.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "corpus/authors/author_table.h"
#include "shell/device_fonts.h"
#include "shell/search/author_browser_model.h"

namespace corvel {
namespace {

QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

QTableWidget* make_list(const QString& accessible_name, QWidget* parent) {
  auto* list = new QTableWidget(0, 1, parent);
  list->setAccessibleName(accessible_name);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->verticalHeader()->hide();
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return list;
}

// The list's single column is replaced by one of this name and width.
void set_column(QTableWidget* list, const QString& name, const std::vector<std::u16string>& names) {
  list->setHorizontalHeaderLabels({name});
  list->setColumnWidth(0, browser_column_width(names));
}

}  // namespace

CDlgAuthorSel::CDlgAuthorSel(QWidget* parent) : QWidget(parent) {
  auto* splitter = new QSplitter(Qt::Vertical, this);
  dynasties_ = make_list(QStringLiteral("朝代和國别"), splitter);
  authors_ = make_list(QStringLiteral("責任者"), splitter);
  dynasties_->setObjectName(QStringLiteral("dynasty_list"));  // control 1007
  authors_->setObjectName(QStringLiteral("author_list"));     // control 1005
  set_column(dynasties_, QStringLiteral("朝代和國别"), {});
  set_column(authors_, QStringLiteral("責任者"), {});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  connect(dynasties_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { on_dynasty_changed(row); });
  // cellClicked also comes for the row that is already current, so the same author can be chosen
  // again.
  connect(authors_, &QTableWidget::cellClicked, this, [this](int row, int) { on_author_clicked(row); });
  // Enter on the current row (after the arrow keys) chooses as a click
  // does; in the dynasty list, where the arrows already choose, it moves on
  // to the authors.
  connect(authors_, &QTableWidget::activated, this, [this](const QModelIndex& index) { on_author_clicked(index.row()); });
  connect(dynasties_, &QTableWidget::activated, this, [this] {
    if (authors_->rowCount() == 0) return;
    authors_->setFocus(Qt::TabFocusReason);
    // Setting the current cell moves the cursor without choosing an author, as only clicks and
    // activation are connected for this list.
    if (authors_->currentRow() < 0) authors_->setCurrentCell(0, 0);
  });
}

void CDlgAuthorSel::fill_author_browser(int years_mode, const AuthorTable* table, const AuthorAliasMap* aliases) {
  // Clearing and refilling the rows can fire currentCellChanged; while busy_ is set,
  // on_dynasty_changed ignores it, so no lines go out during a fill.
  busy_ = true;
  dynasties_->setRowCount(0);
  authors_->setRowCount(0);
  dynasty_rows_.clear();
  selected_ = -1;
  years_mode_ = years_mode;
  table_ = table;
  aliases_ = aliases;
  if (table_) {
    std::vector<std::u16string> names;
    for (const DynastyEntry* d : browser_dynasties(*table_, years_mode_)) {
      // The browser's order can differ from the table's, so the offset from the first element is
      // kept as the table index: if row 0 shows the sixth entry, dynasty_rows_[0] is 5.
      dynasty_rows_.push_back(static_cast<int>(d - table_->dynasties.data()));
      names.push_back(d->name);
    }
    set_column(dynasties_, QStringLiteral("朝代和國别"), names);
    dynasties_->setRowCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) dynasties_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(qt(names[i])));
    if (names.size() == 1) {
      // A sole dynasty is opened at once. The handler is muted by busy_, so selected_ and the
      // author list are set here directly.
      selected_ = 0;
      dynasties_->setCurrentCell(0, 0);
      fill_authors();
    }
  }
  busy_ = false;
}

void CDlgAuthorSel::fill_authors() {
  authors_->setRowCount(0);
  // With no table or no valid dynasty row, the author list stays empty.
  if (!table_ || selected_ < 0 || selected_ >= static_cast<int>(dynasty_rows_.size())) return;
  const DynastyEntry& d = table_->dynasties[static_cast<size_t>(dynasty_rows_[static_cast<size_t>(selected_)])];
  const std::vector<std::u16string> names = browser_authors(d);
  set_column(authors_, QStringLiteral("責任者"), names);
  authors_->setRowCount(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) authors_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(qt(names[i])));
}

void CDlgAuthorSel::on_dynasty_changed(int row) {
  // Qt passes row -1 when no cell is current. A row equal to selected_ is already shown, so its
  // authors are not refilled and its lines are not sent again.
  if (busy_ || row < 0 || row >= static_cast<int>(dynasty_rows_.size()) || row == selected_) return;
  selected_ = row;
  fill_authors();
  if (authors_->rowCount() == 0) return;
  const DynastyEntry& d = table_->dynasties[static_cast<size_t>(dynasty_rows_[static_cast<size_t>(row)])];
  std::vector<TLine*> lines = lines_of_dynasty(d);
  if (!lines.empty()) emit lines_chosen(lines);
}

void CDlgAuthorSel::on_author_clicked(int row) {
  if (!table_ || !aliases_ || row < 0 || row >= authors_->rowCount()) return;
  if (selected_ < 0 || selected_ >= static_cast<int>(dynasty_rows_.size())) return;
  const DynastyEntry& d = table_->dynasties[static_cast<size_t>(dynasty_rows_[static_cast<size_t>(selected_)])];
  QTableWidgetItem* item = authors_->item(row, 0);
  if (!item) return;
  // The cell text is the lookup key, so it must stay exactly the author's name as the table has
  // it.
  std::vector<TLine*> lines = lines_for_author_click(*table_, *aliases_, d.name, item->text().toStdU16String());
  if (!lines.empty()) emit lines_chosen(lines);
}

void CDlgAuthorSel::apply_catalogue_font(const QFont& font, const QColor& text, const QColor& background) {
  for (QTableWidget* list : {dynasties_, authors_}) {
    list->setFont(font);
    list->setPalette(catalogue_palette(text, background));
  }
}

}  // namespace corvel
