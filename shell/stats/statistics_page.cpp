/*
 * Shows a search's statistics as a chart and one sortable list per facet kind, and reports the
 * user's picks. show_statistics resets the page for a new result, fills the list in front and then
 * calls show_picks, which marks the picked groups and rebuilds the chart; the other lists are
 * filled when their tab comes up. A user's selection leaves as picks_changed and is not stored
 * here: the picks shown are read from the statistics' narrowing. filling_ separates the page's own
 * changes to the lists from the user's.
 */
#include "shell/stats/statistics_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "shell/script_choice.h"
#include "shell/stats/dynasty_chart.h"
#include "shell/stats/search_statistics.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
// Names follow the display script, as the grids' do.
QString shown(const std::u16string& s) { return qs(in_display_script(s)); }

// The characters of a group are in its tool tip and the exports: a narrow
// dock has room for four columns.
enum Column { kName = 0, kTexts, kHits, kRate, kColumns };
// Holds the group number, in the name column. apply_picks and on_selection read it back, so picks
// do not depend on the row order or the name shown.
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

// Sorts its number columns by number, not by their text.
class GroupItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == kName) return text(kName) < other.text(kName);
    // The shown numbers have grouping commas, and as text "1,200" would sort before "9"; the sort
    // role holds plain doubles.
    return data(column, kSortRole).toDouble() < other.data(column, kSortRole).toDouble();
  }
};

QString grouped(int64_t n) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(n)); }

}  // namespace

StatisticsPage::StatisticsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statistics_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  caption_ = new QLabel(QStringLiteral("檢索後在此統計各朝代、叢書、著者、體裁與詞牌曲牌的筆數"), this);
  caption_->setWordWrap(true);
  layout->addWidget(caption_);
  chart_ = new DynastyChart(this);
  layout->addWidget(chart_);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->hide();
  layout->addWidget(note_);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("facet_tabs"));
  tabs_->setDocumentMode(true);
  for (const FacetKind kind : kAllFacetKinds) {
    auto* list = new QTreeWidget(tabs_);
    list->setObjectName(QStringLiteral("facet_") + QString::fromLatin1(facet_name(kind).data(), facet_name(kind).size()));
    list->setAccessibleName(qs(facet_caption(kind)));
    list->setColumnCount(kColumns);
    list->setHeaderLabels({qs(facet_caption(kind)), QStringLiteral("篇"), QStringLiteral("筆"), QStringLiteral("每百萬字")});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    list->setRootIsDecorated(kind == FacetKind::kCollection);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    list->header()->setMinimumSectionSize(list->fontMetrics().horizontalAdvance(QStringLiteral("國國國")));
    for (int c = kTexts; c < kColumns; ++c) list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Authors and tunes are many: listed by hits. The others keep the
    // order of the author table and the tree until a header is clicked.
    if (kind == FacetKind::kAuthor || kind == FacetKind::kTune) {
      list->header()->setSortIndicator(kHits, Qt::DescendingOrder);
    } else {
      list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be set
    // before this line.
    list->setSortingEnabled(true);
    lists_[facet_slot(kind)] = list;
    tabs_->addTab(list, qs(facet_caption(kind)));
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this, kind] { on_selection(kind); });
  }
  layout->addWidget(tabs_, 1);
  // The tabs were added in the order of kAllFacetKinds, so the index gives the kind; it is -1 when
  // there is no tab.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(kFacetKindCount)) fill_list(kAllFacetKinds[static_cast<size_t>(index)]);
  });
  auto* buttons = new QHBoxLayout;
  auto* csv = new QPushButton(QStringLiteral("CSV..."), this);
  csv->setObjectName(QStringLiteral("export_statistics_csv"));
  csv->setToolTip(QStringLiteral("把統計導出為 CSV"));
  auto* json = new QPushButton(QStringLiteral("JSON..."), this);
  json->setObjectName(QStringLiteral("export_statistics_json"));
  json->setToolTip(QStringLiteral("把統計導出為 JSON"));
  clear_ = new QPushButton(QStringLiteral("清除篩選"), this);
  clear_->setObjectName(QStringLiteral("clear_narrowing"));
  clear_->setEnabled(false);
  buttons->addWidget(csv);
  buttons->addWidget(json);
  buttons->addStretch(1);
  buttons->addWidget(clear_);
  layout->addLayout(buttons);
  // The catalogue bar keeps the width it is given: the lists scroll and
  // the chart narrows rather than widen the bar.
  setMinimumWidth(120);
  connect(csv, &QPushButton::clicked, this, [this] { emit export_requested(true); });
  connect(json, &QPushButton::clicked, this, [this] { emit export_requested(false); });
  connect(clear_, &QPushButton::clicked, this, [this] { emit clear_requested(); });
}

void StatisticsPage::show_statistics(const SearchStatistics& statistics, const QString& caption) {
  // The pointer is kept and read again when the user changes tabs, so the statistics must stay
  // alive as long as the page can be used.
  statistics_ = &statistics;
  caption_->setText(caption);
  const QString note = qs(statistics.rates_note());
  note_->setText(note);
  note_->setVisible(statistics.has_result() && !note.isEmpty());
  filled_ = {};
  for (QTreeWidget* list : lists_) {
    // Clearing a list that has a selection can emit itemSelectionChanged; without the flag
    // on_selection would report it as the user dropping the picks.
    filling_ = true;
    list->clear();
    filling_ = false;
  }
  // Fills the tab in front. The rest stay empty until currentChanged asks for them, which spares
  // building long lists nobody opens.
  fill_list(kAllFacetKinds[static_cast<size_t>(std::max(0, tabs_->currentIndex()))]);
  show_picks(statistics);
}

void StatisticsPage::fill_list(FacetKind kind) {
  const size_t slot = facet_slot(kind);
  if (filled_[slot] || !statistics_ || !statistics_->has_result() || !statistics_->groups()) return;
  // Set before the table is looked up, so a kind without a table is not tried again until
  // show_statistics resets filled_.
  filled_[slot] = true;
  const FacetTable* table = statistics_->facets().table(kind);
  if (!table) return;
  const FacetGroups& groups = statistics_->groups()->facet(kind);
  QTreeWidget* list = lists_[slot];
  filling_ = true;
  const bool sorting = list->isSortingEnabled();
  // With sorting on, items could be moved about as they are added. Switched off, they go in by
  // table order, and restoring the flag below sorts the list once.
  list->setSortingEnabled(false);
  std::unordered_map<uint32_t, QTreeWidgetItem*> items;
  QList<QTreeWidgetItem*> top;
  for (const FacetRow& row : table->rows) {
    QTreeWidgetItem* parent = nullptr;
    // A row goes under its parent if the parent's row came earlier in the table, otherwise to the
    // top level. If group 8 has parent 5 and row 5 came first, 8 is nested under it; if 5 has no
    // row, 8 stands at the top.
    if (const uint32_t p = groups.parents[row.group]; p != kNoGroup)
      if (auto at = items.find(p); at != items.end()) parent = at->second;
    auto* item = parent ? new GroupItem(parent) : new GroupItem();
    QString name = shown(groups.names[row.group]);
    if (!groups.details[row.group].empty()) name += QStringLiteral("（%1）").arg(shown(groups.details[row.group]));
    item->setText(kName, name);
    item->setData(kName, kGroupRole, row.group);
    item->setText(kTexts, grouped(row.texts));
    item->setText(kHits, grouped(row.hits));
    const bool rate = statistics_->facets().rates_known && std::isfinite(row.per_million);
    item->setText(kRate, rate ? QString::number(row.per_million, 'f', 1) : QStringLiteral("—"));
    item->setData(kTexts, kSortRole, static_cast<double>(row.texts));
    item->setData(kHits, kSortRole, static_cast<double>(row.hits));
    // An unknown rate sorts as -1, below a known rate of 0, so the two do not mix.
    item->setData(kRate, kSortRole, rate ? row.per_million : -1.0);
    const QString tip = rate ? QStringLiteral("%1：%2篇，%3筆；共 %4 字，每百萬字 %5筆")
                                   .arg(name, grouped(row.texts), grouped(row.hits),
                                        grouped(static_cast<int64_t>(row.characters)), QString::number(row.per_million, 'f', 1))
                             : QStringLiteral("%1：%2篇，%3筆").arg(name, grouped(row.texts), grouped(row.hits));
    for (int c = 0; c < kColumns; ++c) item->setToolTip(c, tip);
    for (int c = kTexts; c < kColumns; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    items.emplace(row.group, item);
    if (!parent) top.append(item);
  }
  list->addTopLevelItems(top);
  // An item can be expanded once it is in the tree, so this has to follow addTopLevelItems.
  if (kind == FacetKind::kCollection)
    for (QTreeWidgetItem* item : top) item->setExpanded(true);
  list->setSortingEnabled(sorting);
  filling_ = false;
  // A list filled after groups were picked must show those picks. apply_picks sets and clears
  // filling_ itself, so it is called after the fill is done.
  apply_picks(kind);
}

void StatisticsPage::show_picks(const SearchStatistics& statistics) {
  statistics_ = &statistics;
  for (const FacetKind kind : kAllFacetKinds) apply_picks(kind);
  clear_->setEnabled(!statistics.narrowing().empty());
  // The chart: the dynasties with text, in the author table's order.
  std::vector<ChartBar> bars;
  if (statistics.has_result() && statistics.groups()) {
    const FacetGroups& dynasties = statistics.groups()->facet(FacetKind::kDynasty);
    const FacetTable* table = statistics.facets().table(FacetKind::kDynasty);
    const std::vector<uint32_t>& picked = statistics.narrowing().picked(FacetKind::kDynasty);
    // Indexes the rows by group number, so the bars come out in group order whatever the order of
    // the table; null marks a group without a row. The pointers reach into the table and do not
    // outlast this block.
    std::vector<const FacetRow*> by_group(dynasties.group_count(), nullptr);
    if (table)
      for (const FacetRow& r : table->rows) by_group[r.group] = &r;
    const bool rates = statistics.facets().rates_known && statistics.sizes();
    for (uint32_t g = 0; g < dynasties.group_count(); ++g) {
      // A dynasty that wrote nothing in this corpus has no bar; one that
      // wrote but has no hit has a bar of 0. Without rates the bars are
      // the hits of the dynasties found.
      const FacetRow* r = by_group[g];
      const uint64_t characters = rates ? statistics.sizes()->of_facet[facet_slot(FacetKind::kDynasty)][g] : 0;
      // Take groups of 2,000,000, 0 and 500,000 characters with hits in the first alone. With
      // rates, groups 0 and 2 get bars, the latter at 0; without rates, just group 0 does.
      if (rates ? characters == 0 : r == nullptr) continue;
      ChartBar b;
      b.name = shown(dynasties.names[g]);
      b.group = g;
      b.picked = std::find(picked.begin(), picked.end(), g) != picked.end();
      b.characters = characters;
      // NaN makes the tool tip leave out its rate line. With rates, the 0.0 stands for a group
      // that has text but no row.
      b.per_million = rates ? 0.0 : std::nan("");
      if (r) {
        b.texts = r->texts;
        b.hits = r->hits;
        if (rates) b.per_million = r->per_million;
      }
      bars.push_back(b);
    }
  }
  chart_->set_bars(std::move(bars), statistics.facets().rates_known);
}

void StatisticsPage::apply_picks(FacetKind kind) {
  if (!statistics_) return;
  QTreeWidget* list = lists_[facet_slot(kind)];
  const std::vector<uint32_t>& picked = statistics_->narrowing().picked(kind);
  filling_ = true;
  // The iterator also visits nested items, so children of a collection are marked too. Items
  // already in the right state are left alone, which avoids needless selection signals.
  for (QTreeWidgetItemIterator it(list); *it; ++it) {
    const uint32_t g = (*it)->data(kName, kGroupRole).toUInt();
    const bool on = std::find(picked.begin(), picked.end(), g) != picked.end();
    if ((*it)->isSelected() != on) (*it)->setSelected(on);
  }
  filling_ = false;
}

void StatisticsPage::on_selection(FacetKind kind) {
  // setSelected and clear emit their signal before they return, so filling_ is still set when it
  // arrives. Without this test the page would report its own marking as new picks.
  if (filling_) return;
  std::vector<uint32_t> groups;
  for (QTreeWidgetItem* item : lists_[facet_slot(kind)]->selectedItems())
    groups.push_back(item->data(kName, kGroupRole).toUInt());
  // Sends the full selection of this kind, not the change; an empty list means that nothing of the
  // kind is picked any more.
  emit picks_changed(kind, groups);
}

}  // namespace corvel
