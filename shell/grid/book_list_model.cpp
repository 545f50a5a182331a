/*
 * Serves catalogue lines to a Qt table view, turning a row into text the first time one of its
 * cells is asked for. reset installs the line pointers and header rows, data reaches cells, and
 * cells writes the row through row_cells and keeps it under its row number. Because that cache is
 * keyed by row number, a change of order, kind or extra columns forgets it. reset also drops the
 * extra cells and heading hits, so set_extra_cells and set_heading_hits have to follow it.
 */
#include "shell/grid/book_list_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "corpus/catalogue/dir_base.h"
#include "shell/grid/grid_rows.h"
#include "shell/list_hit_colours.h"
#include "shell/script_choice.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// cells hands out a reference, so its empty answer needs an object that outlives the call.
const QStringList kNoCells;

// A result row's title (the hits column follows the author and dynasty).
constexpr int kTitleColumn = 1;

// Red sits in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor windows_colour(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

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
  hits_column_ = -1;
  heading_hits_of_ = nullptr;
  heading_hits_.clear();
  endResetModel();
}

void BookListModel::set_extra_cells(int count, ExtraCells cell) {
  // The function is tested here, before the next line moves it away. Clamping to columns_ keeps
  // the line's own share, columns_ - extra_count_, from going negative in cells.
  extra_count_ = cell ? std::clamp(count, 0, columns_) : 0;
  extra_ = std::move(cell);
  forget_cells();
}

void BookListModel::set_heading_hits(int hits_column, HeadingHitsOf of) {
  hits_column_ = of ? hits_column : -1;
  heading_hits_of_ = std::move(of);
  heading_hits_.clear();
  forget_cells();
}

BookListModel::HeadingHits BookListModel::heading_hits(int row) const {
  if (!heading_hits_of_ || !line_at(row)) return {};
  // The entry is kept even when both counts are zero, so a row without heading hits is not asked
  // about again.
  auto [at, added] = heading_hits_.try_emplace(static_cast<size_t>(row));
  if (added) at->second = heading_hits_of_(row);
  return at->second;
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
    // With 7 columns and 2 extra ones, row_cells writes columns 0 to 4, and extra_ is called with
    // 0 and 1 for columns 5 and 6.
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
  if (hits_column_ >= 0 && (index.column() == hits_column_ || index.column() == kTitleColumn)) {
    // Hits in the title or the author line: marked as the hits in context
    // mark them, on the title too (the hits column is often out of sight
    // in a narrow bar), the count first so that a narrow column shows it.
    const HeadingHits h = heading_hits(index.row());
    if (h.title + h.byline > 0) {
      // On the title only the colours and the tool tip change; its text stays that of the plain
      // cell.
      if (index.column() == kTitleColumn && role != Qt::BackgroundRole && role != Qt::ForegroundRole &&
          role != Qt::ToolTipRole)
        return data_of_cell(index, role);
      switch (role) {
        case Qt::BackgroundRole: return QBrush(windows_colour(kListHeadingHitBack));
        case Qt::ForegroundRole: return QBrush(QColor(Qt::black));
        case Qt::ToolTipRole: {
          QStringList where;
          if (h.title) where << QStringLiteral("%1 筆在標題中").arg(h.title);
          if (h.byline) where << QStringLiteral("%1 筆在著者行中").arg(h.byline);
          return QStringLiteral("其中 ") + where.join(QStringLiteral("，"));
        }
        // A count of 3 with one hit in the title and two in the author line reads "3（題 1，著 2）".
        case Qt::DisplayRole: case Qt::AccessibleTextRole: {
          QStringList where;
          if (h.title) where << QStringLiteral("題 %1").arg(h.title);
          if (h.byline) where << QStringLiteral("著 %1").arg(h.byline);
          const QStringList& row = cells(index.row());
          const QString count = index.column() < row.size() ? row[index.column()] : QString();
          return count + QStringLiteral("（") + where.join(QStringLiteral("，")) + QStringLiteral("）");
        }
        default: break;
      }
    }
  }
  return data_of_cell(index, role);
}

// The cache holds the text as row_cells gave it and the script is converted here on each request,
// so a change of script needs no rewritten rows.
QVariant BookListModel::data_of_cell(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
  const QStringList& row = cells(index.row());
  if (index.column() >= row.size()) return QString();
  // The row's number is no text; the other cells follow the display script.
  const QString text = index.column() == 0 || display_script() == ScriptChoice::kStored
                           ? row[index.column()]
                           : qt(in_display_script(row[index.column()].toStdU16String()));
  // Only the display role keeps the size marks. Testing for the opening mark is enough, since
  // sized_runs leaves a closing mark without one in the text.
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
  // An empty cell in the first header row still adds its line, which keeps the names of a result
  // list on the second.
  for (int r = 0; r < fixed_row_count(); ++r) lines << qt(header_text(r, section));
  return lines.join(u'\n');
}

void BookListModel::sort(int column, Qt::SortOrder order) {
  // A result list must keep its order: extra_ and heading_hits_of_ are asked by row number and
  // would answer for the wrong line after a move.
  if (kind_ != kTitleAuthorList || rows_.empty()) return;
  emit layoutAboutToBeChanged();
  const bool done = sort_title_author_rows(rows_, column, order == Qt::AscendingOrder);
  forget_cells();
  emit layoutChanged();
  if (done) emit sorted();
}

}  // namespace corvel
