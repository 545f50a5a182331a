// 相似檢索 and the parallel passages in the real main window on the sample
// subset, driven with keys and clicks: the kind chosen from the keyboard,
// the places in the grid with their 差異, the pane and the hits in context
// marking the differing characters, F3; a selection's parallels from the
// pane's pop-up menu and a whole text's from the 研讀 menu, each opened
// with a click. What the window must show comes from the core.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/difference_text.h"
#include "corpus/similar/parallel_passages.h"
#include "corpus/similar/similar_search.h"
#include "sample_app.h"
#include "shell/device_fonts.h"
#include "shell/frame/corvel_app.h"
#include "shell/cool_bar.h"
#include "shell/frame/main_frame.h"
#include "shell/reading_view.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/parallels/parallels_page.h"
#include "shell/parallels/parallels_tools.h"
#include "shell/research/kwic_model.h"
#include "shell/research/research_tools.h"
#include "shell/search/search_options.h"
#include "text/markup_formatter.h"
#include "text/search_alphabet.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

class SimilarWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;
  // The core's view of the same folder, for what the window must show.
  TextIndex index_;
  SearchableTextStore store_;
  uint32_t text_ = 0;      // the text the term is drawn from
  uint32_t changed_ = 0;   // the unit of it the term changes
  std::u16string term_;    // ten units of its body, one changed

  CMainFrame& frame() { return *app_->frame(); }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : static_cast<QWidget*>(&frame()), static_cast<Qt::Key>(key), modifiers);
  }
  // The kind combo stepped with the arrow keys to the named kind.
  // The window active again (after a message box), as a reader's click
  // makes it.
  void activate() {
    frame().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&frame()));
  }
  void choose_kind(const QString& name) {
    activate();
    QComboBox* kind = frame().search_kind();
    kind->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(kind));
    for (int k = 0; k < 10 && kind->currentText() != name; ++k) press(Qt::Key_Down);
    QCOMPARE(kind->currentText(), name);
  }
  // Types the term as an input method commits it, then Enter.
  void type_and_enter(const QString& term) {
    QComboBox* combo = frame().search_term();
    combo->lineEdit()->clear();
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == combo || QApplication::focusWidget() == combo->lineEdit());
    QInputMethodEvent typing;
    typing.setCommitString(term);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &typing);
    press(Qt::Key_Return);
  }
  // Answers the next message box with OK, keeping its text.
  static void answer_message(QString* seen, int tries = 250) {
    QTimer::singleShot(20, [seen, tries] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *seen = box->text();
        box->accept();
        return;
      }
      if (tries > 0) answer_message(seen, tries - 1);
    });
  }
  TViewGridList* grid() { return frame().browse().result_grid(); }
  int row_of(uint32_t line) {
    const auto& lines = frame().browse().search().shown_lines();
    for (size_t r = 0; r < lines.size(); ++r)
      if (lines[r]->index() == static_cast<int>(line)) return static_cast<int>(r);
    return -1;
  }
  void click_result(int row) {
    frame().list_tab()->activate_page(1);
    grid()->set_current_row_line(-1);
    grid()->scrollTo(grid()->model()->index(row, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(grid()->model()->index(row, 1)).center());
  }
  QTextEdit* pane() { return qobject_cast<QTextEdit*>(frame().reading_control().widget()); }
  // The drawn text opened as a reader opens it: a similar search for the
  // term, then a click on its row.
  void open_drawn_text() {
    choose_kind(QStringLiteral("相似檢索"));
    type_and_enter(qs(term_));
    const int row = row_of(text_);
    QVERIFY(row >= 0);
    click_result(row);
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(text_));
  }
  // The characters of the pane in the colour of a differing unit of the
  // current hit.
  QString differing_in_pane() {
    const QColor colour = color_from_rgb(formatter_colour::kCurrentDiffering);
    QString out;
    QTextCursor c(pane()->document());
    for (int p = 1; p < pane()->document()->characterCount(); ++p) {
      c.setPosition(p);
      if (c.charFormat().foreground().color() == colour) out += pane()->document()->characterAt(p - 1);
    }
    return out;
  }
  // A click on the item's title, where the list shows it.
  static void click_item(QTreeWidget* list, QTreeWidgetItem* item) {
    list->scrollToItem(item);
    const QRect shown = list->visualItemRect(item).intersected(list->viewport()->rect());
    QVERIFY(!shown.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(shown.left() + 8, shown.center().y()));
  }
  void select_in_pane(int from, int to) {
    auto point_of = [&](int position) {
      QTextCursor c(pane()->document());
      c.setPosition(position);
      return pane()->cursorRect(c).center();
    };
    const QPoint a = point_of(from) - QPoint(2, 0), b = point_of(to);
    QTest::mousePress(pane()->viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(pane()->viewport(), (a + b) / 2);
    QTest::mouseMove(pane()->viewport(), b);
    QTest::mouseRelease(pane()->viewport(), Qt::LeftButton, {}, b);
  }

 private slots:
  void initTestCase() {
    if (!fs::exists(kSample / "Veltar.sdc")) QSKIP("the sample subset is not built");
    QVERIFY(folder_.isValid());
    qputenv("XDG_DATA_HOME", (folder_.path() + QStringLiteral("/xdg")).toUtf8());
    QVERIFY(link_sample(kSample, folder_.path().toStdString()));
    const std::string catalogue = (kSample / "Veltar.sdc").string();
    QCOMPARE(index_.open(index_word_file(catalogue, ""), index_posting_file(catalogue, "")), IndexStatus::Ok);
    QCOMPARE(open_searchable_text_store(store_, index_, index_posting_file(catalogue, "")), SearchableTextStore::OpenResult::kOk);
    // A poem of the subset whose body begins with a passage another text
    // runs parallel to (a poem in two collections): the term is its first
    // ten units with the fourth changed.
    ParallelSearch parallels(index_, store_);
    for (uint32_t t = 0; t < store_.text_count() && term_.empty(); ++t) {
      const auto bounds = store_.boundaries(t);
      if (!bounds || store_.length(t) < bounds->body_start + 24) continue;
      const std::u16string passage = stored_units(store_, t, bounds->body_start, bounds->body_start + 10);
      if (passage.size() != 10) continue;  // one code unit a unit, as typed
      const ParallelAnswer elsewhere = parallels.find_in_text(t, bounds->body_start, bounds->body_start + 12);
      if (std::none_of(elsewhere.parallels.begin(), elsewhere.parallels.end(),
                       [t](const Parallel& p) { return p.text != t; }))
        continue;
      std::u16string changed = passage;
      changed[3] = changed[3] == u'山' ? u'水' : u'山';
      text_ = t;
      changed_ = bounds->body_start + 3;
      term_ = changed;
    }
    QVERIFY(!term_.empty());
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(app_->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
  }

  void cleanupTestCase() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  void similarSearch_findsThePlacesAndMarksTheirDifferences() {
    choose_kind(QStringLiteral("相似檢索"));
    // The choices that go with the kind show; 異體字通檢 does not.
    SearchOptionsBar* options = frame().browse().search_options();
    QVERIFY(options->differences_box()->isVisible());
    QVERIFY(options->indels_box()->isVisible());
    QVERIFY(!options->variant_chars_box()->isVisible());
    type_and_enter(qs(term_));

    SimilarSearch core(index_, store_);
    const SimilarAnswer want = core.run(normalise_query(term_), {default_difference_count(10), false});
    QCOMPARE(int(want.status), int(SimilarStatus::kOk));
    const auto& lines = frame().browse().search().shown_lines();
    QCOMPARE(lines.size(), want.text_count());
    QVERIFY(frame().browse().search().status_text().find(u"相似檢索，") == 0);
    // The 差異 column says what the drawn text has in place of the term's.
    const int row = row_of(text_);
    QVERIFY(row >= 0);
    QAbstractItemModel* model = grid()->model();
    int differences_column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->headerData(c, Qt::Horizontal).toString().endsWith(QStringLiteral("差異"))) differences_column = c;
    QVERIFY(differences_column >= 0);
    const SimilarMatch* own = nullptr;
    for (const SimilarMatch& m : want.matches)
      if (m.text == text_ && !own) own = &m;
    QVERIFY(own);
    const QString cell = model->index(row, differences_column).data().toString();
    QCOMPARE(cell.left(3), qs(difference_summary(difference_pairs(want.query, store_, text_, own->differences))).left(3));
    QVERIFY2(cell.startsWith(qs(term_.substr(3, 1)) + QStringLiteral("→")), qPrintable(cell));

    // Opened, the pane draws the place with its changed unit in its colour.
    click_result(row);
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(text_));
    const HitState& hits = frame().navigation().hits();
    QVERIFY(hits.similar);
    QCOMPARE(hits.hits.size(), static_cast<size_t>(std::count_if(want.matches.begin(), want.matches.end(),
                                                               [&](const SimilarMatch& m) { return m.text == text_; })));
    QCOMPARE(hits.hits[0].differing, (std::vector<uint32_t>{3}));
    QCOMPARE(normalise_query(differing_in_pane().toStdU16String()), stored_units(store_, text_, changed_, changed_ + 1));

    // F3 steps on as through a full-text result's hits, F4 back.
    auto where = [&] {
      return std::pair(frame().navigation().target_line(), static_cast<int>(frame().navigation().hits().current));
    };
    const auto before = where();
    activate();
    pane()->setFocus();
    if (want.matches.size() > 1) {
      press(Qt::Key_F3);
      QTRY_VERIFY(where() != before);
      press(Qt::Key_F4);
      QTRY_COMPARE(where(), before);
    }

    // The hits in context list every place, the changed unit marked.
    press(Qt::Key_K, Qt::ControlModifier);
    QTableView* kwic = frame().research().kwic_page()->view();
    QTRY_VERIFY(kwic->isVisible());
    QCOMPARE(kwic->model()->rowCount(), static_cast<int>(want.matches.size()));
    bool marked = false;
    for (int r = 0; r < kwic->model()->rowCount(); ++r)
      marked |= !kwic->model()->index(r, KwicModel::kMatch).data(KwicModel::kDifferingRole).value<QList<int>>().isEmpty();
    QVERIFY(marked);
    press(Qt::Key_Escape);
  }

  void similarSearch_withIndels_findsAPassageWithAUnitLeftOut() {
    // The drawn passage with its sixth unit left out: 含增刪, checked with
    // the space bar, lets the text's ten units match its nine.
    std::u16string shorter = stored_units(store_, text_, changed_ - 3, changed_ + 7);
    QCOMPARE(shorter.size(), size_t{10});
    shorter.erase(5, 1);
    choose_kind(QStringLiteral("相似檢索"));
    QCheckBox* indels = frame().browse().search_options()->indels_box();
    activate();
    indels->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(indels));
    press(Qt::Key_Space);
    QVERIFY(indels->isChecked());
    type_and_enter(qs(shorter));
    SimilarSearch core(index_, store_);
    const SimilarAnswer want = core.run(normalise_query(shorter), {default_difference_count(9), true});
    QCOMPARE(int(want.status), int(SimilarStatus::kOk));
    QCOMPARE(frame().browse().search().shown_lines().size(), want.text_count());
    QVERIFY(frame().browse().search().status_text().find(u"含增刪") != std::u16string::npos);
    click_result(row_of(text_));
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(text_));
    QVERIFY(frame().navigation().hits().indels);
    // Unchecked again for the tests after.
    activate();
    indels->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(indels));
    press(Qt::Key_Space);
    QVERIFY(!indels->isChecked());
  }

  void similarSearch_refusesWhatItCannotAnswerWithItsReason() {
    choose_kind(QStringLiteral("相似檢索"));
    QString seen;
    // One character (the message says why), and punctuation only (nothing
    // left once folded: the status bar says so).
    const std::pair<QString, QString> cases[] = {{QStringLiteral("月"), QStringLiteral("至少要兩個字")},
                                                 {QStringLiteral("，。！"), QStringLiteral("沒有可檢索的漢字")}};
    for (const auto& [term, reason] : cases) {
      seen.clear();
      answer_message(&seen);
      type_and_enter(term);
      QTRY_VERIFY(!seen.isEmpty());
      const QString said = seen + qs(frame().browse().search().status_text());
      QVERIFY2(said.contains(reason), qPrintable(said));
      activate();
    }
    // 差異：3 chosen from the keyboard is too many for six characters.
    QComboBox* differences = frame().browse().search_options()->differences_box();
    activate();
    differences->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(differences));
    for (int k = 0; k < 6 && differences->currentIndex() != 4; ++k) press(Qt::Key_Down);
    QCOMPARE(differences->currentIndex(), 4);
    seen.clear();
    answer_message(&seen);
    type_and_enter(qs(term_.substr(0, 6)));
    QTRY_VERIFY(!seen.isEmpty());
    QVERIFY2(seen.contains(QStringLiteral("6個字的檢索詞最多容許2個字不同")), qPrintable(seen));
    activate();
    differences->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(differences));
    for (int k = 0; k < 6 && differences->currentIndex() != 0; ++k) press(Qt::Key_Up);
    QCOMPARE(differences->currentIndex(), 0);
  }

  void parallels_ofASelectionAreListedSideBySideAndOpenWithAClick() {
    // The drawn text, opened from an exact search for its passage.
    choose_kind(QStringLiteral("相似檢索"));
    const std::u16string passage = stored_units(store_, text_, changed_ - 3, changed_ + 7);
    type_and_enter(qs(passage));
    click_result(row_of(text_));
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(text_));
    // Its first hit selected with the mouse, then the pop-up menu's
    // 查找相似段落 chosen with the keys.
    const int at = frame().navigation().hits().hits[0].display_position;
    QVERIFY(at >= 0);
    select_in_pane(at, at + 12);
    QVERIFY(pane()->textCursor().hasSelection());
    QTimer::singleShot(100, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) {
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
      }
    });
    const QPoint point = pane()->cursorRect(pane()->textCursor()).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, point, pane()->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(pane()->viewport(), &event);
    ParallelsTools& tools = frame().parallels();
    QTRY_VERIFY(tools.dock()->isVisible());
    const ParallelAnswer& answer = tools.last_answer();
    QCOMPARE(int(answer.status), int(ParallelStatus::kOk));
    QTreeWidget* list = tools.page()->list();
    QCOMPARE(list->topLevelItemCount(), static_cast<int>(answer.parallels.size()));
    // The selection's own place is not among them.
    for (const Parallel& p : answer.parallels) QVERIFY(p.text != text_ || p.alignment.text_end <= changed_ - 3 ||
                                                        p.alignment.text_begin >= changed_ + 9);
    QVERIFY(!answer.parallels.empty());
    // A click opens the first passage in the pane with its differences.
    QTreeWidgetItem* first = list->topLevelItem(0);
    click_item(list, first);
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(answer.parallels[0].text));
    const HitState& hits = frame().navigation().hits();
    QCOMPARE(hits.hits.size(), size_t{1});
    QCOMPARE(hits.hits[0].length, answer.parallels[0].alignment.text_end - answer.parallels[0].alignment.text_begin);

    // With the hits in context shown too, the two panels are tabs of one
    // area rather than halves of it.
    activate();
    press(Qt::Key_K, Qt::ControlModifier);
    QDockWidget* kwic_bar = nullptr;
    for (QWidget* w = frame().research().kwic_page(); w && !kwic_bar; w = w->parentWidget())
      kwic_bar = qobject_cast<QDockWidget*>(w);
    QVERIFY(kwic_bar);
    QTRY_VERIFY(kwic_bar->isVisible());
    QVERIFY(frame().tabifiedDockWidgets(tools.dock()).contains(kwic_bar));
  }

  void parallels_ofTheWholeTextListEachLineFromTheMenu() {
    open_drawn_text();
    activate();
    QTest::keyClick(&frame(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    ParallelsTools& tools = frame().parallels();
    QTRY_VERIFY(tools.dock()->isVisible());
    ParallelSearch core(index_, store_);
    const TextParallelsAnswer want = core.of_text(text_);
    QCOMPARE(int(want.status), int(ParallelStatus::kOk));
    // The body's lines, each with the texts sharing it (the title and the
    // author line left out).
    const uint32_t body = store_.boundaries(text_)->body_start;
    std::vector<const LineParallels*> body_lines;
    for (const LineParallels& l : want.lines)
      if (l.begin >= body) body_lines.push_back(&l);
    QTreeWidget* list = tools.page()->list();
    QCOMPARE(list->topLevelItemCount(), static_cast<int>(body_lines.size()));
    for (int l = 0; l < list->topLevelItemCount(); ++l)
      QCOMPARE(list->topLevelItem(l)->childCount(), static_cast<int>(body_lines[static_cast<size_t>(l)]->texts.size()));
    QVERIFY(!want.texts.empty());
    // A text under a line opens at the passage it shares.
    QTreeWidgetItem* shared = nullptr;
    for (int l = 0; l < list->topLevelItemCount() && !shared; ++l)
      if (list->topLevelItem(l)->childCount() > 0) shared = list->topLevelItem(l)->child(0);
    QVERIFY(shared);
    const ParallelsPage::Passage where = tools.page()->passage_of(shared);
    click_item(list, shared);
    QTRY_COMPARE(frame().navigation().target_line(), where.line);
    QCOMPARE(frame().navigation().hits().hits.size(), size_t{1});
    QVERIFY(tools.page()->caption()->text().contains(QStringLiteral("本篇相似段落")));
  }

  void parallels_refuseASelectionTooLongOrNone() {
    open_drawn_text();
    // A click in the pane leaves no selection.
    activate();
    QTest::mouseClick(pane()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!pane()->textCursor().hasSelection());
    QString seen;
    answer_message(&seen);
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!seen.isEmpty());
    QVERIFY2(seen.contains(QStringLiteral("請先在閱讀區選定")), qPrintable(seen));
    // Everything on screen, past two hundred characters when the text is.
    if (store_.length(text_) > kMostSelectionUnits) {
      activate();
      pane()->setFocus();
      press(Qt::Key_A, Qt::ControlModifier);
      QVERIFY(pane()->textCursor().hasSelection());
      seen.clear();
      answer_message(&seen);
      press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
      QTRY_VERIFY(!seen.isEmpty());
      QVERIFY2(seen.contains(QStringLiteral("最多選取200個字")), qPrintable(seen));
    }
  }
};

QTEST_MAIN(SimilarWindowTest)
#include "similar_window_test.moc"
