// Where the hits fall, in the real main window on the sample subset, driven
// with keys and clicks: the scope menu beside the search box, the 統計
// page's lists and chart narrowing the result grid, the hits in context and
// F3/F4, the tree's counts, the dispersion strip beside the reading pane
// and the export of the statistics. The expected figures come from the
// core searches and the author attributions.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "../browse/type_term.h"
#include "../scans_window/popups.h"
#include "corpus/authors/dynasty_tables.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/facets/search_scope.h"
#include "corpus/index/catalogue_search.h"
#include "shell/cool_bar.h"
#include "shell/dispersion_strip.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/research/kwic_page.h"
#include "shell/research/research_tools.h"
#include "shell/search/search_options.h"
#include "shell/stats/dynasty_chart.h"
#include "shell/stats/narrowing_bar.h"
#include "shell/stats/statistics_page.h"
#include "shell/stats/statistics_tools.h"
#include "shell/tree/tree_count_delegate.h"
#include "text/search_alphabet.h"
#include "sample_app.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

ScopeTerm dynasty(std::u16string name) {
  ScopeTerm t;
  t.kind = ScopeKind::kDynasty;
  t.name = std::move(name);
  return t;
}

}  // namespace

class StatisticsWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  CMainFrame& frame() { return *app_->frame(); }
  BrowsePanels& browse() { return frame().browse(); }
  SearchController& controller() { return browse().search(); }
  DirBase& corpus() { return *frame().current_catalogue(); }
  StatisticsTools& statistics() { return frame().statistics(); }
  StatisticsPage& page() { return *statistics().page(); }
  TViewGridList* grid() { return browse().result_grid(); }

  void search(const QString& term, int kind = 0) {
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), term, kind);
  }
  // The scope as the core resolves it.
  TextScope core_scope(const std::vector<ScopeTerm>& terms) {
    return std::get<ResolvedScope>(resolve_scope(corpus(), terms)).scope;
  }
  std::vector<int> grid_lines() {
    std::vector<int> lines;
    for (int r = 0; r < grid()->row_count(); ++r) lines.push_back(grid()->list_model()->line_at(r)->index());
    return lines;
  }
  static std::vector<int> lines_of(const CatalogueSearchResult& r) {
    std::vector<int> lines;
    for (const TLine* l : r.lines) lines.push_back(l->index());
    return lines;
  }
  // Opens the scope menu with a click and picks from it by keyboard: the
  // menu's mnemonic, then, in the submenu it opens, the entry named.
  void pick_scope(Qt::Key mnemonic, const QString& entry = {}) {
    popups::when_shown([mnemonic, entry](QWidget* shown) {
      QTest::keyClick(shown, mnemonic);
      if (entry.isEmpty()) return;
      auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(sub && sub != shown);
      for (int guard = 0; guard < 100 && (!sub->activeAction() || sub->activeAction()->text() != entry); ++guard)
        QTest::keyClick(sub, Qt::Key_Down);
      QCOMPARE(sub->activeAction()->text(), entry);
      QTest::keyClick(sub, Qt::Key_Return);
    });
    QTest::mouseClick(browse().scope_button(), Qt::LeftButton);
    QApplication::processEvents();
    // The offscreen platform leaves a closed submenu the active window (a
    // desktop gives the window back): the keyboard goes to the window again.
    if (QApplication::activeWindow() != &frame()) QApplication::setActiveWindow(&frame());
  }
  // Answers the next message box, keeping its text; waits past any menu
  // still closing (a pop-up is no message box).
  static void answer_message_box(QString* said, int tries = 500) {
    QTimer::singleShot(10, [said, tries] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *said = box->text();
        box->accept();
        return;
      }
      if (tries > 0) answer_message_box(said, tries - 1);
    });
  }
  void clear_scope() {
    controller().scope().clear();
    browse().scope_button()->refresh();
  }
  void show_statistics_page() {
    QTabWidget* tabs = frame().catalogue_tab();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(statistics().page_index()).center());
    QCOMPARE(tabs->currentIndex(), statistics().page_index());
  }
  QTreeWidgetItem* group_item(FacetKind kind, const QString& name) {
    QTreeWidget* list = page().facet_list(kind);
    for (QTreeWidgetItemIterator it(list); *it; ++it)
      if ((*it)->text(0) == name) return *it;
    return nullptr;
  }
  void click_group(FacetKind kind, const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    page().facet_tabs()->setCurrentIndex(static_cast<int>(facet_slot(kind)));
    QTreeWidget* list = page().facet_list(kind);
    QTreeWidgetItem* item = group_item(kind, name);
    QVERIFY2(item, qPrintable(name));
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
  }

 private slots:
  void initTestCase() {
    if (!fs::exists(kSample / "Veltar.sdc")) QSKIP("no sample data (./test.sh builds it)");
    QVERIFY(folder_.isValid());
    qputenv("XDG_DATA_HOME", (folder_.path() + QStringLiteral("/xdg")).toUtf8());
    qputenv("XDG_CACHE_HOME", (folder_.path() + QStringLiteral("/cache")).toUtf8());
    QVERIFY(link_sample(kSample, folder_.path().toStdString()));
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(app_->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
    QApplication::processEvents();
  }
  void cleanupTestCase() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }
  void init() { clear_scope(); }

  // A dynasty picked in the menu searches the result on screen again in
  // it; the full-text, title and author searches then all answer with the
  // texts inside it only, and the title row and status name it.
  void scopeMenu_byKeyboard_limitsEveryKindOfSearch() {
    search(QStringLiteral("山"));
    const int all = grid()->row_count();
    pick_scope(Qt::Key_D, QStringLiteral("唐"));
    QCOMPARE(browse().scope_button()->text(), QStringLiteral("範圍：唐"));
    const TextScope tang = core_scope({dynasty(u"唐")});
    CatalogueSearchResult expected;
    QCOMPARE(full_text_search(corpus(), normalise_query(u"山"), expected, &tang), IndexStatus::Ok);
    QCOMPARE(grid_lines(), lines_of(expected));
    QVERIFY(grid()->row_count() > 0 && grid()->row_count() < all);
    QVERIFY(qs(controller().status_text()).startsWith(QStringLiteral("全文檢索，山，範圍：唐，")));
    for (int r = 0; r < grid()->row_count(); ++r) QCOMPARE(grid()->list_model()->cells(r).value(3), QStringLiteral("唐"));

    search(QStringLiteral("山"), 1);
    CatalogueSearchResult titles;
    QCOMPARE(title_search(corpus(), normalise_query(u"山"), titles, &tang), IndexStatus::Ok);
    QCOMPARE(grid_lines(), lines_of(titles));
    search(QStringLiteral("王"), 2);
    DirBase& authors = *frame().author_directory();
    const TextScope by_author = scope_for_author_catalogue(tang, corpus_lines_of_author_catalogue(authors));
    CatalogueSearchResult named;
    QCOMPARE(author_search(authors, normalise_query(u"王"), named, &by_author), IndexStatus::Ok);
    QVERIFY(!named.lines.empty());
    QCOMPARE(grid_lines(), lines_of(named));

    // 全部 lists everything again.
    search(QStringLiteral("山"));
    pick_scope(Qt::Key_A);
    QCOMPARE(browse().scope_button()->text(), QStringLiteral("範圍"));
    QCOMPARE(browse().scope_button()->toolTip(), QStringLiteral("檢索範圍：全部"));
    QCOMPARE(grid()->row_count(), all);
  }

  // The tree's selected node joins the scope; a scope whose terms exclude
  // each other finds nothing and says so.
  void scopeFromTheTree_andAnEmptyScope_sayWhatTheyHold() {
    TChapterTreeCtrl* tree = browse().tree();
    const QModelIndex shijing = tree->model()->index(0, 0, tree->model()->index(0, 0));
    QCOMPARE(shijing.data().toString(), QStringLiteral("詩經"));
    frame().catalogue_tab()->activate_page(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(shijing).center());
    search(QStringLiteral("之"));
    pick_scope(Qt::Key_T);
    QCOMPARE(browse().scope_button()->text(), QStringLiteral("範圍：詩經"));
    ScopeTerm node;
    node.kind = ScopeKind::kCollection;
    node.name = u"詩經";
    const TextScope in_shijing = core_scope({node});
    CatalogueSearchResult expected;
    full_text_search(corpus(), normalise_query(u"之"), expected, &in_shijing);
    QCOMPARE(grid_lines(), lines_of(expected));

    QString said;
    answer_message_box(&said);
    controller().scope().set_term(dynasty(u"宋"));
    search(QStringLiteral("之"));
    QTRY_COMPARE(said, QStringLiteral("範圍「詩經 · 宋」中沒有經文"));
    QCOMPARE(grid()->row_count(), 0);
    QVERIFY(qs(controller().status_text()).contains(QStringLiteral("範圍：詩經 · 宋，0篇")));
  }

  // A click on a group in the 統計 page narrows the grid, the hits in
  // context and F3/F4 to its texts; Ctrl+click adds a group; the bar above
  // the grid says so and lists the whole result again.
  void statisticsPage_clicksNarrowGridKwicAndSteps() {
    search(QStringLiteral("山"));
    const std::vector<TLine*> all = controller().hit_lines();
    const std::vector<uint32_t> all_hits = controller().line_hits();
    show_statistics_page();
    QCOMPARE(page().caption()->text(), qs(controller().status_text()));
    // Each dynasty's row is the recount of the result by its attributions.
    std::map<QString, std::pair<int64_t, int64_t>> by_dynasty;
    for (size_t k = 0; k < all.size(); ++k) {
      std::u16string d = line_attribution(corpus(), *all[k]).dynasty;
      auto& counts = by_dynasty[d.empty() ? QStringLiteral("無朝代") : qs(d)];
      counts.first += 1;
      counts.second += all_hits[k];
    }
    QTreeWidget* dynasties = page().facet_list(FacetKind::kDynasty);
    QCOMPARE(dynasties->topLevelItemCount(), static_cast<int>(by_dynasty.size()));
    for (const auto& [name, counts] : by_dynasty) {
      QTreeWidgetItem* item = group_item(FacetKind::kDynasty, name);
      QVERIFY2(item, qPrintable(name));
      QCOMPARE(item->text(1).remove(QLatin1Char(',')).toLongLong(), counts.first);
      QCOMPARE(item->text(2).remove(QLatin1Char(',')).toLongLong(), counts.second);
    }

    click_group(FacetKind::kDynasty, QStringLiteral("唐"));
    std::vector<int> tang;
    int64_t tang_hits = 0;
    for (size_t k = 0; k < all.size(); ++k)
      if (line_attribution(corpus(), *all[k]).dynasty == u"唐") tang.push_back(all[k]->index()), tang_hits += all_hits[k];
    QCOMPARE(grid_lines(), tang);
    QVERIFY(statistics().narrowing_bar()->isVisible());
    QVERIFY(statistics().narrowing_bar()->text()->text().startsWith(QStringLiteral("篩選：唐")));
    QCOMPARE(static_cast<int64_t>(frame().research().kwic_page()->view()->model()->rowCount()), tang_hits);

    // F3 stops at the last hit of the last Tang text, though Song texts
    // follow it in the whole result.
    QVERIFY(tang.back() != all.back()->index());
    grid()->scrollTo(grid()->model()->index(grid()->row_count() - 1, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(grid()->row_count() - 1, 1)).center());
    QCOMPARE(frame().navigation().target_line(), tang.back());
    for (int guard = 0; guard < 50 && frame().research().can_next_hit(); ++guard) frame().research().next_hit();
    QCOMPARE(frame().navigation().target_line(), tang.back());

    click_group(FacetKind::kDynasty, QStringLiteral("宋"), Qt::ControlModifier);
    size_t both = 0;
    for (const TLine* l : all) {
      const std::u16string d = line_attribution(corpus(), *l).dynasty;
      both += d == u"唐" || d == u"宋";
    }
    QCOMPARE(static_cast<size_t>(grid()->row_count()), both);
    QVERIFY(statistics().narrowing_bar()->text()->text().startsWith(QStringLiteral("篩選：唐、宋")));

    QTest::mouseClick(statistics().narrowing_bar()->clear_button(), Qt::LeftButton);
    QCOMPARE(grid()->row_count(), static_cast<int>(all.size()));
    QVERIFY(!statistics().narrowing_bar()->isVisible());
    QVERIFY(dynasties->selectedItems().isEmpty());
  }

  // A narrowed variant search keeps each row's forms (用字) with its line.
  void narrowedVariantSearch_keepsEachRowsForms() {
    QCheckBox* box = browse().search_options()->variant_chars_box();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    search(QStringLiteral("著"));
    if (controller().forms().size() < 2) QSKIP("no Unihan data: no variant forms");
    const int forms_column = grid()->model()->columnCount() - 1;
    std::map<int, QString> forms_of_line;
    for (int r = 0; r < grid()->row_count(); ++r)
      forms_of_line[grid()->list_model()->line_at(r)->index()] = grid()->model()->index(r, forms_column).data().toString();
    show_statistics_page();
    click_group(FacetKind::kDynasty, QStringLiteral("宋"));
    QVERIFY(grid()->row_count() > 0 && grid()->row_count() < static_cast<int>(forms_of_line.size()));
    for (int r = 0; r < grid()->row_count(); ++r)
      QCOMPARE(grid()->model()->index(r, forms_column).data().toString(),
               forms_of_line.at(grid()->list_model()->line_at(r)->index()));
    QTest::mouseClick(statistics().narrowing_bar()->clear_button(), Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
  }

  // The chart's bars come in the author table's order, each with its raw
  // counts in its tip; a click on a bar picks that dynasty.
  void dynastyChart_barsInTableOrder_andAClickPicks() {
    search(QStringLiteral("山"));
    show_statistics_page();
    DynastyChart* chart = page().chart();
    // The author table's historical order (無朝代 in its place even where
    // the table kept no author of it).
    std::vector<QString> order;
    for (std::u16string_view d : seeded_dynasties(corpus().years_mode() == kMulYears ? kMulYears : kSimpleYears))
      order.push_back(qs(d));
    for (const DynastyEntry& d : corpus().author_table().dynasties)
      if (std::find(order.begin(), order.end(), qs(d.name)) == order.end()) order.push_back(qs(d.name));
    size_t at = 0;
    int song = -1;
    for (int i = 0; i < static_cast<int>(chart->bars().size()); ++i) {
      const ChartBar& bar = chart->bars()[static_cast<size_t>(i)];
      while (at < order.size() && order[at] != bar.name) ++at;
      QVERIFY2(at < order.size(), qPrintable(bar.name + QStringLiteral(" out of order")));
      if (bar.name == QStringLiteral("宋")) song = i;
      if (bar.hits > 0) QCOMPARE(bar.per_million, static_cast<double>(bar.hits) / static_cast<double>(bar.characters) * 1e6);
    }
    QVERIFY(song >= 0);
    const ChartBar bar = chart->bars()[static_cast<size_t>(song)];
    QVERIFY(chart->bar_tip(song).contains(QStringLiteral("%1筆").arg(QLocale(QLocale::English).toString(static_cast<qlonglong>(bar.hits)))));
    // The click draws the bars anew: what is checked after it is a copy.
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->bar_rect(song).center());
    QVERIFY(statistics().narrowing_bar()->text()->text().startsWith(QStringLiteral("篩選：宋")));
    QVERIFY(group_item(FacetKind::kDynasty, QStringLiteral("宋"))->isSelected());
    QCOMPARE(static_cast<int64_t>(grid()->row_count()), bar.texts);
    QTest::mouseClick(statistics().narrowing_bar()->clear_button(), Qt::LeftButton);
  }

  // Each tree item the tree draws shows the hits below it; the root the
  // search's.
  void treeCounts_areTheHitsUnderEachItem() {
    search(QStringLiteral("月"));
    frame().catalogue_tab()->activate_page(0);
    TChapterTreeCtrl* tree = browse().tree();
    auto* counts = qobject_cast<TreeCountDelegate*>(tree->itemDelegate());
    QVERIFY(counts);
    const QModelIndex root = tree->model()->index(0, 0);
    QCOMPARE(counts->count_text(root).remove(QLatin1Char(',')).toLongLong(),
             static_cast<long long>(controller().hit_count()));
    // Each collection: the hits of the result lines below it.
    for (int r = 0; r < tree->model()->rowCount(root); ++r) {
      const QModelIndex part = tree->model()->index(r, 0, root);
      const TElement* element = corpus().element(kPartKind, static_cast<int>(CSddTreeCtrl::item_data(part) & 0xFFFFFF));
      long long below = 0;
      for (size_t k = 0; k < controller().hit_lines().size(); ++k)
        for (const TElement* e = controller().hit_lines()[k]; e; e = e->parent())
          if (e == element) below += controller().line_hits()[k];
      QCOMPARE(counts->count_text(part).remove(QLatin1Char(',')).toLongLong(), below);
    }
  }

  // The strip beside the pane has a tick per hit of the text on screen, in
  // the text's order; a click on a tick goes to that hit.
  void dispersionStrip_aTickPerHit_andAClickJumps() {
    search(QStringLiteral("之"));
    int row = -1;
    for (int r = 0; r < grid()->row_count() && row < 0; ++r)
      if (grid()->list_model()->cells(r).value(4).toInt() >= 4) row = r;
    QVERIFY2(row >= 0, "a text with four hits");
    frame().list_tab()->activate_page(1);
    grid()->scrollTo(grid()->model()->index(row, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(grid()->model()->index(row, 1)).center());
    const HitState& hits = frame().navigation().hits();
    QVERIFY(hits.active && hits.hits.size() >= 4);
    DispersionStrip* strip = statistics().strip();
    QVERIFY(strip && strip->isVisible());
    QTRY_COMPARE(strip->tick_rows().size(), hits.hits.size());
    const std::vector<int> ticks = strip->tick_rows();
    for (size_t i = 0; i < ticks.size(); ++i) {
      QVERIFY(ticks[i] >= 0 && ticks[i] < strip->height());
      if (i > 0) QVERIFY(ticks[i] >= ticks[i - 1]);
    }
    const int last = static_cast<int>(ticks.size()) - 1;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, ticks.back()));
    QCOMPARE(static_cast<int>(hits.current), strip->hit_at(ticks.back()));
    QCOMPARE(strip->hit_at(ticks.back()) == last || ticks[static_cast<size_t>(strip->hit_at(ticks.back()))] == ticks.back(), true);
  }

  // The statistics export as JSON with the search's stamp and scope; the
  // groups of each facet add up to the result.
  void exportStatistics_carriesTheStampAndTheScope() {
    controller().scope().set_term(dynasty(u"宋"));
    browse().scope_button()->refresh();
    search(QStringLiteral("春"));
    show_statistics_page();
    const QString path = folder_.path() + QStringLiteral("/statistics.json");
    popups::when_shown([path](QWidget* shown) {
      auto* dialog = qobject_cast<QFileDialog*>(shown);
      if (!dialog) return;
      dialog->setDirectory(QFileInfo(path).absolutePath());
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(QFileInfo(path).fileName());
      else dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(page().findChild<QPushButton*>(QStringLiteral("export_statistics_json")), Qt::LeftButton);
    QTRY_VERIFY(QFileInfo::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(json["stamp"].toObject()["query"].toString(), QStringLiteral("春"));
    QCOMPARE(json["stamp"].toObject()["scope"].toString(), QStringLiteral("dynasty:宋"));
    QCOMPARE(json["scope_label"].toString(), QStringLiteral("宋"));
    QCOMPARE(json["texts"].toInt(), controller().text_count());
    const QJsonArray facets = json["facets"].toArray();
    QCOMPARE(facets.size(), static_cast<qsizetype>(kFacetKindCount));
    int64_t texts = 0;
    for (const QJsonValue g : facets[0].toObject()["groups"].toArray()) texts += g.toObject()["texts"].toInt();
    QCOMPARE(texts, static_cast<int64_t>(controller().text_count()));
  }
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
