// Times, in the window on a real data folder, what the statistics add to a
// full-text search:
//  - from the search's results shown to the 統計 page filled (the facets
//    counted and the first list and the chart drawn);
//  - a click on a group of the dynasty list: the result grid, the hits in
//    context and F3/F4 narrowed to it, and the grid painted;
//  - the tree's counts for the items it shows, painted, with every
//    collection and the first book open.
// With --screenshots DIR it saves the pictures the README shows instead:
// the window with the 統計 page (the dynasty chart with a bar's tip, Tang
// and Song picked), the page alone, the tree with its counts, and the
// reading pane with its dispersion strip; --dark takes them in a dark
// palette.
//
//   statistics_bench [--data DIR] [--terms 之,不] [--screenshots DIR] [--dark]
//     DIR defaults to build/release/corpus-data/data (the full sample).
// Runs under Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise
// (xcb under Xvfb for the screenshots).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPalette>
#include <QScreen>
#include <QToolTip>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/browse/browse_panels.h"
#include "shell/cool_bar.h"
#include "shell/dispersion_strip.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/research/kwic_page.h"
#include "shell/research/research_tools.h"
#include "shell/search/search_combo.h"
#include "shell/stats/dynasty_chart.h"
#include "shell/stats/narrowing_bar.h"
#include "shell/stats/statistics_page.h"
#include "shell/stats/statistics_tools.h"
#include "shell/tree/chapter_tree_ctrl.h"

using namespace corvel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void search(CMainFrame& frame, const QString& term) {
  QLineEdit* edit = frame.search_term()->lineEdit();
  edit->setFocus();
  edit->setText(term);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The first item of a list whose name begins with `name`.
QTreeWidgetItem* item_named(QTreeWidget* list, const QString& name) {
  for (QTreeWidgetItemIterator it(list); *it; ++it)
    if ((*it)->text(0).startsWith(name)) return *it;
  return nullptr;
}

void click_item(QTreeWidget* list, QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = {}) {
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

void dark_palette() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(220, 220, 220));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  p.setColor(QPalette::Text, QColor(220, 220, 220));
  p.setColor(QPalette::Button, QColor(53, 53, 56));
  p.setColor(QPalette::ButtonText, QColor(220, 220, 220));
  p.setColor(QPalette::Highlight, QColor(64, 128, 200));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(240, 170, 60));
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Mid, QColor(100, 100, 100));
  QApplication::setPalette(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QString data = QStringLiteral("build/release/corpus-data/data"), shots;
  QStringList terms{QStringLiteral("之"), QStringLiteral("不")};
  bool dark = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--terms" && i + 1 < argc) terms = QString::fromUtf8(argv[++i]).split(QLatin1Char(','));
    else if (a == "--screenshots" && i + 1 < argc) shots = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--dark") dark = true;
  }
  QApplication qt(argc, argv);
  if (dark) dark_palette();
  // The program finds its data beside itself: a scratch folder holding
  // links to the data folder and its font.
  QTemporaryDir scratch;
  const fs::path source = fs::absolute(data.toStdString());
  fs::create_directory_symlink(source, fs::path(scratch.path().toStdString()) / "data");
  if (fs::exists(source.parent_path() / "font"))
    fs::create_directory_symlink(source.parent_path() / "font", fs::path(scratch.path().toStdString()) / "font");
  CCorvelApp app(scratch.path());
  if (!app.InitInstance()) return 1;
  CMainFrame& frame = *app.frame();
  // The screen's size (under Xvfb without a window manager the frame
  // would keep the size it opened at).
  frame.setGeometry(frame.screen()->geometry());
  frame.show();
  settle();
  StatisticsTools& statistics = frame.statistics();
  StatisticsPage& page = *statistics.page();
  BrowsePanels& browse = frame.browse();

  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    frame.resizeDocks({frame.catalogue_bar(), frame.list_bar()}, {400, 560}, Qt::Horizontal);
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    search(frame, QStringLiteral("明月"));
    settle();
    frame.catalogue_tab()->activate_page(statistics.page_index());
    settle();
    // Tang and Song picked: the grid lists their texts only.
    QTreeWidget* dynasties = page.facet_list(FacetKind::kDynasty);
    if (QTreeWidgetItem* tang = item_named(dynasties, QStringLiteral("唐"))) click_item(dynasties, tang);
    if (QTreeWidgetItem* song = item_named(dynasties, QStringLiteral("宋"))) click_item(dynasties, song, Qt::ControlModifier);
    settle();
    // The raw counts of the Tang bar, as hovering shows them.
    DynastyChart* chart = page.chart();
    for (int i = 0; i < static_cast<int>(chart->bars().size()); ++i) {
      if (chart->bars()[static_cast<size_t>(i)].name != QStringLiteral("唐")) continue;
      const QPoint at = chart->bar_rect(i).center();
      QHelpEvent hover(QEvent::ToolTip, at, chart->mapToGlobal(at));
      QApplication::sendEvent(chart, &hover);
    }
    QTest::qWait(300);
    // The tool tip is a window of its own: the screen is taken whole.
    frame.screen()->grabWindow(0).save(shots + QStringLiteral("/statistics") + suffix + QStringLiteral(".png"));
    page.grab().save(shots + QStringLiteral("/statistics-page") + suffix + QStringLiteral(".png"));
    QToolTip::hideText();
    // The tree with its counts: 詩經 closed, 全唐詩 and 御定全唐詩 open.
    frame.catalogue_tab()->activate_page(0);
    TChapterTreeCtrl* tree = browse.tree();
    auto open = [tree](const QModelIndex& parent, const QString& name, bool expand) {
      for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
        const QModelIndex child = tree->model()->index(r, 0, parent);
        if (!child.data().toString().startsWith(name)) continue;
        tree->setExpanded(child, expand);
        return child;
      }
      return QModelIndex();
    };
    const QModelIndex root = tree->model()->index(0, 0);
    open(root, QStringLiteral("詩經"), false);
    const QModelIndex tang = open(root, QStringLiteral("全唐詩"), true);
    settle();
    open(tang, QStringLiteral("御定全唐詩"), true);
    tree->scrollTo(tang, QAbstractItemView::PositionAtTop);
    settle();
    tree->grab().save(shots + QStringLiteral("/tree-counts") + suffix + QStringLiteral(".png"));
    // A text with several hits, opened from the grid, with its strip.
    TViewGridList* grid = browse.result_grid();
    int row = 0, most = 0;
    for (int r = 0; r < grid->row_count() && r < 3000; ++r) {
      const int n = grid->list_model()->cells(r).value(4).toInt();
      if (n > most) most = n, row = r;
    }
    grid->scrollTo(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    settle();
    // The text view: the pane with the strip beside its scroll bar.
    statistics.strip()->parentWidget()->grab().save(shots + QStringLiteral("/dispersion") + suffix + QStringLiteral(".png"));
    std::printf("screenshots in %s (text of %d hits)\n", shots.toUtf8().constData(), most);
    frame.close();
    return 0;
  }

  frame.catalogue_tab()->activate_page(statistics.page_index());
  settle();
  for (const QString& term : terms) {
    // The search and the grid are the search bar's; the statistics start
    // once its results are shown.
    auto t = Clock::now();
    search(frame, term);
    const double search_ms = ms_since(t);
    page.repaint();
    settle();
    std::printf("%s: %lld texts, %lld hits; search to results shown and 統計 filled %.1f ms\n",
                term.toUtf8().constData(), static_cast<long long>(statistics.statistics().facets().texts),
                static_cast<long long>(statistics.statistics().facets().hits), search_ms);
    // The facets alone, counted again as a new result would.
    t = Clock::now();
    SearchController& controller = browse.search();
    statistics.statistics().set_result(controller.hit_directory(), controller.hit_lines(), controller.line_hits(), true);
    std::printf("%s: facets counted (every facet, rates, tree counts) %.2f ms\n", term.toUtf8().constData(), ms_since(t));
    t = Clock::now();
    page.show_statistics(statistics.statistics(), QString());
    page.repaint();
    std::printf("%s: 統計 page filled and painted %.1f ms\n", term.toUtf8().constData(), ms_since(t));
    // The longest list: every author with a hit, filled when its tab opens.
    t = Clock::now();
    page.facet_tabs()->setCurrentIndex(static_cast<int>(facet_slot(FacetKind::kAuthor)));
    page.repaint();
    std::printf("%s: 著者 tab opened (%d authors listed) %.1f ms\n", term.toUtf8().constData(),
                page.facet_list(FacetKind::kAuthor)->topLevelItemCount(), ms_since(t));

    // A click on 唐 in the dynasty list: grid, hits in context, F3/F4.
    QTreeWidget* dynasties = page.facet_list(FacetKind::kDynasty);
    page.facet_tabs()->setCurrentIndex(0);
    settle();
    QTreeWidgetItem* tang = item_named(dynasties, QStringLiteral("唐"));
    if (!tang) continue;
    TViewGridList* grid = browse.result_grid();
    KwicPage* kwic = frame.research().kwic_page();
    t = Clock::now();
    click_item(dynasties, tang);
    grid->repaint();
    kwic->repaint();
    std::printf("%s: click on 唐 to grid, hits in context and F3/F4 narrowed and painted %.1f ms (%d rows)\n",
                term.toUtf8().constData(), ms_since(t), grid->row_count());
    t = Clock::now();
    click_item(dynasties, item_named(dynasties, QStringLiteral("宋")), Qt::ControlModifier);
    grid->repaint();
    kwic->repaint();
    std::printf("%s: Ctrl+click on 宋 %.1f ms (%d rows)\n", term.toUtf8().constData(), ms_since(t), grid->row_count());
    t = Clock::now();
    QTest::mouseClick(statistics.narrowing_bar()->clear_button(), Qt::LeftButton);
    grid->repaint();
    kwic->repaint();
    std::printf("%s: narrowing cleared %.1f ms (%d rows)\n", term.toUtf8().constData(), ms_since(t), grid->row_count());

    // The tree's counts: every collection open, then one book.
    frame.catalogue_tab()->activate_page(0);
    TChapterTreeCtrl* tree = browse.tree();
    const QModelIndex top = tree->model()->index(0, 0);
    for (int r = 0; r < tree->model()->rowCount(top); ++r) tree->expand(tree->model()->index(r, 0, top));
    settle();
    t = Clock::now();
    tree->viewport()->repaint();
    std::printf("%s: tree painted with the counts of its %d shown items %.2f ms\n", term.toUtf8().constData(),
                tree->model()->rowCount(top), ms_since(t));
    frame.catalogue_tab()->activate_page(statistics.page_index());
    settle();
  }
  frame.close();
  return 0;
}
