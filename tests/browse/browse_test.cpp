// The browsing widgets driven as a user drives them: typing and Enter in the
// search bar, clicks in the grids and the author browser, keys and clicks in
// the catalogue tree, over a small corpus written by the test.
#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

#include "browse_fixture.h"
#include "type_term.h"
#include "text/search_alphabet.h"
#include "shell/browse/browse_panels.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/grid/grid_rows.h"
#include "shell/navigation_model.h"
#include "shell/search/author_browser_model.h"
#include "shell/search/dlg_author_sel.h"
#include "shell/search/search_combo.h"
#include "shell/tree/chapter_tree_ctrl.h"
#include "shell/tree/tree_caption.h"
#include "shell/tree/tree_item_data.h"

using namespace corvel;

namespace {

QString qt(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Stands in for the main frame.
struct Frame : NavigationView, BrowseHost {
  std::vector<std::u16string> rendered;
  QStringList messages;
  QStringList pages;
  int fills = 0;
  BrowsePanels* panels = nullptr;

  std::vector<int32_t> render_part(const std::u16string& text) override {
    rendered.push_back(text);
    return {};
  }
  void scroll_to_position(int) override {}
  void select_tree_element(int kind, int index) override { panels->tree()->select_element(kind, index); }
  void show_message(const QString& text) override { messages << text; }
  void activate_results_page() override { pages << QStringLiteral("檢索結果"); }
  void activate_title_author_page() override { pages << QStringLiteral("經名-著者表"); }
  void grid_filled() override { ++fills; }
};

QStringList column(const TViewGridList* grid, int c) {
  QStringList out;
  for (int r = 0; r < grid->row_count(); ++r) out << grid->list_model()->cells(r).value(c);
  return out;
}

void click_row(TViewGridList* grid, int row, int col = 1) {
  const QRect rect = grid->visualRect(grid->model()->index(row, col));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

class BrowseTest : public QObject {
  Q_OBJECT

 private:
  browse_test::fs::path dir_;
  std::unique_ptr<DDir> corpus_, authors_;
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<NavigationModel> nav_;
  std::unique_ptr<BrowsePanels> panels_;
  QWidget* window_ = nullptr;

  void search(const QString& term, int kind = 0) {
    browse_test::type_term_and_enter(panels_->kind_combo(), panels_->term_combo(), term, kind);
  }
  TViewGridList* results() { return panels_->result_grid(); }
  TChapterTreeCtrl* tree() { return panels_->tree(); }
  std::u16string current_tree_caption() { return tree()->currentIndex().data().toString().toStdU16String(); }

 private slots:
  void initTestCase() {
    dir_ = browse_test::make_temp_folder("widgets");
    QVERIFY(browse_test::write_corpus(dir_));
  }
  void cleanupTestCase() { browse_test::fs::remove_all(dir_); }

  // Start-up as the main frame does it: the catalogue into the tree, the
  // author directory into the title-author grid and the author browser.
  void init() {
    corpus_ = std::make_unique<DDir>();
    authors_ = std::make_unique<DDir>();
    QVERIFY(corpus_->open((dir_ / "Veltar.sdc").string()));
    QVERIFY(authors_->open((dir_ / "VeltarAuthor.sdd").string()));
    frame_ = std::make_unique<Frame>();
    nav_ = std::make_unique<NavigationModel>(*frame_);
    panels_ = std::make_unique<BrowsePanels>(*nav_, *frame_);
    frame_->panels = panels_.get();
    window_ = new QWidget;
    auto* layout = new QHBoxLayout(window_);
    for (QWidget* w : std::initializer_list<QWidget*>{panels_->tree(), panels_->title_author_grid(),
                                                       panels_->result_grid(), panels_->author_browser(),
                                                       panels_->kind_combo(), panels_->term_combo()})
      layout->addWidget(w);
    window_->resize(1400, 400);
    window_->show();
    panels_->open_catalogue(corpus_.get());
    panels_->open_author_directory(authors_.get());
  }
  void cleanup() {
    delete window_;
    panels_.reset();
    nav_.reset();
    frame_.reset();
    corpus_.reset();
    authors_.reset();
  }

  void fullTextSearch_fillsResultGridWithRowsCountsAndStatus() {
    search(QStringLiteral("明月"));
    // Rows numbered as the grid shows them, the line ids out of sight.
    QCOMPARE(column(results(), 0), QStringList({"1", "2", "3"}));
    QCOMPARE(column(results(), 1), QStringList({"明月經", "明月經：第二品", "春風經"}));
    // This corpus names no authors (the sample's grid shows them).
    QCOMPARE(column(results(), 2), QStringList({"", "", ""}));
    QCOMPARE(column(results(), 4), QStringList({"2", "1", "1"}));
    BookListModel* m = results()->list_model();
    QCOMPARE(m->fixed_row_count(), 2);
    QCOMPARE(qt(m->header_text(0, 0)), QStringLiteral("全文檢索"));
    QCOMPARE(qt(m->header_text(0, 1)), QStringLiteral("明月，3篇，4筆"));
    QString header;
    for (int c = 0; c < m->columnCount(); ++c) header += qt(m->header_text(1, c));
    QCOMPARE(header, QStringLiteral("序號標題著者朝代筆數"));
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("全文檢索，明月，3篇，4筆"));
    QCOMPARE(frame_->pages.last(), QStringLiteral("檢索結果"));
    QVERIFY(nav_->hits().active);
    QCOMPARE(qt(nav_->hits().term), qt(normalise_query(u"明月")));
    QVERIFY(frame_->messages.isEmpty());
  }

  void resultClick_opensTextWithHitsOnce_andHitsStep() {
    search(QStringLiteral("明月"));
    click_row(results(), 0);
    QCOMPARE(nav_->current_text(), 0);
    QCOMPARE(nav_->current_part(), 0);
    QVERIFY(nav_->hits().active);
    QCOMPARE(nav_->hits().hits.size(), size_t(2));
    QVERIFY(nav_->can_next_hit());
    QVERIFY(!nav_->can_previous_hit());
    nav_->next_hit();
    QVERIFY(!nav_->can_next_hit());
    QVERIFY(nav_->can_previous_hit());
    const size_t renders = frame_->rendered.size();
    click_row(results(), 0, 2);  // the same row again: nothing reopens
    QCOMPARE(frame_->rendered.size(), renders);
    click_row(results(), 1);
    QCOMPARE(nav_->current_part(), 1);
    QCOMPARE(nav_->hits().hits.size(), size_t(1));
    // The tree follows the text on screen.
    QCOMPARE(tree()->item_data(tree()->currentIndex()), encode_tree_item(kLineKind, 1));
  }

  // After a new term, a click on the row that was current opens the text
  // again, with the new term's hits.
  void newFullTextTerm_letsTheSameRowOpenItsNewHits() {
    search(QStringLiteral("明月"));
    click_row(results(), 1);  // line 1
    QCOMPARE(results()->current_row_line(), 1);
    search(QStringLiteral("道德"));
    QCOMPARE(results()->current_row_line(), -1);
    QCOMPARE(results()->list_model()->line_at(0)->index(), 1);  // line 1 again
    const size_t renders = frame_->rendered.size();
    click_row(results(), 0);
    QCOMPARE(frame_->rendered.size(), renders + 1);
    QCOMPARE(qt(nav_->hits().term), qt(normalise_query(u"道德")));
    QCOMPARE(nav_->hits().hits.size(), size_t(1));
  }

  void repeatedFullTextSearch_isAnsweredWithoutTheIndex() {
    search(QStringLiteral("明月"));
    QCOMPARE(panels_->search().index_searches(), 1);
    browse_test::fs::path index = dir_ / "index";
    browse_test::fs::path moved = dir_ / "index-away";
    browse_test::fs::rename(index, moved);
    search(QStringLiteral("明月"));
    browse_test::fs::rename(moved, index);
    QCOMPARE(panels_->search().index_searches(), 1);
    QCOMPARE(results()->row_count(), 3);
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("全文檢索，明月，3篇，4筆"));
    QVERIFY(frame_->messages.isEmpty());
    // A title search for the same term does search.
    search(QStringLiteral("明月"), 1);
    QCOMPARE(panels_->search().index_searches(), 2);
  }

  void titleAndAuthorSearches_showTheirHeadersAndCounts() {
    search(QStringLiteral("經"), 1);
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("標題檢索，經，3篇"));
    QCOMPARE(column(results(), 0), QStringList({"1", "2", "3"}));
    QCOMPARE(results()->list_model()->line_at(1)->index(), 2);
    QCOMPARE(results()->list_model()->columnCount(), 4);
    QCOMPARE(qt(results()->list_model()->header_text(0, 0)), QStringLiteral("標題檢索"));
    QVERIFY(!nav_->hits().active);
    QVERIFY(nav_->hits().term.empty());

    search(QStringLiteral("玄奘"), 2);
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("著者檢索，玄奘，1篇"));
    QCOMPARE(results()->directory(), authors_.get());
    QCOMPARE(column(results(), 1), QStringList({"明月經"}));
    QCOMPARE(column(results(), 2), QStringList({"玄奘譯"}));
    QCOMPARE(column(results(), 3), QStringList({"唐"}));
    QCOMPARE(qt(results()->list_model()->header_text(1, 1)) + qt(results()->list_model()->header_text(1, 2)) +
                 qt(results()->list_model()->header_text(1, 3)),
             QStringLiteral("經名著者朝代"));
    // A click goes through the author directory's column 2 to catalogue line 0.
    frame_->rendered.clear();
    click_row(results(), 0);
    QCOMPARE(nav_->target_line(), 0);
    QCOMPARE(frame_->rendered.size(), size_t(1));
  }

  void nothingFound_saysSoInTheGridAndTheStatus() {
    search(QStringLiteral("明月"));
    search(QStringLiteral("龍樹"));
    QCOMPARE(frame_->messages, QStringList({"没有找到"}));
    QCOMPARE(results()->row_count(), 0);
    QCOMPARE(qt(results()->list_model()->header_text(0, 1)), QStringLiteral("龍樹，0篇，0筆"));
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("全文檢索，龍樹，0篇，0筆"));
    QVERIFY(panels_->search().hit_lines().empty());
    QVERIFY(nav_->hits().term.empty());
    // A term that normalises to nothing is not searched; it says why, even
    // while no highlight term is set.
    search(QStringLiteral("abc，"));
    QCOMPARE(frame_->messages.size(), 2);
    QCOMPARE(panels_->search().index_searches(), 2);
    QCOMPARE(qt(panels_->search().status_text()), QStringLiteral("全文檢索，「abc，」中沒有可檢索的漢字"));
  }

  void history_keepsATermOnlyWhenNoEntryBeginsWithIt() {
    struct Case {
      QStringList typed;
      QStringList history;
    };
    const Case cases[] = {
        {{"道德", "道"}, {"道德"}},
        {{"道", "道德"}, {"道德", "道"}},
        {{"Ab", "ab", "a"}, {"Ab"}},
    };
    for (const Case& c : cases) {
      cleanup();
      init();
      for (const QString& t : c.typed) search(t);
      QStringList items;
      for (int i = 0; i < panels_->term_combo()->count(); ++i) items << panels_->term_combo()->itemText(i);
      QCOMPARE(items, c.history);
    }
  }

  // A scope is taken by the author search through the author catalogue's
  // lines; one whose lines name no corpus line cannot take it: the search
  // is refused with the reason, before any index is read, and runs again
  // once the scope is 全部.
  void scope_anAuthorCatalogueWithoutCorpusLines_refusesTheScopedSearch() {
    writers::CatalogueRecord odd;
    odd.title = odd.name = u"Veltar著者";
    odd.columns = {u"經名", u"著者", u"行號", u"備"};
    odd.title_column = 0;
    odd.author_column = 1;
    odd.parts = {{{{1u, 0}}, u"Veltar著者"}};  // the book
    writers::BookRecord book;
    book.name = u"經名著者表";
    book.children = {{0u, 0}};  // the line
    odd.books = {book};
    odd.lines = {browse_test::line(u"明月經", u"【唐】玄奘譯", u"甲")};
    odd.lines[0].book_index = 0;
    const std::string path = (dir_ / "Odd.sdd").string();
    QVERIFY(writers::write_catalogue(path, odd));
    DDir directory;
    QVERIFY(directory.open(path));

    SearchController& search = panels_->search();
    search.set_author_directory(&directory);
    search.scope().set_catalogues(corpus_.get(), &directory);
    ScopeTerm part;
    part.kind = ScopeKind::kCollection;
    part.name = u"寶積部";
    search.scope().set_term(part);
    const int searches = search.index_searches();
    QVERIFY(!search.run(u"玄奘", kAuthorSearch));
    QCOMPARE(search.index_searches(), searches);
    QVERIFY(frame_->messages.contains(QStringLiteral("著者目錄沒有對應經文的目錄行，著者檢索不能限定範圍")));
    QCOMPARE(results()->row_count(), 0);
    // The full-text search takes the same scope: the texts of 寶積部 (丙经's
    // two, not 甲經's).
    QVERIFY(search.run(u"道德", kFullTextSearch));
    QCOMPARE(qt(search.status_text()), QStringLiteral("全文檢索，道德，範圍：寶積部，2篇，2筆"));

    // A name the catalogue does not have (a catalogue changed under a
    // scope chosen before): refused, the near names offered.
    ScopeTerm misnamed = part;
    misnamed.name = u"寶積";
    search.scope().set_term(misnamed);
    QVERIFY(!search.run(u"道德", kFullTextSearch));
    QVERIFY(frame_->messages.contains(QStringLiteral("範圍中有目錄裡沒有的名稱（相近的有：寶積部）")));

    search.scope().clear();
    search.set_author_directory(authors_.get());
    search.scope().set_catalogues(corpus_.get(), authors_.get());
    QVERIFY(search.run(u"玄奘", kAuthorSearch));
  }

  void searchForText_runsAFullTextSearchWhateverKindWasChosen() {
    panels_->kind_combo()->setCurrentIndex(2);
    panels_->search_for_text(QStringLiteral("春風"));
    QCOMPARE(panels_->kind_combo()->currentIndex(), 0);
    QCOMPARE(panels_->term_combo()->currentText(), QStringLiteral("春風"));
    QCOMPARE(column(results(), 1), QStringList({"明月經：第二品", "春風經"}));  // lines 1 and 2
  }

  void authorBrowser_filtersTheTitleAuthorGridThroughVariantsAndAliases() {
    CDlgAuthorSel* browser = panels_->author_browser();
    QTableWidget* dynasties = browser->dynasty_list();
    QTableWidget* authors = browser->author_list();
    QCOMPARE(dynasties->rowCount(), 2);
    QCOMPARE(dynasties->item(0, 0)->text(), QStringLiteral("唐"));
    QCOMPARE(dynasties->columnWidth(0), 190);
    QCOMPARE(dynasties->horizontalHeaderItem(0)->text(), QStringLiteral("朝代和國别"));
    QCOMPARE(panels_->title_author_grid()->row_count(), 5);
    // The small run is drawn in the cell; a screen reader gets the text alone.
    const QModelIndex marked = panels_->title_author_grid()->model()->index(4, 2);
    QCOMPARE(marked.data().toString(), QStringLiteral("【宋】法真註¤u疏§u"));
    QCOMPARE(marked.data(Qt::AccessibleTextRole).toString(), QStringLiteral("【宋】法真註疏"));

    auto click_cell = [](QTableWidget* list, int row) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
    };
    click_cell(dynasties, 1);  // 宋: every line of the dynasty
    QCOMPARE(browser->selected_dynasty(), 1);
    QCOMPARE(authors->rowCount(), 2);
    QCOMPARE(authors->item(0, 0)->text(), QStringLiteral("法眞"));  // code-unit order: 眞 U+7719 < 真 U+771F
    QCOMPARE(column(panels_->title_author_grid(), 0), QStringList({"00005", "00003"}));
    QCOMPARE(frame_->pages.last(), QStringLiteral("經名-著者表"));

    click_cell(authors, 1);  // 法真, and 法眞 through the variant table
    QCOMPARE(column(panels_->title_author_grid(), 0), QStringList({"00005", "00003"}));
    click_cell(authors, 0);  // the table has no pair from 眞
    QCOMPARE(column(panels_->title_author_grid(), 0), QStringList({"00003"}));

    click_cell(dynasties, 0);
    const QString first_name = qt(AuthorAliasMap().entries().front().first);
    const int li = authors->findItems(first_name, Qt::MatchExactly).value(0)->row();
    click_cell(authors, li);  // the first name of an alias pair, and the second through the alias entries
    QCOMPARE(column(panels_->title_author_grid(), 0), QStringList({"00002", "00004"}));
    QCOMPARE(panels_->title_author_grid()->kind(), int(kTitleAuthorList));
    // A click opens the catalogue line named by the author line's column 2.
    click_row(panels_->title_author_grid(), 1);
    QCOMPARE(nav_->target_line(), 1);
    QVERIFY(!nav_->hits().active);
  }

  void titleAuthorGrid_sortsOnHeaderClicks_resultGridNever() {
    TViewGridList* grid = panels_->title_author_grid();
    QCOMPARE(grid->list_model()->columnCount(), 4);  // 序號 and three of the four columns
    QCOMPARE(qt(grid->list_model()->header_text(0, 3)), QStringLiteral("行號"));
    const QStringList before = column(grid, 0);
    QHeaderView* header = grid->horizontalHeader();
    auto click_header = [&](QHeaderView* h, int section) {
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    };
    click_header(header, 0);
    const QStringList once = column(grid, 0);
    click_header(header, 0);
    QStringList twice = column(grid, 0);
    QVERIFY(once != twice);
    std::reverse(twice.begin(), twice.end());
    QCOMPARE(once, twice);
    click_header(header, 1);  // by title
    QCOMPARE(column(grid, 1).first(), QStringLiteral("下卷"));

    search(QStringLiteral("明月"));
    const QStringList results_before = column(results(), 0);
    click_header(results()->horizontalHeader(), 0);
    click_header(results()->horizontalHeader(), 0);
    QCOMPARE(column(results(), 0), results_before);
  }

  void tree_opensTheFirstTextAtStartUp_andKeysOpenTextsOnlyBeforeTheFrameSelects() {
    // The first child of the expanded top part is book 0; its first line opens.
    QCOMPARE(frame_->rendered.size(), size_t(1));
    QCOMPARE(nav_->target_line(), 0);
    QCOMPARE(tree()->item_data(tree()->currentIndex()), encode_tree_item(kBookKind, 0));
    QCOMPARE(tree()->highlighted(), tree()->currentIndex());
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);  // line 0, passed over
    QTest::keyClick(tree(), Qt::Key_Down);  // line 1: its text opens once the keys pause
    QCOMPARE(frame_->rendered.size(), size_t(1));
    QTRY_COMPARE(nav_->current_part(), 1);
    QCOMPARE(frame_->rendered.size(), size_t(2));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree()));

    nav_->next();  // book 1: the tree follows to line 2
    QCOMPARE(tree()->item_data(tree()->currentIndex()), encode_tree_item(kLineKind, 2));
    QVERIFY(tree()->programmatic_selection());
    const size_t renders = frame_->rendered.size();
    QTest::keyClick(tree(), Qt::Key_Up);  // book 1, expanded, opens nothing
    QTest::keyClick(tree(), Qt::Key_Up);
    QTest::qWait(2 * SelectionFollower::kPauseMilliseconds);
    QCOMPARE(frame_->rendered.size(), renders);
    QCOMPARE(nav_->current_text(), 1);

    // A left press ends it: the next move opens again.
    const QModelIndex book0 = tree()->find_item(kBookKind, 0);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(book0).center());
    QCOMPARE(nav_->current_text(), 0);
    QCOMPARE(nav_->current_part(), 0);
    QVERIFY(!tree()->programmatic_selection());
    nav_->previous();  // nothing before the first text
    nav_->last();      // book 2's last part: line 4 under line 3, in the part whose branch was closed
    QCOMPARE(tree()->item_data(tree()->currentIndex()), encode_tree_item(kLineKind, 4));
  }

  void tree_selectionKeepsOneBranchOpenPerLevel_andCollapseDropsGrandchildren() {
    QStandardItemModel* m = tree()->item_model();
    const QModelIndex part1 = tree()->find_item(kPartKind, 1);
    const QModelIndex book0 = tree()->find_item(kBookKind, 0);
    QVERIFY(tree()->isExpanded(book0));
    const size_t renders = frame_->rendered.size();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(part1).center());
    QVERIFY(tree()->isExpanded(part1));
    QVERIFY(!tree()->isExpanded(tree()->find_item(kBookKind, 0)));
    QCOMPARE(frame_->rendered.size(), renders);  // a part opens no text
    auto children = [&](const QModelIndex& at) {
      QStringList out;
      for (int r = 0; r < m->rowCount(at); ++r) out << m->index(r, 0, at).data().toString();
      return out;
    };
    const QStringList first = children(tree()->find_item(kPartKind, 1));
    QCOMPARE(first, QStringList({"乙經", "丙经(缺)"}));  // shown as stored, 经 and all
    tree()->expand(tree()->find_item(kBookKind, 2));
    tree()->expand(tree()->find_item(kLineKind, 3));
    QVERIFY(tree()->find_item(kLineKind, 4).isValid());
    tree()->collapse(tree()->find_item(kPartKind, 1));
    QVERIFY(!tree()->find_item(kLineKind, 4).isValid());
    QVERIFY(!corpus_->book(2)->mark() && !corpus_->line(3)->mark());
    tree()->expand(tree()->find_item(kPartKind, 1));
    QCOMPARE(children(tree()->find_item(kPartKind, 1)), first);
    QVERIFY(!tree()->find_item(kLineKind, 4).isValid());  // the closed branch stays closed

    // The frame's expand and collapse by element.
    tree()->expand_element(*corpus_->book(2));
    QVERIFY(tree()->isExpanded(tree()->find_item(kBookKind, 2)) && corpus_->book(2)->mark());
    tree()->expand_element(*corpus_->line(3));
    tree()->collapse_element(*corpus_->book(2));
    QVERIFY(!tree()->isExpanded(tree()->find_item(kBookKind, 2)));
    QVERIFY(!corpus_->book(2)->mark() && !corpus_->line(3)->mark());
    QVERIFY(!tree()->find_item(kLineKind, 3).isValid());

    // Closing the branch that holds the current item leaves a usable tree.
    tree()->select_element(kBookKind, 2);
    tree()->select_element(kLineKind, 3);
    tree()->collapse(tree()->find_item(kPartKind, 0));
    QVERIFY(!tree()->find_item(kLineKind, 3).isValid());
    tree()->expand(tree()->find_item(kPartKind, 0));
    QVERIFY(tree()->find_item(kPartKind, 1).isValid());
    tree()->expand(tree()->find_item(kPartKind, 1));

    corpus_->book(2)->entries()[0].missing = false;
    tree()->refresh_captions();
    QCOMPARE(children(tree()->find_item(kPartKind, 1)), QStringList({"乙經", "丙经"}));
  }

  void screenshot_ofTheWidgetsAfterASearch() {
    panels_->title_author_grid()->scrollToBottom();
    search(QStringLiteral("明月"));
    click_row(results(), 1);
    const QString path = QString::fromLocal8Bit(qgetenv("CORVEL_SCREENSHOT"));
    const QImage image = window_->grab().toImage();
    QVERIFY(!image.isNull());
    if (!path.isEmpty()) QVERIFY(image.save(path));
  }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
