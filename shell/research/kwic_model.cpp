#include "shell/research/kwic_model.h"

#include <QBrush>
#include <QColor>

#include "corpus/catalogue/dir_base.h"
#include "shell/list_hit_colours.h"
#include "shell/script_choice.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The hit colours of the reading pane (Windows layout, red in the low byte).
QColor windows_colour(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

constexpr uint32_t kMatchText = kListHitText;
constexpr uint32_t kMatchBack = kListHitBack;
constexpr uint32_t kHeadingMatchBack = kListHeadingHitBack;

// Names for the rows on a few screens; scrolling far clears them.
constexpr size_t kCachedNames = 4096;

}  // namespace

KwicModel::KwicModel(QObject* parent) : QAbstractTableModel(parent) {}
KwicModel::~KwicModel() = default;

void KwicModel::set_search(const DirBase* catalogue, const std::vector<TLine*>& lines, const std::u16string& term,
                           const std::vector<std::u16string>& forms, uint8_t search_reading, SpanFinder finder,
                           std::shared_ptr<const HitFinder> query_finder) {
  beginResetModel();
  names_.clear();
  catalogue_ = catalogue;
  lines_ = lines;
  term_ = term;
  forms_ = forms;
  search_reading_ = search_reading;
  finder_ = std::move(finder);
  query_finder_ = std::move(query_finder);
  make_concordance();
  endResetModel();
}

void KwicModel::set_selection(HitSelection selection) {
  if (selection == selection_) return;
  beginResetModel();
  selection_ = selection;
  make_concordance();
  endResetModel();
}

void KwicModel::make_concordance() {
  concordance_.reset();
  if (!catalogue_ || lines_.empty() || term_.empty()) return;
  if (query_finder_) {
    concordance_ = std::make_unique<Concordance>(*catalogue_, lines_, term_, query_finder_, Concordance::kDefaultWidth,
                                                 selection_);
    return;
  }
  const SearchableTextStore* store =
      selection_ == HitSelection::kBodyOnly ? store_.for_catalogue(catalogue_->path()) : nullptr;
  concordance_ =
      std::make_unique<Concordance>(*catalogue_, lines_, term_, Concordance::kDefaultWidth, selection_, store, forms_,
                                    finder_, search_reading_);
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
  if (column == kMatch && role == Qt::ForegroundRole && !query_finder_) return QBrush(windows_colour(kMatchText));
  if (role == kDifferingRole) {
    if (column != kMatch) return {};
    const Concordance::Row row = concordance_->row(static_cast<size_t>(index.row()));
    if (!row.context || row.context->differing.empty()) return {};
    QList<int> at;
    for (uint32_t d : row.context->differing) at.push_back(static_cast<int>(d));
    return QVariant::fromValue(at);
  }
  // A query's match is the whole span: its terms in the hit's colour (the
  // delegate draws them), the characters between them plain.
  if (role == kTermsRole && (column != kMatch || !query_finder_)) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::BackgroundRole && role != kTermsRole) return {};
  const Concordance::Row row = concordance_->row(static_cast<size_t>(index.row()));
  if (!row.line) return {};
  if (role == kTermsRole) {
    QVariantList terms;
    if (row.context)
      for (const auto& [b, e] : row.context->marks) terms.push_back(QPoint(static_cast<int>(b), static_cast<int>(e)));
    return terms;
  }
  // A hit in a title or an author line is marked as such: its own ground,
  // a mark before its line, and the tool tip says where it lies.
  const TextPlace place = row.context ? row.context->place : TextPlace::kBody;
  if (role == Qt::BackgroundRole) {
    if (column != kMatch) return {};
    return QBrush(windows_colour(place == TextPlace::kBody ? kMatchBack : kHeadingMatchBack));
  }
  // A hit of one reading of a variant site says which, as the status bar
  // does for the pane's current hit.
  const uint8_t reading = row.context ? row.context->reading : HitRecord::kInBothReadings;
  if (role == Qt::ToolTipRole && column == kMatch) {
    QString tip;
    if (place != TextPlace::kBody)
      tip = place == TextPlace::kTitle ? QStringLiteral("標題中的命中") : QStringLiteral("著者行中的命中");
    if (reading == HitRecord::kInBaseOnly) tip += QStringLiteral("（僅見於底本用字）");
    else if (reading == HitRecord::kInRevisedOnly) tip += QStringLiteral("（僅見於修訂用字）");
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  switch (column) {
    case kTitle: return qs(in_display_script(names_of(row.line).title.toStdU16String()));
    case kAuthor: return qs(in_display_script(names_of(row.line).attribution.author));
    case kDynasty: return qs(in_display_script(names_of(row.line).attribution.dynasty));
    case kLine: {
      if (!row.context) return QString();
      QString label = qs(trimmed_label(row.context->label));
      // Before the label, so that a narrow column still shows them.
      if (place != TextPlace::kBody) label.prepend(place == TextPlace::kTitle ? QStringLiteral("題 ") : QStringLiteral("著 "));
      if (reading == HitRecord::kInBaseOnly) label.prepend(QStringLiteral("底 "));
      else if (reading == HitRecord::kInRevisedOnly) label.prepend(QStringLiteral("修 "));
      return label;
    }
    case kLeft: case kMatch: case kRight: {
      if (!row.context) return QString();
      // Where a context stops at the heading/body boundary, a mark says so.
      const HitContext& c = *row.context;
      const std::u16string left = shown_left(c), right = shown_right(c);
      if (display_script() == ScriptChoice::kStored)
        return qs(column == kLeft ? left : column == kMatch ? c.match : right);
      // The three pieces convert as the one line they are, as in the pane:
      // a phrase across the hit's edge reads the same in both.
      const std::u16string shown = in_display_script(left + c.match + right);
      const size_t at = column == kLeft ? 0 : column == kMatch ? left.size() : left.size() + c.match.size();
      const size_t n = column == kLeft ? left.size() : column == kMatch ? c.match.size() : right.size();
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
