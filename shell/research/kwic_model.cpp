#include "shell/research/kwic_model.h"

#include <QBrush>
#include <QColor>

#include "shell/script_choice.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The hit colours of the reading pane (Windows layout, red in the low byte).
QColor windows_colour(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

constexpr uint32_t kMatchText = 0x0000b0;  // Windows layout: dark red
constexpr uint32_t kMatchBack = 0xc0f4ff;  // pale yellow

// Names for the rows on a few screens; scrolling far clears them.
constexpr size_t kCachedNames = 4096;

}  // namespace

KwicModel::KwicModel(QObject* parent) : QAbstractTableModel(parent) {}
KwicModel::~KwicModel() = default;

void KwicModel::set_search(const DirBase* catalogue, const std::vector<TLine*>& lines, const std::u16string& term) {
  beginResetModel();
  names_.clear();
  catalogue_ = catalogue;
  concordance_.reset();
  if (catalogue && !lines.empty() && !term.empty())
    concordance_ = std::make_unique<Concordance>(*catalogue, lines, term);
  endResetModel();
}

void KwicModel::sort_rows(ConcordanceOrder order) {
  if (!concordance_ || concordance_->order() == order) return;
  beginResetModel();
  concordance_->sort(order);
  endResetModel();
}

int KwicModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !concordance_) return 0;
  return static_cast<int>(std::min<size_t>(concordance_->row_count(), INT32_MAX));
}

int KwicModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

const KwicModel::Names& KwicModel::names_of(const TLine* line) const {
  auto it = names_.find(line);
  if (it != names_.end()) return it->second;
  if (names_.size() >= kCachedNames) names_.clear();
  Names names{qs(plain_text_title(*catalogue_, *line)), line_attribution(*catalogue_, *line)};
  return names_[line] = std::move(names);
}

QVariant KwicModel::data(const QModelIndex& index, int role) const {
  if (!concordance_ || !index.isValid()) return {};
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    if (column == kLeft) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (column == kMatch) return QVariant(Qt::AlignCenter);
    return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The hit stands out as in a printed concordance: dark red on a pale
  // ground, legible in every row (the pane's hit colours are meant for one
  // word in running text).
  if (column == kMatch && role == Qt::ForegroundRole) return QBrush(windows_colour(kMatchText));
  if (column == kMatch && role == Qt::BackgroundRole) return QBrush(windows_colour(kMatchBack));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const Concordance::Row row = concordance_->row(static_cast<size_t>(index.row()));
  if (!row.line) return {};
  switch (column) {
    case kTitle: return qs(in_display_script(names_of(row.line).title.toStdU16String()));
    case kAuthor: return qs(in_display_script(names_of(row.line).attribution.author));
    case kDynasty: return qs(in_display_script(names_of(row.line).attribution.dynasty));
    case kLine: return row.context ? qs(trimmed_label(row.context->label)) : QString();
    case kLeft: case kMatch: case kRight: {
      if (!row.context) return QString();
      const HitContext& c = *row.context;
      if (display_script() == ScriptChoice::kStored)
        return qs(column == kLeft ? c.left : column == kMatch ? c.match : c.right);
      // The three pieces convert as the one line they are, as in the pane:
      // a phrase across the hit's edge reads the same in both.
      const std::u16string shown = in_display_script(c.left + c.match + c.right);
      const size_t at = column == kLeft ? 0 : column == kMatch ? c.left.size() : c.left.size() + c.match.size();
      const size_t n = column == kLeft ? c.left.size() : column == kMatch ? c.match.size() : c.right.size();
      return qs(shown.substr(at, n));
    }
    default: return {};
  }
}

QVariant KwicModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  static const char16_t* const kHeaders[kColumnCount] = {u"標題", u"著者", u"朝代", u"行號", u"上文", u"檢索詞", u"下文"};
  return section >= 0 && section < kColumnCount ? QString::fromUtf16(kHeaders[section]) : QVariant();
}

}  // namespace corvel
