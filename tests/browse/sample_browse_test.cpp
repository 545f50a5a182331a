// The browsing widgets over the sample subset of the real corpus (built by
// ./test.sh; skipped without it): what the widgets show agrees with the
// core's searches, and the tree follows the text on screen.
#include <QBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>

#include "corpus/catalogue/line_names.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "shell/browse/browse_panels.h"
#include "shell/grid/grid_rows.h"
#include "shell/navigation_model.h"
#include "shell/search/author_browser_model.h"
#include "shell/tree/tree_item_data.h"
#include "type_term.h"

using namespace corvel;

namespace {

// Runs the browsing panels over a prebuilt corpus and compares what they show with the results of
// calling the search functions directly. initTestCase opens both directories, connects frame,
// navigation model and panels, and puts the widgets in one visible window that the later slots
// share. A search is typed into the term combo and its outcome read from the result grid. A click
// on a row passes through the navigation model, which calls back into the frame, and the frame
// moves the tree.
const std::string kData = CORVEL_SAMPLE_DATA;

// Stands in for the main window on both interfaces. Selecting a tree element is passed on to the
// real tree, because the tests read the tree's current item; the other calls are counted, recorded
// or dropped.
struct Frame : NavigationView, BrowseHost {
  // Not owned, and null until the panels exist: they need the frame for their own construction, so
  // the pointer is set afterwards. It must be set before anything selects a tree element.
  BrowsePanels* panels = nullptr;
  int renders = 0;
  QStringList messages;
  std::vector<int32_t> render_part(const std::u16string&) override {
    ++renders;
    return {};
  }
  void scroll_to_position(int) override {}
  void select_tree_element(int kind, int index) override { panels->tree()->select_element(kind, index); }
  void show_message(const QString& text) override { messages << text; }
  void activate_results_page() override {}
  void activate_title_author_page() override {}
};

}  // namespace

class SampleBrowseTest : public QObject {
  Q_OBJECT

  DDir corpus_, authors_;
  // Members are destroyed in reverse order: the window first, then the panels, the model and the
  // frame they refer to, and last the two directories.
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<NavigationModel> nav_;
  std::unique_ptr<BrowsePanels> panels_;
  std::unique_ptr<QWidget> window_;

  // kind is the position in the kind combo: 0 searches the full text, 1 titles and 2 authors.
  void search(const QString& term, int kind) {
    browse_test::type_term_and_enter(panels_->kind_combo(), panels_->term_combo(), term, kind);
  }

 private slots:
  void initTestCase() {
    // A skip or a failure in initTestCase keeps Qt Test from running the other slots, so they may
    // rely on everything built here.
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) QSKIP("no sample folder (./test.sh builds it)");
    QVERIFY(corpus_.open(kData + "/Veltar.sdc"));
    // The stored author table as it stands: building it would write its
    // cache into the shared sample folder.
    QVERIFY(authors_.open(kData + "/VeltarAuthor.sdd"));
    frame_ = std::make_unique<Frame>();
    nav_ = std::make_unique<NavigationModel>(*frame_);
    panels_ = std::make_unique<BrowsePanels>(*nav_, *frame_);
    frame_->panels = panels_.get();
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    // The layout makes these widgets children of the window. The term combo has to be among them,
    // since typing gives it the focus, and that needs a visible, active window.
    for (QWidget* w : std::initializer_list<QWidget*>{panels_->tree(), panels_->author_browser(),
                                                       panels_->title_author_grid(), panels_->result_grid(),
                                                       panels_->term_combo()})
      layout->addWidget(w);
    window_->resize(1400, 600);
    window_->show();
    panels_->open_catalogue(&corpus_);
    panels_->open_author_directory(&authors_);
  }

  void fullTextSearch_agreesWithTheCore_andAClickShowsThatManyHits() {
    CatalogueSearchResult core;
    // The core is given the normalised term, while the panel below gets the text as typed and has
    // to arrive at the same result.
    QCOMPARE(full_text_search(corpus_, normalise_query(u"明月"), core), IndexStatus::Ok);
    QVERIFY(!core.lines.empty());
    search(QStringLiteral("明月"), 0);
    TViewGridList* grid = panels_->result_grid();
    QCOMPARE(grid->row_count(), static_cast<int>(core.lines.size()));
    QCOMPARE(QString::fromStdU16String(panels_->search().status_text()),
             QStringLiteral("全文檢索，明月，%1篇，%2筆").arg(core.text_count).arg(core.hit_count));
    // The first rows: numbered from 1, each with its title, author, dynasty
    // and hits.
    for (int r = 0; r < 3 && r < grid->row_count(); ++r) {
      const QStringList cells = grid->list_model()->cells(r);
      QCOMPARE(cells.value(0), QString::number(r + 1));
      const LineAttribution names = line_attribution(corpus_, *core.lines[static_cast<size_t>(r)]);
      QVERIFY(!names.author.empty() && !names.dynasty.empty());
      QCOMPARE(cells.value(2), QString::fromStdU16String(names.author));
      QCOMPARE(cells.value(3), QString::fromStdU16String(names.dynasty));
      QCOMPARE(cells.value(4), QString::number(core.line_hits[static_cast<size_t>(r)]));
      // The title as the title-author grid shows it, without the catalogue's
      // "C" and number.
      const TLine& line = *core.lines[static_cast<size_t>(r)];
      QCOMPARE(cells.value(1), QString::fromStdU16String(DirBase::column_value(line, corpus_.title_column())));
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    QVERIFY(nav_->hits().active);
    const int hits_in_text = grid->list_model()->cells(0).value(4).toInt();
    // The number shown in the row's hit column must be the number of hits the navigation model
    // holds once the text is open.
    QCOMPARE(static_cast<int>(nav_->hits().hits.size()), hits_in_text);
    // The tree's current item must encode the line kind together with the line the model went to,
    // which shows that the click came back through the frame to the tree.
    QCOMPARE(panels_->tree()->item_data(panels_->tree()->currentIndex()),
             encode_tree_item(kLineKind, nav_->target_line()));
  }

  void titleAndAuthorSearches_agreeWithTheCore() {
    CatalogueSearchResult title, author;
    QCOMPARE(title_search(corpus_, normalise_query(u"秋"), title), IndexStatus::Ok);
    search(QStringLiteral("秋"), 1);
    QCOMPARE(panels_->result_grid()->row_count(), static_cast<int>(title.lines.size()));
    QCOMPARE(author_search(authors_, normalise_query(u"李白"), author), IndexStatus::Ok);
    search(QStringLiteral("李白"), 2);
    QCOMPARE(panels_->result_grid()->row_count(), static_cast<int>(author.lines.size()));
    // An author search runs over the author directory, so the grid must now refer to that one. The
    // cast gives both sides of the comparison the same pointer type.
    QCOMPARE(panels_->result_grid()->directory(), static_cast<DirBase*>(&authors_));
  }

  void dynastyChoice_listsEveryLineOfTheDynasty() {
    QTableWidget* dynasties = panels_->author_browser()->dynasty_list();
    QVERIFY(dynasties->rowCount() > 0);
    // Made by the same function and years mode as the browser's list, so that a row number in the
    // table picks the same dynasty here.
    const auto listed = browser_dynasties(authors_.author_table(), authors_.years_mode());
    // Setting a cell that is already current emits no change signal, so the second row is taken
    // where there is one. With a single row the grid's count is not compared.
    const int row = dynasties->rowCount() > 1 ? 1 : 0;
    dynasties->setCurrentCell(row, 0);
    size_t expected = 0;
    // The dynasty's lines can include null pointers, which are left out of the count because the
    // grid has no row for them.
    for (TLine* l : lines_of_dynasty(*listed[static_cast<size_t>(row)])) expected += l != nullptr;
    if (row == 1) QCOMPARE(panels_->title_author_grid()->row_count(), static_cast<int>(expected));
    QVERIFY(panels_->author_browser()->author_list()->rowCount() > 0);
  }
};

QTEST_MAIN(SampleBrowseTest)
#include "sample_browse_test.moc"
