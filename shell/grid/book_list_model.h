#pragma once
// The rows of a grid of catalogue lines. A row's cells are written the first
// time the view asks for them (when the row is drawn) and kept until the
// next fill or sort, so a list of hundreds of thousands of lines costs only
// the row pointers until it is scrolled.
//
// The model points at lines owned by their directory; fill it again (or
// clear it) before the directory is reloaded or deleted.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvel {

class DirBase;
class TLine;

class BookListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces everything: kind, directory, header rows (one for the
  // title-author list, two for results; every header row has the grid's
  // column count of cells) and rows.
  void reset(int kind, DirBase* directory, std::vector<std::vector<std::u16string>> header,
             std::vector<TLine*> rows);

  // The last `count` columns of a result list, written by `cell(row,
  // column - first extra column)` rather than from the line (what a search
  // with options adds, such as the forms a variant search found). Cleared
  // by reset.
  using ExtraCells = std::function<std::u16string(int row, int extra)>;
  void set_extra_cells(int count, ExtraCells cell);
  // How many of a full-text result row's hits lie in its title and in its
  // author line. The hits column then says so after the count ("3（題 1）");
  // it and the title stand on the ground the hits in context give such a
  // hit, with a tool tip that says how many lie where.
  // Asked once per row, when the row is drawn; cleared by reset.
  struct HeadingHits {
    uint32_t title = 0;
    uint32_t byline = 0;
  };
  using HeadingHitsOf = std::function<HeadingHits(int row)>;
  void set_heading_hits(int hits_column, HeadingHitsOf of);
  // The heading hits of a row (asked now if they were not yet); zero
  // without a function.
  HeadingHits heading_hits(int row) const;
  int kind() const { return kind_; }
  // Rows are rewritten for the new kind when next drawn.
  void set_kind(int kind);
  DirBase* directory() const { return directory_; }
  const std::vector<TLine*>& rows() const { return rows_; }
  TLine* line_at(int row) const;
  int fixed_row_count() const { return static_cast<int>(header_.size()); }
  std::u16string header_text(int header_row, int column) const;
  // The cells of a row, written now if they were not yet.
  const QStringList& cells(int row) const;
  // Rows written since the last fill or sort.
  int formatted_rows() const { return formatted_; }
  bool row_formatted(int row) const;
  // Forget every written row so that all are rewritten when drawn.
  void forget_cells();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Only the title-author list sorts; see sort_title_author_rows.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void sorted();

 private:
  // A cell's text, as the line gives it (in the display script).
  QVariant data_of_cell(const QModelIndex& index, int role) const;

  int kind_ = 0;
  DirBase* directory_ = nullptr;
  std::vector<std::vector<std::u16string>> header_;
  int columns_ = 0;
  std::vector<TLine*> rows_;
  int extra_count_ = 0;
  ExtraCells extra_;
  int hits_column_ = -1;
  HeadingHitsOf heading_hits_of_;
  mutable std::unordered_map<size_t, HeadingHits> heading_hits_;
  // The rows written so far, by row: a grid shows a screenful of a few
  // hundred thousand rows, and a node's place never moves, so the lists
  // handed out stay valid as more rows are written.
  mutable std::unordered_map<size_t, QStringList> cells_;
  mutable int formatted_ = 0;
};

}  // namespace corvel
