// The research tools in the real main window, driven with keys and clicks:
// the hits-in-context page, F3 and F4 across the texts of a result. Runs on
// the sample subset when it is built, otherwise on the browsing tests'
// written corpus; the expected figures come from the core.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>
#include <QFile>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QProcess>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>

#include "../browse/browse_fixture.h"
#include "../browse/type_term.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/results/concordance.h"
#include "corpus/results/reading_search.h"
#include "text/fold.h"
#include "corpus/catalogue/page_find.h"
#include "text/search_alphabet.h"
#include "shell/cool_bar.h"
#include "shell/frame/concordance_placement.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/grid/book_list_model.h"
#include "shell/grid/grid_rows.h"
#include "shell/reading_view.h"
#include "shell/fshow_pane.h"
#include "shell/research/kwic_model.h"
#include "shell/research/research_tools.h"
#include "shell/search/search_options.h"
#include "text/decimal.h"
#include "sample_app.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

}  // namespace

class ResearchWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  CMainFrame& frame() { return *app_->frame(); }
  ResearchTools& research() { return frame().research(); }
  QTableView* kwic() { return research().kwic_page()->view(); }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : static_cast<QWidget*>(&frame()), static_cast<Qt::Key>(key), modifiers);
  }
  void search(const QString& term) {
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), term, 0);
  }
  const std::vector<TLine*>& results() { return frame().browse().search().hit_lines(); }
  uint32_t hits_of(const TLine* line) {
    return static_cast<uint32_t>(decimal_int(line->value_or_empty(frame().current_catalogue()->column_count())));
  }
  void click_row(QTableView* view, int row) {
    view->scrollTo(view->model()->index(row, KwicModel::kMatch));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, KwicModel::kMatch)).center());
  }

  // Starts the program as a reader does; with restart, the one running is
  // closed first (writing its places file).
  void start_app() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(app_->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
    QApplication::processEvents();
  }
  // The text pdftotext reads from a PDF.
  static QString pdf_text(const QString& pdf) {
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(30000)) return {};
    // Each page ends with its number, then a form feed.
    QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QChar(u'\f'));
    for (int n = 0; n < pages.size(); ++n) {
      QStringList rows = pages[n].trimmed().split(QChar(u'\n'));
      if (!rows.isEmpty() && rows.back().trimmed() == QString::number(n + 1)) rows.removeLast();
      pages[n] = rows.join(QChar(u'\n'));
    }
    return pages.join(QChar(u'\n'));
  }
  // Without blanks and pictures, and without what lies beyond the BMP (a
  // PDF carries no text for those glyphs).
  static QString letters(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
      if (text[i].isHighSurrogate() || text[i].isLowSurrogate()) continue;
      if (!text[i].isSpace() && text[i] != QChar(0xFFFC)) out += text[i];
    }
    return out;
  }
  std::string places_file() { return folder_.path().toStdString() + "/xdg/corvel/reading.json"; }
  // Runs `answer` on the next modal dialog once it is up (polling, as a
  // dialog takes a moment to appear); gives up after a few seconds.
  static void when_modal(std::function<bool(QWidget*)> answer, int tries = 250) {
    QTimer::singleShot(20, [answer, tries] {
      QWidget* modal = QApplication::activeModalWidget();
      if ((modal && answer(modal)) || tries <= 0) return;
      when_modal(answer, tries - 1);
    });
  }
  // Answers the next modal dialog: an input dialog with `text`, a message
  // box with OK (its text kept in *seen).
  void answer_next_dialog(const QString& text, QString* seen = nullptr) {
    when_modal([text, seen](QWidget* modal) {
      if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        input->setTextValue(text);
        input->accept();
        return true;
      }
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (seen) *seen = box->text();
        box->accept();
        return true;
      }
      return false;
    });
  }
  // Answers the next file dialog with `path`.
  void answer_file_dialog(const QString& path) {
    when_modal([path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return false;
      // Typed into the name field, as a reader does: selectFile() alone is
      // lost while the dialog is still listing its folder.
      dialog->setDirectory(QFileInfo(path).absolutePath());
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(QFileInfo(path).fileName());
      } else {
        dialog->selectFile(path);
      }
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, reached through the public base
      // While its folder is still being listed the dialog may not take the
      // name yet; then it is tried again.
      return !dialog->isVisible();
    });
  }
  QString read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void open_result(int row) {
    TViewGridList* grid = frame().browse().result_grid();
    frame().list_tab()->activate_page(1);
    grid->set_current_row_line(-1);
    grid->scrollTo(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // The places file of these tests lives in the scratch folder.
    qputenv("XDG_DATA_HOME", (folder_.path() + QStringLiteral("/xdg")).toUtf8());
    const fs::path app = folder_.path().toStdString();
    if (fs::exists(kSample / "Veltar.sdc")) {
      QVERIFY(link_sample(kSample, app));
    } else {
      fs::create_directories(app / "data");
      QVERIFY(browse_test::write_corpus(app / "data"));
    }
    start_app();
  }

  void cleanupTestCase() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  void kwic_oneRowPerHitAndAClickOpensThatHit() {
    search(QStringLiteral("明月"));
    QVERIFY(!results().empty());
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    QCOMPARE(kwic()->model()->rowCount(), frame().browse().search().hit_count());
    // The match column shows the term in every row on screen.
    const QString match = kwic()->model()->index(0, KwicModel::kMatch).data().toString();
    QVERIFY(match.startsWith(QChar(u'明')) && match.endsWith(QChar(u'月')));

    // The first row that is a text's second hit opens that text at that hit.
    int row = -1, line = -1;
    for (size_t r = 0, first = 0; r < results().size(); first += hits_of(results()[r]), ++r) {
      if (hits_of(results()[r]) > 1) {
        row = static_cast<int>(first + 1);
        line = results()[r]->index();
        break;
      }
    }
    QVERIFY2(row >= 0, "some text holds the term twice");
    click_row(kwic(), row);
    QCOMPARE(frame().navigation().target_line(), line);
    QVERIFY(frame().navigation().hits().active);
    QCOMPARE(frame().navigation().hits().current, 1u);
  }

  void kwic_titleHitsAreMarkedAndTheSwitchLeavesThemOut() {
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    const int all = kwic()->model()->rowCount();
    auto heading_rows = [&] {
      int n = 0;
      for (int r = 0; r < kwic()->model()->rowCount(); ++r) {
        const QString line = kwic()->model()->index(r, KwicModel::kLine).data().toString();
        n += line.startsWith(QStringLiteral("題 ")) || line.startsWith(QStringLiteral("著 "));
      }
      return n;
    };
    const int marked = heading_rows();
    QVERIFY(marked > 0);
    QCheckBox* box = research().kwic_page()->body_only_box();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(kwic()->model()->rowCount(), all - marked);
    QCOMPARE(heading_rows(), 0);
    // A body hit after a title hit opens at its number among all the
    // text's hits, as the pane steps through them.
    Concordance* c = research().kwic_page()->model().concordance();
    int row = -1;
    uint32_t hit = 0;
    for (int r = 0; r < kwic()->model()->rowCount() && row < 0; ++r) {
      const Concordance::Row shown = c->row(static_cast<size_t>(r));
      if (shown.context && shown.context->hit != shown.hit) {
        row = r;
        hit = shown.context->hit;
      }
    }
    QVERIFY2(row >= 0, "a text with 明月 in its title and its body");
    click_row(kwic(), row);
    QCOMPARE(frame().navigation().hits().current, hit);
    QTest::mouseClick(research().kwic_page()->body_only_box(), Qt::LeftButton);
    QCOMPARE(kwic()->model()->rowCount(), all);
  }

  // 兩讀皆檢: a hit found only in the base reading of a variant site has its
  // row, marked 底 and named in its tool tip, with the base reading's
  // context; a click opens the text at that hit, which the status bar names.
  void kwic_hitOfOneReadingOnly_isMarkedAndOpensAtThatHit() {
    const std::shared_ptr<const BaseReadings> readings = base_readings_for(*frame().current_catalogue());
    QVERIFY(readings && !readings->texts().empty());
    std::u16string term;
    for (const BaseReadings::Text& text : readings->texts()) {
      for (size_t p = 0; p + 1 < text.base.size() && term.empty(); ++p) {
        if (p < text.revised.size() && text.base.first_source[p] == text.revised.first_source[p]) continue;
        const std::u16string phrase = std::u16string(text.base.unit(p)) + std::u16string(text.base.unit(p + 1));
        const auto found = readings->search(phrase);
        if (!found.empty() && found.front().second.base_only > 0) term = phrase;
      }
      if (!term.empty()) break;
    }
    QVERIFY(!term.empty());
    QComboBox* reading = frame().browse().search_options()->reading_box();
    reading->setFocus();
    QTest::keyClick(reading, Qt::Key_Down);
    QTest::keyClick(reading, Qt::Key_Down);
    QCOMPARE(reading->currentIndex(), 2);
    search(QString::fromStdU16String(term));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    QCOMPARE(kwic()->model()->rowCount(), frame().browse().search().hit_count());
    int row = -1;
    for (int r = 0; r < kwic()->model()->rowCount() && row < 0; ++r)
      if (kwic()->model()->index(r, KwicModel::kLine).data().toString().startsWith(QStringLiteral("底 "))) row = r;
    QVERIFY2(row >= 0, "a row of the base reading only");
    const QModelIndex match = kwic()->model()->index(row, KwicModel::kMatch);
    QVERIFY(match.data(Qt::ToolTipRole).toString().contains(QStringLiteral("僅見於底本用字")));
    QCOMPARE(fold(match.data().toString().toStdU16String()), term);
    click_row(kwic(), row);
    const HitState& hits = frame().navigation().hits();
    QVERIFY(hits.current < hits.hits.size());
    QCOMPARE(hits.hits[hits.current].reading, HitRecord::kInBaseOnly);
    QVERIFY(frame().hit_pane_text().contains(QStringLiteral("僅見於底本用字")));
    reading->setFocus();
    QTest::keyClick(reading, Qt::Key_Up);
    QTest::keyClick(reading, Qt::Key_Up);
    QCOMPARE(reading->currentIndex(), 0);
  }

  // 帝京篇十首 is ten poems printed as one text: each opens with its number
  // on a line of its own, before its first verse.
  void poemSet_eachPoemOpensWithItsNumber() {
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), QStringLiteral("帝京篇十首"), 1);
    TViewGridList* grid = frame().browse().result_grid();
    QTRY_VERIFY(grid->row_count() >= 1);
    int row = -1;
    for (int r = 0; r < grid->row_count() && row < 0; ++r)
      if (grid->model()->index(r, 1).data().toString() == QStringLiteral("帝京篇十首")) row = r;
    QVERIFY2(row >= 0, "帝京篇十首 among the titles");
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(frame().reading_control().plain_text().startsWith(QStringLiteral("帝京篇十首")));
    const QStringList lines = frame().reading_control().plain_text().split(QChar(u'\n'), Qt::SkipEmptyParts);
    const QString first_verses[] = {"秦川", "岩廊", "移步", "鳴笳", "芳辰", "飛蓋", "落日", "歡樂", "建章", "以茲"};
    const QString numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    int from = 0;
    for (int n = 0; n < 10; ++n) {
      const int at = lines.indexOf(QStringLiteral("其") + numbers[n], from);
      QVERIFY2(at > 0 && at + 1 < lines.size(), qPrintable(numbers[n]));
      QVERIFY2(lines[at + 1].startsWith(first_verses[n]), qPrintable(lines[at + 1]));
      from = at + 1;
    }
  }

  // A result row whose hits lie in its title or author line says how many,
  // row for row as the hits in context mark them.
  void resultGrid_marksTheHeadingHitsAsTheHitsInContextDo() {
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    QCheckBox* body_only = research().kwic_page()->body_only_box();
    if (body_only->isChecked()) QTest::mouseClick(body_only, Qt::LeftButton);
    std::map<const TLine*, std::pair<int, int>> in_heading;
    Concordance* c = research().kwic_page()->model().concordance();
    QVERIFY(c);
    for (size_t r = 0; r < c->row_count(); ++r) {
      const Concordance::Row row = c->row(r);
      if (!row.context || row.context->place == TextPlace::kBody) continue;
      (row.context->place == TextPlace::kTitle ? in_heading[row.line].first : in_heading[row.line].second)++;
    }
    QVERIFY2(!in_heading.empty(), "明月 in some title");
    TViewGridList* grid = frame().browse().result_grid();
    const BookListModel* model = grid->list_model();
    int marked = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex cell = model->index(r, kResultHitsColumn);
      const QString shown = cell.data().toString();
      const QString count = model->cells(r).value(kResultHitsColumn);
      const auto it = in_heading.find(model->line_at(r));
      if (it == in_heading.end()) {
        QCOMPARE(shown, count);
        QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        continue;
      }
      QStringList where;
      if (it->second.first) where << QStringLiteral("題 %1").arg(it->second.first);
      if (it->second.second) where << QStringLiteral("著 %1").arg(it->second.second);
      QCOMPARE(shown, count + QStringLiteral("（") + where.join(QStringLiteral("，")) + QStringLiteral("）"));
      QVERIFY(cell.data(Qt::BackgroundRole).isValid());
      QVERIFY(cell.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("其中 ")));
      // The title, in sight in a narrow bar, stands on the same ground.
      QCOMPARE(model->index(r, 1).data(Qt::BackgroundRole), cell.data(Qt::BackgroundRole));
      ++marked;
    }
    QCOMPARE(marked, static_cast<int>(in_heading.size()));
  }

  // 只列正文 is the reader's standing choice: the next run lists the body's
  // hits only from its first search on.
  void kwic_bodyOnlySwitch_isKeptForTheNextRun() {
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    const int all = kwic()->model()->rowCount();
    QTest::mouseClick(research().kwic_page()->body_only_box(), Qt::LeftButton);
    const int body = kwic()->model()->rowCount();
    QVERIFY(body < all);

    start_app();
    QVERIFY(research().kwic_page()->body_only_box()->isChecked());
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    QCOMPARE(kwic()->model()->rowCount(), body);
    QTest::mouseClick(research().kwic_page()->body_only_box(), Qt::LeftButton);
    QCOMPARE(kwic()->model()->rowCount(), all);
    start_app();
    QVERIFY(!research().kwic_page()->body_only_box()->isChecked());
  }

  void kwic_atTheBottom_spansTheWindowWithTheMatchCentred() {
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    CCoolBar* bar = frame().concordance().bottom_bar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(frame().dockWidgetArea(bar), Qt::BottomDockWidgetArea);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(kwic()));
    // Under both side bars, as wide as the window; the text stays in view.
    QVERIFY2(bar->width() >= frame().width() - 16, qPrintable(QString::number(bar->width())));
    QVERIFY(frame().catalogue_bar()->geometry().bottom() < bar->geometry().top());
    QVERIFY(frame().list_bar()->geometry().bottom() < bar->geometry().top());
    QVERIFY(frame().reading_control().widget()->isVisible());
    // The two contexts are as wide as each other, so the match sits in the
    // middle of them; line labels and matches are whole.
    QHeaderView* header = kwic()->horizontalHeader();
    QVERIFY(std::abs(header->sectionSize(KwicModel::kLeft) - header->sectionSize(KwicModel::kRight)) <= 1);
    QVERIFY(header->sectionSize(KwicModel::kLeft) > header->sectionSize(KwicModel::kMatch));
    const QFontMetrics metrics(kwic()->font());
    for (int r = 0; r < std::min(kwic()->model()->rowCount(), 20); ++r) {
      for (int column : {int(KwicModel::kLine), int(KwicModel::kMatch)}) {
        const QString text = kwic()->model()->index(r, column).data().toString();
        QVERIFY2(metrics.horizontalAdvance(text) < header->sectionSize(column), qPrintable(text));
      }
    }
    QCOMPARE(kwic()->model()->index(0, KwicModel::kLeft).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));
  }

  void kwic_inTheCentre_takesThePlaceOfTheTextAndTheChoiceIsKept() {
    search(QStringLiteral("明月"));
    // 研讀 > 在閱讀區顯示檢索上下文, from the keyboard.
    press(Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_W);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(frame().concordance().in_centre());
    QWidget* pane = frame().reading_control().widget();
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    QVERIFY(!pane->isVisible());
    QVERIFY(!frame().concordance().bottom_bar()->isVisible());
    // The whole central area for the contexts.
    QCOMPARE(frame().concordance().page()->width(), frame().centralWidget()->width());
    // A hit opened brings its text back in the same place; Escape does too.
    click_row(kwic(), 0);
    QTRY_VERIFY(pane->isVisible());
    QCOMPARE(frame().navigation().target_line(), results()[0]->index());
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    press(Qt::Key_Escape);
    QTRY_VERIFY(pane->isVisible());

    start_app();  // the choice survives a restart
    QVERIFY(frame().concordance().in_centre());
    frame().concordance().set_in_centre(false);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
  }

  void kwic_headerClickSortsByLeftContext() {
    search(QStringLiteral("明月"));
    press(Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(kwic()->isVisible());
    research().kwic_page()->sort_rows(ConcordanceOrder::kTextOrder);
    QHeaderView* header = kwic()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(KwicModel::kLeft) + 5, header->height() / 2));
    QCOMPARE(research().kwic_page()->model().order(), ConcordanceOrder::kLeftContext);
    QCOMPARE(research().kwic_page()->order_box()->currentIndex(), 1);
    // Rows follow the left context read from the hit outwards, folded.
    auto key = [&](int r) {
      const QString left = kwic()->model()->index(r, KwicModel::kLeft).data().toString();
      std::u16string k(reinterpret_cast<const char16_t*>(left.utf16()), static_cast<size_t>(left.size()));
      std::reverse(k.begin(), k.end());
      return fold(k);
    };
    const int rows = std::min(kwic()->model()->rowCount(), 60);
    QVERIFY(rows > 1);
    for (int r = 1; r < rows; ++r) QVERIFY2(key(r - 1) <= key(r), qPrintable(QString::number(r)));
    // The sort box brings text order back.
    QWidget* box = research().kwic_page()->order_box();
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(research().kwic_page()->model().order(), ConcordanceOrder::kTextOrder);
  }

  void findInPage_highlightsEveryMatchAndSteps() {
    search(QStringLiteral("明月"));
    frame().list_tab()->activate_page(1);
    TViewGridList* grid = frame().browse().result_grid();
    grid->set_current_row_line(-1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    auto* pane = qobject_cast<QTextEdit*>(frame().reading_control().widget());
    QVERIFY(pane);
    pane->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = research().find_bar();
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->field());
    // Every character that folds with the typed one is found, whichever
    // of its forms the text shows.
    const QString text = pane->document()->toPlainText();
    const QString first = text.left(1);
    int count = 0;
    for (QChar c : text) count += page_fold(c.unicode()) == page_fold(first.at(0).unicode());
    QInputMethodEvent typing;
    typing.setCommitString(first);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &typing);
    QVERIFY(count >= 1);
    QCOMPARE(static_cast<int>(bar->find().matches().size()), count);
    QCOMPARE(pane->extraSelections().size(), count);
    QCOMPARE(bar->position_text(), QStringLiteral("1 / %1").arg(count));
    QCOMPARE(page_fold(pane->textCursor().selectedText().at(0).unicode()), page_fold(first.at(0).unicode()));
    if (count > 1) {
      press(Qt::Key_Return);
      QCOMPARE(bar->position_text(), QStringLiteral("2 / %1").arg(count));
      press(Qt::Key_Return, Qt::ShiftModifier);
      QCOMPARE(bar->position_text(), QStringLiteral("1 / %1").arg(count));
    }
    press(Qt::Key_Return, Qt::ShiftModifier);  // wraps to the last
    QCOMPARE(bar->position_text(), QStringLiteral("%1 / %1").arg(count));
    press(Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(pane->extraSelections().isEmpty());
  }

  void f3AndF4_goOnAcrossTexts() {
    search(QStringLiteral("明月"));
    QVERIFY(results().size() >= 2);
    const TLine* first = results()[0];
    const TLine* second = results()[1];
    TViewGridList* grid = frame().browse().result_grid();
    frame().list_tab()->activate_page(1);
    grid->set_current_row_line(-1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    QCOMPARE(frame().navigation().target_line(), first->index());
    const uint32_t hits = static_cast<uint32_t>(frame().navigation().hits().hits.size());
    QCOMPARE(hits, hits_of(first));
    for (uint32_t k = 1; k < hits; ++k) press(Qt::Key_F3);
    QCOMPARE(frame().navigation().hits().current, hits - 1);
    QVERIFY(frame().action(cmd::kNextHit)->isEnabled());
    press(Qt::Key_F3);  // on the last hit: the next text of the list
    QCOMPARE(frame().navigation().target_line(), second->index());
    QCOMPARE(frame().navigation().hits().current, 0u);
    QVERIFY(frame().statusBar()->currentMessage().startsWith(QStringLiteral("已轉到下一篇")));
    QVERIFY(frame().statusBar()->currentMessage().contains(QStringLiteral("第 2 / ")));
    press(Qt::Key_F4);  // on the first hit: the previous text, at its last hit
    QCOMPARE(frame().navigation().target_line(), first->index());
    QCOMPARE(frame().navigation().hits().current, hits - 1);
    QVERIFY(frame().statusBar()->currentMessage().startsWith(QStringLiteral("已轉到上一篇")));
    // Back at the first hit of the first text F4 has nowhere to go.
    for (uint32_t k = 1; k < hits; ++k) press(Qt::Key_F4);
    QVERIFY(!frame().action(cmd::kPreviousHit)->isEnabled());
  }

  void backAndForward_withAltArrowsAndTheSideButtons() {
    search(QStringLiteral("明月"));
    QVERIFY(results().size() >= 2);
    open_result(0);
    const int first = frame().navigation().target_line();
    open_result(1);
    const int second = frame().navigation().target_line();
    QVERIFY(first != second);
    auto* pane = qobject_cast<QTextEdit*>(frame().reading_control().widget());
    pane->setFocus();
    press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(frame().navigation().target_line(), first);
    press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(frame().navigation().target_line(), second);
    QTest::mouseClick(pane->viewport(), Qt::BackButton, {}, QPoint(20, 20));
    QCOMPARE(frame().navigation().target_line(), first);
    QTest::mouseClick(pane->viewport(), Qt::ForwardButton, {}, QPoint(20, 20));
    QCOMPARE(frame().navigation().target_line(), second);
  }

  void copyWithCitation_namesTheLinesTheSelectionSpans() {
    auto* pane = qobject_cast<QTextEdit*>(frame().reading_control().widget());
    CFShowPane* reading = &research().places().pane();
    QVERIFY(pane && reading);
    const std::vector<LineRecord>& lines = reading->lines();
    QVERIFY2(lines.size() >= 3, "a text with three line markers");
    // From the start of the second line into the third, dragged with the
    // mouse as a reader selects in the pane.
    auto point_of = [&](int position) {
      QTextCursor c(pane->document());
      c.setPosition(position);
      return pane->cursorRect(c).center();
    };
    const QPoint from = point_of(lines[1].position) - QPoint(2, 0), to = point_of(lines[2].position + 1);
    QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(pane->viewport(), (from + to) / 2);
    QTest::mouseMove(pane->viewport(), to);
    QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, to);
    QVERIFY(pane->textCursor().hasSelection());
    pane->setFocus();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    const QString selected = pane->textCursor().selection().toPlainText();
    QVERIFY2(copied.startsWith(selected.left(3)), qPrintable(copied));
    const QString citation = copied.section(QLatin1Char('\n'), -1);
    const QString first_id = QString::fromStdU16String(lines[1].id), last_id = QString::fromStdU16String(lines[2].id);
    QVERIFY2(citation.startsWith(QStringLiteral("《")), qPrintable(citation));
    QVERIFY2(citation.contains(first_id + QStringLiteral("—") + last_id), qPrintable(citation));
    QVERIFY2(citation.contains(QString::fromStdU16String(frame().current_catalogue()->name())), qPrintable(citation));
    QVERIFY2(citation.endsWith(QStringLiteral("）。")), qPrintable(citation));
    QVERIFY(!citation.contains(QLatin1Char('\n')));

    // The pop-up menu over the selection offers the same, after the pane's
    // own "複製" and "全文檢索".
    QGuiApplication::clipboard()->clear();
    QStringList entries;
    QTimer::singleShot(100, [&entries] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
          if (!a->isSeparator()) entries << a->text();
        for (QAction* a : menu->actions())
          if (a->objectName() == QStringLiteral("popupCopyWithCitation")) a->trigger();
        menu->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, to, pane->viewport()->mapToGlobal(to));
    QCoreApplication::sendEvent(pane->viewport(), &event);
    QCOMPARE(entries, (QStringList{QStringLiteral("複製"), QStringLiteral("全文檢索"), QStringLiteral("複製並引用"),
                                   QStringLiteral("查找相似段落"), QStringLiteral("本篇相似段落")}));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  }

  void bookmarks_surviveARestartAndTheLastPlaceReopens() {
    search(QStringLiteral("明月"));
    open_result(1);
    const int marked = frame().navigation().target_line();
    QVERIFY(marked >= 0);
    auto* pane = qobject_cast<QTextEdit*>(frame().reading_control().widget());
    pane->setFocus();
    answer_next_dialog(QStringLiteral("月下 待查"));
    press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(research().places().places().bookmarks().size(), size_t{1});
    QVERIFY(std::filesystem::exists(places_file()));
    open_result(0);
    const int last = frame().navigation().target_line();

    start_app();  // a restart
    QCOMPARE(frame().navigation().target_line(), last);
    QTreeWidget* list = research().places().page()->list();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("月下 待查"));
    press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(frame().navigation().target_line(), marked);
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    press(Qt::Key_Delete);
    QCOMPARE(list->topLevelItemCount(), 0);
  }

  void export_resultsAndContextsWithTheStamp_andThePartAsPdf() {
    search(QStringLiteral("明月"));
    const QString csv = folder_.path() + QStringLiteral("/results.csv");
    const QString json = folder_.path() + QStringLiteral("/contexts.json");
    const QString pdf = folder_.path() + QStringLiteral("/part.pdf");
    answer_file_dialog(csv);
    research().action(QStringLiteral("exportResults"))->trigger();
    const QStringList lines = read_all(csv).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("row,line_id,title,author,dynasty,hits,query,term,kind,folding,data,scope"));
    QCOMPARE(lines.size() - 2, static_cast<int>(results().size()));  // header, rows, the final break
    // Each record: its grid row from 1, its line, and the stamp (query first).
    const QStringList first = lines.value(1).split(QLatin1Char(','));
    QCOMPARE(first.value(0), QStringLiteral("1"));
    QCOMPARE(first.value(1), QString::number(results().front()->index()));
    QCOMPARE(first.value(6), QStringLiteral("明月"));

    answer_file_dialog(json);
    research().action(QStringLiteral("exportKwic"))->trigger();
    const QJsonDocument doc = QJsonDocument::fromJson(read_all(json).toUtf8());
    QVERIFY(doc.isObject());
    QCOMPARE(doc[QStringLiteral("stamp")][QStringLiteral("term")].toString(), QStringLiteral("明月"));
    int contexts = 0;
    for (const QJsonValue& r : doc[QStringLiteral("results")].toArray()) contexts += r[QStringLiteral("contexts")].toArray().size();
    QCOMPARE(contexts, frame().browse().search().hit_count());

    open_result(0);
    answer_file_dialog(pdf);
    research().action(QStringLiteral("exportPdf"))->trigger();
    QVERIFY(read_all(pdf).startsWith(QStringLiteral("%PDF")));
    // Its text is the text on screen, and the command line writes the same.
    const QString shown = letters(frame().reading_control().plain_text());
    const QString exported = letters(pdf_text(pdf));
    QCOMPARE(exported, shown);
    if (!fs::exists(kSample / "Veltar.sdc")) return;  // the command line on the sample data only
    const QString by_cli = folder_.filePath(QStringLiteral("cli.pdf"));
    QProcess cli;
    cli.start(QStringLiteral(CORVEL_CLI),
              {QStringLiteral("show"), QStringLiteral("--data"), QString::fromStdString(kSample.string()),
               QStringLiteral("--line"), QString::number(frame().navigation().target_line()), QStringLiteral("--term"),
               QStringLiteral("明月"), QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"), by_cli});
    QVERIFY(cli.waitForFinished(60000) && cli.exitCode() == 0);
    QCOMPARE(letters(pdf_text(by_cli)), exported);
  }

  // Qt's own dialogs speak the window's language, and a save dialog opens
  // in the documents folder, not wherever the program was started.
  void standardDialogs_speakChineseAndSaveIntoTheDocumentsFolder() {
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    search(QStringLiteral("明月"));
    open_result(0);
    QStringList buttons;
    when_modal([&](QWidget* modal) {
      auto* input = qobject_cast<QInputDialog*>(modal);
      if (!input) return false;
      for (QPushButton* b : input->findChildren<QPushButton*>()) buttons << b->text().remove(QChar(u'&'));
      input->reject();
      return true;
    });
    press(Qt::Key_D, Qt::ControlModifier);  // 加書籤
    QTRY_VERIFY(!buttons.isEmpty());
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("確定")}));

    QString folder, accept_text;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return false;
      folder = dialog->directory().absolutePath();
      if (auto* box = dialog->findChild<QDialogButtonBox*>())
        if (QPushButton* b = box->button(QDialogButtonBox::Save)) accept_text = b->text().remove(QChar(u'&'));
      dialog->reject();
      return true;
    });
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);  // 導出 PDF
    QTRY_VERIFY(!folder.isEmpty());
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();
    QCOMPARE(folder, QDir(documents).absolutePath());
    QVERIFY2(accept_text.startsWith(QStringLiteral("儲存")), qPrintable(accept_text));  // "儲存(S)"
  }

  void damagedPlacesFile_isSetAsideWithAMessage() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
    std::filesystem::create_directories(std::filesystem::path(places_file()).parent_path());
    { std::ofstream(places_file()) << "{\"version\": 1, \"bookmarks\": ["; }
    QString seen;
    answer_next_dialog(QString(), &seen);
    start_app();
    QTRY_VERIFY(!seen.isEmpty());
    QVERIFY2(seen.contains(QStringLiteral(".damaged")), qPrintable(seen));
    QVERIFY(std::filesystem::exists(places_file() + ".damaged"));
    QVERIFY(!frame().reading_control().plain_text().isEmpty());
  }
};

QTEST_MAIN(ResearchWindowTest)
#include "research_window_test.moc"
