/*
 * Ties one SearchStatistics object to the window's widgets. Picks made in the lists, on the chart
 * or through the narrowing bar's clear signal change its narrowing, and apply_narrowing() then
 * passes the outcome to the page, the bar and the search controller. Fresh data comes in through
 * catalogue_opened() and results_shown(); the latter compares result serials, so that showing a
 * narrowed result again does not reset the statistics. The tree's counts and the dispersion strip
 * work the other way round: they call back for current values through lambdas.
 */
#include "shell/stats/statistics_tools.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

#include "corpus/catalogue/dir_base.h"
#include "corpus/facets/facet_export.h"
#include "corpus/results/reproduction_stamp.h"
#include "shell/browse/browse_panels.h"
#include "shell/dispersion_strip.h"
#include "shell/fshow_pane.h"
#include "shell/research/research_host.h"
#include "shell/search/search_combo.h"
#include "shell/stats/dynasty_chart.h"
#include "shell/stats/narrowing_bar.h"
#include "shell/stats/statistics_page.h"
#include "shell/tree/tree_count_delegate.h"
#include "shell/tree/tree_item_data.h"
#include "text/file_bytes.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// The length is passed along because a view need not end in a null character. The QString holds
// its own copy.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

StatisticsTools::StatisticsTools(ResearchHost& host) : QObject(&host.window()), host_(host) {
  BrowsePanels& browse = host_.browse();
  page_ = new StatisticsPage;
  page_index_ = host_.add_catalogue_page(page_, QStringLiteral("統計"));
  connect(page_, &StatisticsPage::picks_changed, this, &StatisticsTools::on_picks);
  connect(page_, &StatisticsPage::bar_clicked, this, &StatisticsTools::on_bar);
  connect(page_->chart(), &DynastyChart::bar_clicked, this, &StatisticsTools::on_bar);
  connect(page_, &StatisticsPage::clear_requested, this, &StatisticsTools::clear_narrowing);
  connect(page_, &StatisticsPage::export_requested, this, &StatisticsTools::export_statistics);

  bar_ = new NarrowingBar;
  browse.add_above_results(bar_);
  connect(bar_, &NarrowingBar::clear_requested, this, &StatisticsTools::clear_narrowing);

  // The tree's counts: asked for by the items drawn.
  TChapterTreeCtrl* tree = browse.tree();
  // The delegate asks for a count per item and keeps nothing here, so a new result needs only a
  // repaint of the tree. Without a result each item counts 0.
  tree->setItemDelegate(new TreeCountDelegate(
      [this](uint32_t data) -> int64_t {
        if (!statistics_.has_result()) return 0;
        return statistics_.tree_counts().hits_under(tree_item_kind(data), tree_item_index(data));
      },
      tree));

  // The strip needs a QTextEdit to sit beside. With another kind of reading widget strip_ stays
  // null, and strip() returns null.
  if (auto* pane = qobject_cast<QTextEdit*>(host_.reading_pane().widget())) {
    NavigationModel& navigation = host_.navigation();
    // The callbacks supply the hit positions, the current hit and the action for a chosen hit.
    // While no hits are active they yield an empty list and -1, so positions of an earlier search
    // are not handed out.
    strip_ = new DispersionStrip(
        *pane,
        [this, &navigation] {
          return navigation.hits().active ? host_.reading_pane().hit_positions() : std::vector<int32_t>();
        },
        [&navigation] { return navigation.hits().active ? static_cast<int>(navigation.hits().current) : -1; },
        [this, &navigation](uint32_t hit) {
          navigation.go_to_hit(hit);
          host_.update_command_ui();
        });
    strip_->place_beside();
  }
}

StatisticsTools::~StatisticsTools() = default;

// A QPointer becomes null when its widget is destroyed, so callers of these three must be ready
// for null. They are defined here because the conversion to a plain pointer needs the complete
// widget type, which the header only forward-declares.
StatisticsPage* StatisticsTools::page() const { return page_; }
NarrowingBar* StatisticsTools::narrowing_bar() const { return bar_; }
DispersionStrip* StatisticsTools::strip() const { return strip_; }

// Does nothing while the host's catalogue has the same address. Otherwise the serial goes back to
// 0, so that a result with serial 7 that was already taken is taken again, now against the new
// catalogue.
void StatisticsTools::adopt_catalogues() {
  const DirBase* corpus = host_.current_catalogue();
  if (corpus == catalogue_) return;
  catalogue_ = corpus;
  statistics_.set_catalogues(corpus, host_.navigation().author_directory());
  serial_ = 0;
}

void StatisticsTools::catalogue_opened() {
  // The author directory opens after the corpus, and a catalogue reloaded
  // in place may have the address of the one it replaces: everything is
  // made afresh.
  statistics_.set_catalogues(nullptr, nullptr);
  // Without this reset, adopt_catalogues() would see an equal address after a reload in place and
  // return early.
  catalogue_ = nullptr;
  adopt_catalogues();
  page_->show_statistics(statistics_, QStringLiteral("檢索後在此統計各朝代、叢書、著者、體裁與詞牌曲牌的筆數"));
  bar_->hide_narrowing();
  // The groups, the texts' sizes and the tree's ranges (about 80 ms and
  // 45 MiB for the full corpus) are not made at start-up: a session that
  // only reads never pays for them. They are made while the first term is
  // typed, once the key has been drawn, so that the first result does not
  // wait for them either; a result that comes first makes them itself.
  disconnect(prepare_on_typing_);
  // The connection of an earlier opening may still be waiting for its first keystroke. It is
  // dropped above so that repeated openings do not pile up calls to prepare().
  if (SearchCombo* combo = host_.browse().term_combo()) {
    prepare_on_typing_ = connect(
        combo, &QComboBox::editTextChanged, this,
        [this] { QTimer::singleShot(0, this, [this] { statistics_.prepare(); }); }, Qt::SingleShotConnection);
  }
}

void StatisticsTools::results_shown() {
  // This comes before the serial test because a change of catalogue resets serial_, which decides
  // whether the result counts as new.
  adopt_catalogues();
  SearchController& search = host_.browse().search();
  if (search.result_serial() == serial_) {
    // The same result, narrowed or listed whole again.
    if (!search.narrowed()) bar_->hide_narrowing();
    return;
  }
  serial_ = search.result_serial();
  // The term is kept now because the reader may edit the box afterwards, and an export must be
  // stamped with the term that gave the result.
  typed_ = host_.browse().term_combo()->currentText().toStdU16String();
  if (search.hit_lines().empty()) {
    statistics_.clear_result();
  } else {
    statistics_.set_result(search.hit_directory(), search.hit_lines(), search.line_hits(),
                           search.result_kind() == kFullTextSearch || search.result_kind() == kSimilarSearch);
  }
  // The statistics are replaced before this call, since the page reads its figures from them.
  page_->show_statistics(statistics_, qs(search.status_text()));
  bar_->hide_narrowing();
  host_.browse().tree()->viewport()->update();
}

void StatisticsTools::apply_narrowing() {
  SearchController& search = host_.browse().search();
  page_->show_picks(statistics_);
  // An empty narrowing means the whole result, not an empty one, so the search is told to drop its
  // narrowing instead of being given a list of entries.
  if (statistics_.narrowing().empty()) {
    bar_->hide_narrowing();
    search.clear_narrowing();
    return;
  }
  const SearchStatistics::Narrowed kept = statistics_.narrowed();
  bar_->show_narrowing(qs(statistics_.narrowing().label(*statistics_.groups())), kept.texts, kept.hits);
  search.narrow(kept.entries);
}

void StatisticsTools::on_picks(FacetKind kind, const std::vector<uint32_t>& groups) {
  if (!statistics_.has_result()) return;
  // The groups are the list's full selection, so they replace this facet's picks rather than add
  // to them.
  statistics_.narrowing().set_picks(kind, groups);
  apply_narrowing();
}

void StatisticsTools::on_bar(uint32_t group, bool add) {
  if (!statistics_.has_result()) return;
  if (add) statistics_.narrowing().toggle(FacetKind::kDynasty, group);
  else statistics_.narrowing().pick_only(FacetKind::kDynasty, group);
  apply_narrowing();
}

void StatisticsTools::clear_narrowing() {
  // With no picks left, apply_narrowing() takes its empty branch: the page's marks are refreshed,
  // the bar is hidden and the grid lists everything again.
  statistics_.narrowing().clear();
  apply_narrowing();
}

void StatisticsTools::export_statistics(bool csv) {
  const DirBase* corpus = host_.current_catalogue();
  SearchController& search = host_.browse().search();
  // The catalogue and the groups are dereferenced below, so both are checked along with the
  // result.
  if (!corpus || !statistics_.has_result() || !statistics_.groups()) {
    host_.show_note(QStringLiteral("沒有可導出的統計：先檢索"), 4000);
    return;
  }
  const QString caption = QStringLiteral("導出統計");
  const QString path = QFileDialog::getSaveFileName(&host_.window(), caption, QString(),
                                                    csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("JSON (*.json)"));
  // An empty path means that the dialog was cancelled.
  if (path.isEmpty()) return;
  ReproductionStamp stamp;
  // The stamp carries the term both as typed and as normalised for the search.
  stamp.query = to_utf8(typed_);
  stamp.term = to_utf8(normalise_query(typed_));
  stamp.kind = search.stamp_kind();
  stamp.data = data_folder_stamp(*corpus);
  stamp.scope = to_utf8(search.scope().stamp_text());
  const std::string text = csv ? facets_csv(*statistics_.groups(), statistics_.facets(), stamp)
                               : facets_json(*statistics_.groups(), statistics_.facets(), stamp, search.scope().label());
  // The span covers the text's bytes without the terminating null. It only points into text, which
  // must stay alive during the write.
  if (!write_file_atomically(path.toStdString(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
    QMessageBox::warning(&host_.window(), caption, QStringLiteral("文件寫不進：%1").arg(path));
    return;
  }
  host_.show_note(QStringLiteral("已導出：%1").arg(path), 4000);
}

}  // namespace corvel
