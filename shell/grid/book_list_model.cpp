#include "shell/grid/book_list_model.h"

#include <algorithm>

#include "corpus/catalogue/dir_base.h"
#include "shell/grid/grid_rows.h"
#include "shell/script_choice.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

const QStringList kNoCells;

}  // namespace

void BookListModel::reset(int kind, DirBase* directory, std::vector<std::vector<std::u16string>> header,
                          std::vector<TLine*> rows) {
  beginResetModel();
  kind_ = kind;
  directory_ = directory;
  header_ = std::move(header);
  columns_ = header_.empty() ? 0 : static_cast<int>(header_.back().size());
  rows_ = std::move(rows);
  cells_.clear();
  formatted_ = 0;
  extra_count_ = 0;
  extra_ = nullptr;
  endResetModel();
}

void BookListModel::set_extra_cells(int count, ExtraCells cell) {
  extra_count_ = cell ? std::clamp(count, 0, columns_) : 0;
  extra_ = std::move(cell);
  forget_cells();
}

void BookListModel::set_kind(int kind) {
  if (kind == kind_) return;
  emit layoutAboutToBeChanged();
  kind_ = kind;
  forget_cells();
  emit layoutChanged();
}

TLine* BookListModel::line_at(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : nullptr;
}

std::u16string BookListModel::header_text(int header_row, int column) const {
  if (header_row < 0 || header_row >= fixed_row_count()) return {};
  const auto& row = header_[static_cast<size_t>(header_row)];
  return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<size_t>(column)] : std::u16string();
}

bool BookListModel::row_formatted(int row) const {
  return row >= 0 && cells_.contains(static_cast<size_t>(row));
}

const QStringList& BookListModel::cells(int row) const {
  TLine* line = line_at(row);
  if (!line || !directory_) return kNoCells;
  const auto r = static_cast<size_t>(row);
  auto [at, added] = cells_.try_emplace(r);
  if (added) {
    const int own = columns_ - extra_count_;
    for (const std::u16string& cell : row_cells(kind_, *directory_, *line, own, row)) at->second << qt(cell);
    for (int k = 0; k < extra_count_; ++k) at->second << qt(extra_(row, k));
    ++formatted_;
  }
  return at->second;
}

void BookListModel::forget_cells() {
  cells_.clear();
  formatted_ = 0;
}

int BookListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BookListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant BookListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
  const QStringList& row = cells(index.row());
  if (index.column() >= row.size()) return QString();
  // The row's number is no text; the other cells follow the display script.
  const QString text = index.column() == 0 || display_script() == ScriptChoice::kStored
                           ? row[index.column()]
                           : qt(in_display_script(row[index.column()].toStdU16String()));
  if (role != Qt::DisplayRole && text.contains(QStringView(kSmallOpen))) {
    std::u16string plain = without_size_marks(text.toStdU16String());
    return qt(plain);
  }
  return text;
}

QVariant BookListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  // Two header rows show as two lines of one header section.
  QStringList lines;
  for (int r = 0; r < fixed_row_count(); ++r) lines << qt(header_text(r, section));
  return lines.join(u'\n');
}

void BookListModel::sort(int column, Qt::SortOrder order) {
  if (kind_ != kTitleAuthorList || rows_.empty()) return;
  emit layoutAboutToBeChanged();
  const bool done = sort_title_author_rows(rows_, column, order == Qt::AscendingOrder);
  forget_cells();
  emit layoutChanged();
  if (done) emit sorted();
}

}  // namespace corvel
