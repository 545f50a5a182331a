// 組合檢索 in the real main window on the sample subset, with keys and
// clicks: the kind chosen from the keyboard, the result header repeating
// the query as parsed, the spans drawn in the pane and stepped through with
// F3 and F4, the hits in context showing each whole span with its terms
// marked, and a refused query shown under the box with a caret, never as
// an empty result. The expected figures come from the core.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "../browse/type_term.h"
#include "corpus/catalogue/dir_base.h"
#include "query/catalogue_query.h"
#include "query/query_parser.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/research/kwic_model.h"
#include "shell/research/kwic_page.h"
#include "shell/research/research_tools.h"
#include "shell/search/query_error_tip.h"
#include "text/decimal.h"
#include "sample_app.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

class QueryWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  CMainFrame& frame() { return *app_->frame(); }
  BrowsePanels& browse() { return frame().browse(); }
  SearchController& search() { return browse().search(); }
  const HitState& hits() { return frame().navigation().hits(); }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!QApplication::activeWindow()) {
      frame().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&frame()));
    }
    browse_test::press(key, modifiers);
  }

  // The kind chosen as a reader does: the kind combo focused, Down until it
  // reads 組合檢索 (a combo that runs out of items stays on its last).
  void choose_query_kind() {
    SearchKindCombo* kinds = frame().search_kind();
    QVERIFY(browse_test::focus_on(kinds));
    for (int k = 0; k < kinds->count() && kinds->current_kind() != kQuerySearch; ++k) press(Qt::Key_Down);
    QCOMPARE(kinds->currentText(), QStringLiteral("組合檢索"));
  }
  // The query typed in the box through the input method, then Enter.
  void run_query(const QString& query) {
    choose_query_kind();
    QComboBox* box = frame().search_term();
    box->lineEdit()->clear();
    QVERIFY(browse_test::focus_on(box));
    QInputMethodEvent typing;
    typing.setCommitString(query);
    QCoreApplication::sendEvent(browse_test::key_target(), &typing);
    press(Qt::Key_Return);
  }
  // What the core answers for the query: lines and counts.
  CatalogueSearchResult expected(const QString& query) {
    const ParsedQuery parsed = parse_query(query.toStdU16String());
    CatalogueSearchResult r;
    std::u16string refusal;
    if (parsed.query) query_full_text_search(*frame().current_catalogue(), *parsed.query, r, &refusal);
    return r;
  }
  uint32_t hits_of(const TLine* line) {
    return static_cast<uint32_t>(decimal_int(line->value_or_empty(frame().current_catalogue()->column_count())));
  }
  void open_result(int row) {
    TViewGridList* grid = browse().result_grid();
    frame().list_tab()->activate_page(1);
    grid->set_current_row_line(-1);
    grid->scrollTo(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
  }

 private slots:
  void initTestCase() {
    if (!fs::exists(kSample / "Veltar.sdc")) QSKIP("the sample subset is not built");
    QVERIFY(folder_.isValid());
    qputenv("XDG_DATA_HOME", (folder_.path() + QStringLiteral("/xdg")).toUtf8());
    QVERIFY(link_sample(kSample, folder_.path().toStdString()));
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(app_->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
  }

  void cleanupTestCase() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  void theHeaderRepeatsTheQueryAsParsed_WithTheCoresCounts() {
    const QString query = QStringLiteral("明月 故鄉|故園");
    run_query(query);
    const CatalogueSearchResult want = expected(query);
    QVERIFY(!want.lines.empty());
    QCOMPARE(static_cast<int64_t>(search().hit_lines().size()), want.text_count);
    QCOMPARE(static_cast<int64_t>(search().hit_count()), want.hit_count);
    const QString row = QStringLiteral("明月 & (故鄉 | 故園)，%1篇，%2筆").arg(want.text_count).arg(want.hit_count);
    QCOMPARE(qs(search().status_text()), QStringLiteral("組合檢索，") + row);
    // The grid's title row (the header's first row, beside the search's name).
    QCOMPARE(qs(browse().result_grid()->list_model()->header_text(0, 0)), QStringLiteral("組合檢索"));
    QCOMPARE(qs(browse().result_grid()->list_model()->header_text(0, 1)), row);
    // The phrase search of the same letters is a search of its own.
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), QStringLiteral("明月"), 0);
    QVERIFY(!hits().finder);
    QCOMPARE(qs(search().status_text()).left(5), QStringLiteral("全文檢索，"));
  }

  void theSpansAreDrawnAndSteppedWithF3AndF4() {
    run_query(QStringLiteral("月 NEAR/3 江"));
    QVERIFY(!search().hit_lines().empty());
    int row = -1;
    for (size_t r = 0; r < search().hit_lines().size() && row < 0; ++r)
      if (hits_of(search().hit_lines()[r]) > 1) row = static_cast<int>(r);
    QVERIFY2(row >= 0, "a text with two spans");
    open_result(row);
    QVERIFY(hits().active && hits().finder);
    QCOMPARE(hits().hits.size(), static_cast<size_t>(hits_of(search().hit_lines()[static_cast<size_t>(row)])));
    // Each hit is a span: its units, its two terms marked.
    for (const HitRecord& h : hits().hits) {
      QVERIFY(h.length >= 2);
      QVERIFY(!h.marks.empty());
      QCOMPARE(h.marks.front().first, 0u);
      QCOMPARE(h.marks.back().second, h.length);
      QVERIFY(h.display_position >= 0);
    }
    QCOMPARE(hits().current, 0u);
    press(Qt::Key_F3);
    QCOMPARE(hits().current, 1u);
    QVERIFY(hits().hits[1].display_position > hits().hits[0].display_position);
    press(Qt::Key_F4);
    QCOMPARE(hits().current, 0u);
  }

  void theHitsInContextShowEachWholeSpanWithItsTerms() {
    run_query(QStringLiteral("白日 NEAR/5 黃河"));
    QVERIFY(!search().hit_lines().empty());
    press(Qt::Key_K, Qt::ControlModifier);
    QTableView* view = frame().research().kwic_page()->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->model()->rowCount(), search().hit_count());
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      const QModelIndex match = view->model()->index(r, KwicModel::kMatch);
      const QString text = match.data().toString();
      const QVariantList terms = match.data(KwicModel::kTermsRole).toList();
      QVERIFY(terms.size() >= 2);
      QCOMPARE(terms.front().toPoint().x(), 0);
      QCOMPARE(terms.back().toPoint().y(), text.size());
      // Each term is one of the two, as the text spells it.
      for (const QVariant& t : terms) QCOMPARE(t.toPoint().y() - t.toPoint().x(), 2);
    }
  }

  void aRefusedQueryIsShownUnderTheBoxWithACaret() {
    run_query(QStringLiteral("明月 |"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(search().hit_lines().empty());
    QVERIFY(qs(search().status_text()).contains(QStringLiteral("檢索式有誤")));
    QueryErrorTip* tip = browse().query_error();
    QVERIFY(tip && tip->isVisible());
    QCOMPARE(tip->message(), QStringLiteral("「|」後面少了詞"));
    // Under the box, its caret under the "|" (position 3 of the text).
    QComboBox* box = frame().search_term();
    const QPoint box_bottom = box->mapTo(&frame(), QPoint(0, box->height()));
    QCOMPARE(tip->y(), box_bottom.y());
    QLineEdit* edit = box->lineEdit();
    edit->setCursorPosition(3);
    const int want = edit->mapTo(&frame(), edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()).x();
    QVERIFY(std::abs(tip->x() + tip->caret_x() - want) <= 1);
    // The next key mends the query and puts the tip away.
    QVERIFY(browse_test::focus_on(box));
    QTest::keyClick(browse_test::key_target(), Qt::Key_Backspace);
    QVERIFY(!tip->isVisible());
    // A query the parser takes finds, and no tip shows.
    run_query(QStringLiteral("明月 | 故鄉"));
    QVERIFY(!search().hit_lines().empty());
    QVERIFY(!tip->isVisible());
  }

  void theBoxsToolTipIsTheLanguageWhileTheKindIsChosen() {
    choose_query_kind();
    QCOMPARE(frame().search_term()->toolTip(), qs(query_language_summary()));
    frame().search_kind()->set_current_kind(kFullTextSearch);
    QVERIFY(frame().search_term()->toolTip().isEmpty());
  }
};

QTEST_MAIN(QueryWindowTest)
#include "query_window_test.moc"
