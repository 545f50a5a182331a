// The real main window with its catalogue tree, grids, search bar and author
// browser, driven as a user drives it: typing and Enter in the tool bar,
// clicks in the grids and the author browser, keys for the texts and hits.
// Runs on the sample subset when ./test.sh has built it, otherwise on the
// small corpus the browsing tests write. Every expected figure comes from
// the core's own searches and tables, so both data folders serve.
#include <QAccessible>
#include <QApplication>
#include <QUrl>
#include <QTabBar>
#include <QPushButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "../browse/browse_fixture.h"
#include "../browse/keyboard.h"
#include "../browse/type_term.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "render/fshow.h"
#include "shell/command_table.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/device_fonts.h"
#include "shell/grid/grid_rows.h"
#include "corpus/results/reading_search.h"
#include "shell/card/character_card_controller.h"
#include "shell/card/character_card_page.h"
#include "shell/cool_bar.h"
#include "shell/frame/main_frame.h"
#include "shell/script_choice.h"
#include "shell/display_menu.h"
#include "shell/reading_view.h"
#include "shell/search/author_browser_model.h"
#include "shell/search/dlg_author_sel.h"
#include "shell/tree/tree_item_data.h"
#include "text/decimal.h"
#include "text/markup_formatter.h"
#include "sample_app.h"
#include "start_window.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Answers the next message box with OK, keeping its text.
void answer_message_box(QString* text) {
  QTimer::singleShot(0, [text] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      box->accept();
    }
  });
}

QString accessible_text(QWidget* w, QAccessible::Text t = QAccessible::Name) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(t) : QString();
}

QString accessible_cell(QWidget* table, int row, int column) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
  if (!iface || !iface->tableInterface()) return QStringLiteral("<no table interface>");
  QAccessibleInterface* cell = iface->tableInterface()->cellAt(row, column);
  return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

}  // namespace

class BrowseWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;
  bool sample_ = false;

  CMainFrame& frame() { return *app_->frame(); }
  BrowsePanels& browse() { return frame().browse(); }
  TViewGridList* results() { return browse().result_grid(); }
  TViewGridList* title_author() { return browse().title_author_grid(); }
  bool enabled(int id) { return frame().action(id)->isEnabled(); }
  // A key as the keyboard sends it: to whatever holds the focus.
  // A closed message box can leave no window active; the user's click on
  // the window comes first then.
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (!QApplication::activeWindow()) {
      frame().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&frame()));
    }
    browse_test::press(k, m);
  }

  void type_and_enter(const QString& term, int kind) {
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), term, kind);
  }

  void click_row(TViewGridList* grid, int row) {
    grid->scrollTo(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
  }

  // The tree's current item names the line on screen, or the book whose
  // first line it is when the book's item was the one clicked.
  void verify_tree_follows() {
    const int target = frame().navigation().target_line();
    QVERIFY(target >= 0);
    const uint32_t current = CSddTreeCtrl::item_data(browse().tree()->currentIndex());
    if (tree_item_kind(current) == kBookKind) {
      const TElement* book = frame().current_catalogue()->element(kBookKind, tree_item_index(current));
      QVERIFY(book && book->child_count() > 0);
      QCOMPARE(book->child(0)->index(), target);
    } else {
      QCOMPARE(current, encode_tree_item(kLineKind, target));
    }
    QCOMPARE(browse().tree()->highlighted(), browse().tree()->currentIndex());
  }

  // A text opened from a full-text result, its hits drawn in the pane.
  void open_result_with_hits() {
    type_and_enter(QStringLiteral("明月"), 0);
    QVERIFY(results()->row_count() > 0);
    click_row(results(), 0);
    QVERIFY(!frame().reading_control().hit_positions().empty());
    QVERIFY(!frame().hit_pane_text().isEmpty());
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    const fs::path app = folder_.path().toStdString();
    sample_ = fs::exists(kSample / "Veltar.sdc");
    if (sample_) {
      QVERIFY(link_sample(kSample, app));
    } else {
      fs::create_directories(app / "data");
      QVERIFY(browse_test::write_corpus(app / "data"));
    }
    // The Unihan index of the variant search goes to a scratch cache.
    qputenv("XDG_CACHE_HOME", (folder_.path() + QStringLiteral("/cache")).toUtf8());
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(start_window(*app_));
    qInfo("data: %s", sample_ ? "sample subset" : "written fixture");
  }

  void cleanupTestCase() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  void startUp_showsATextAndFillsTheTitleAuthorGrid() {
    QVERIFY(!frame().reading_control().plain_text().isEmpty());
    verify_tree_follows();
    QVERIFY(frame().author_directory() != nullptr);
    const int rows = title_author()->row_count();
    QVERIFY(rows > 0);
    QCOMPARE(frame().list_tab()->active_index(), 0);
    QCOMPARE(frame().pane_text(2), QStringLiteral("經名-著者表：共%1行").arg(rows));
    QVERIFY(enabled(cmd::kSearch));
    for (int id : {43001, 43002}) QVERIFY(enabled(id));
    for (int id : {43005, 43007, 43008, 43009}) QVERIFY(enabled(id));
    QVERIFY(browse().author_browser()->dynasty_list()->rowCount() > 0);
    // An elided caption reads whole in its tool tip.
    const QModelIndex item = browse().tree()->currentIndex();
    QCOMPARE(item.data(Qt::ToolTipRole).toString(), item.data(Qt::DisplayRole).toString());
  }

  void fullTextSearch_typedWithEnter_fillsTheResultGrid() {
    CatalogueSearchResult core;
    QCOMPARE(full_text_search(*frame().current_catalogue(), normalise_query(u"明月"), core), IndexStatus::Ok);
    QVERIFY(!core.lines.empty());
    type_and_enter(QStringLiteral("明月"), 0);

    QCOMPARE(results()->row_count(), static_cast<int>(core.lines.size()));
    const QString status = QStringLiteral("全文檢索，明月，%1篇，%2筆").arg(core.text_count).arg(core.hit_count);
    QCOMPARE(qs(browse().search().status_text()), status);
    QCOMPARE(frame().list_tab()->active_index(), 1);
    QCOMPARE(frame().pane_text(2), QStringLiteral("檢索結果：") + status);
    QCOMPARE(results()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("全文檢索\n序號"));
    QCOMPARE(results()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("明月，%1篇，%2筆\n標題").arg(core.text_count).arg(core.hit_count));
    QCOMPARE(results()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("\n筆數"));
    // Rows in hit order, numbered from 1 as shown; the hit counts add up to
    // the search's.
    long hits = 0;
    for (int r = 0; r < results()->row_count(); ++r) {
      const QStringList cells = results()->list_model()->cells(r);
      QCOMPARE(cells.value(0), QString::number(r + 1));
      QCOMPARE(results()->list_model()->line_at(r), core.lines[static_cast<size_t>(r)]);
      QVERIFY(!cells.value(1).isEmpty());
      hits += cells.value(4).toLong();
    }
    QCOMPARE(hits, static_cast<long>(core.hit_count));
    QCOMPARE(frame().search_term()->itemText(0), QStringLiteral("明月"));
    QCOMPARE(frame().search_term()->currentText(), QStringLiteral("明月"));
  }

  void resultRowClick_showsTheHitsHighlighted_andF3F4StepThem() {
    // The row whose text holds the most hits.
    int row = 0, most = 0;
    for (int r = 0; r < results()->row_count(); ++r) {
      const int n = results()->list_model()->cells(r).value(4).toInt();
      if (n > most) most = n, row = r;
    }
    QVERIFY2(most >= 2, "a text with two hits");
    click_row(results(), row);
    const HitState& hits = frame().navigation().hits();
    QVERIFY(hits.active);
    QCOMPARE(static_cast<int>(hits.hits.size()), most);
    QCOMPARE(frame().navigation().target_line(), results()->list_model()->line_at(row)->index());
    verify_tree_follows();

    auto* browser = qobject_cast<QTextBrowser*>(frame().reading_control().widget());
    QVERIFY(browser);
    for (size_t i = 0; i < hits.hits.size(); ++i) {
      const int at = hits.hits[i].display_position;
      QVERIFY(at >= 0);
      QTextCursor c(browser->document());
      c.setPosition(at);
      c.setPosition(at + 2, QTextCursor::KeepAnchor);
      QCOMPARE(c.selectedText(), QStringLiteral("明月"));
      c.setPosition(at + 1);
      QCOMPARE(c.charFormat().foreground().color(),
               color_from_rgb(i == 0 ? formatter_colour::kCurrentHit : formatter_colour::kOtherHit));
    }

    // The current hit stands out from the others and the status bar counts it.
    auto background_at = [&](int at) {
      QTextCursor c(browser->document());
      c.setPosition(at + 1);
      return c.charFormat().background().color();
    };
    QVERIFY(background_at(hits.hits[0].display_position) != background_at(hits.hits[1].display_position));
    QCOMPARE(frame().hit_pane_text(), QStringLiteral("第 1 / %1 筆").arg(most));

    // On the first hit F4 goes back to the previous text of the list, on the
    // last hit F3 on to the next one (research_window_test steps across).
    QVERIFY(enabled(cmd::kNextHit));
    QCOMPARE(enabled(cmd::kPreviousHit), row > 0);
    key(Qt::Key_F3);
    QCOMPARE(hits.current, 1u);
    QCOMPARE(frame().hit_pane_text(), QStringLiteral("第 2 / %1 筆").arg(most));
    QVERIFY(background_at(hits.hits[1].display_position) != background_at(hits.hits[0].display_position));
    QVERIFY(enabled(cmd::kPreviousHit));
    {
      QTextCursor c(browser->document());
      c.setPosition(hits.hits[1].display_position + 1);
      QCOMPARE(c.charFormat().foreground().color(), color_from_rgb(formatter_colour::kCurrentHit));
    }
    for (int i = 2; i < most; ++i) key(Qt::Key_F3);
    QCOMPARE(hits.current, static_cast<uint32_t>(most - 1));
    QCOMPARE(enabled(cmd::kNextHit), row + 1 < results()->row_count());
    key(Qt::Key_F4);
    QCOMPARE(hits.current, static_cast<uint32_t>(most - 2));

    // A second click on the same row does not open the text again.
    key(Qt::Key_F3);
    click_row(results(), row);
    QCOMPARE(hits.current, static_cast<uint32_t>(most - 1));
  }

  void nextAndPrevious_theTreeFollowsTheText() {
    const int before = frame().navigation().target_line();
    key(Qt::Key_PageDown);
    QVERIFY(frame().navigation().target_line() != before);
    verify_tree_follows();
    // The stepping keeps the highlight term.
    QVERIFY(frame().navigation().hits().active);
    key(Qt::Key_PageUp);
    QCOMPARE(frame().navigation().target_line(), before);
    verify_tree_follows();
    key(Qt::Key_End);
    verify_tree_follows();
    key(Qt::Key_Home);
    verify_tree_follows();
    QVERIFY(!enabled(cmd::kFirstText));
  }

  void repeatedSearch_doesNotReadTheIndexAgain() {
    const int searches = browse().search().index_searches();
    const int rows = results()->row_count();
    const std::u16string status = browse().search().status_text();
    const int history = frame().search_term()->count();
    frame().list_tab()->activate_page(0);
    // The tool bar button runs the same command.
    frame().search_term()->setEditText(QStringLiteral("明月"));
    frame().search_kind()->setCurrentIndex(0);
    frame().tool_button(cmd::kSearch)->click();
    QCOMPARE(browse().search().index_searches(), searches);
    QCOMPARE(results()->row_count(), rows);
    QCOMPARE(browse().search().status_text(), status);
    QCOMPARE(frame().list_tab()->active_index(), 1);
    QCOMPARE(frame().search_term()->count(), history);
  }

  void titleAndAuthorSearches_fillTheResultGrid() {
    CatalogueSearchResult title;
    QCOMPARE(title_search(*frame().current_catalogue(), normalise_query(u"月"), title), IndexStatus::Ok);
    QVERIFY(!title.lines.empty());
    type_and_enter(QStringLiteral("月"), 1);
    QCOMPARE(results()->row_count(), static_cast<int>(title.lines.size()));
    QCOMPARE(qs(browse().search().status_text()), QStringLiteral("標題檢索，月，%1篇").arg(title.text_count));
    QCOMPARE(results()->kind(), int(kTitleResults));

    DirBase& authors = *frame().author_directory();
    const std::u16string name = authors.author_table().dynasties.at(0).authors.at(0).name;
    CatalogueSearchResult by_author;
    QCOMPARE(author_search(authors, normalise_query(name), by_author), IndexStatus::Ok);
    QVERIFY(!by_author.lines.empty());
    type_and_enter(qs(name), 2);
    QCOMPARE(results()->row_count(), static_cast<int>(by_author.lines.size()));
    QCOMPARE(results()->directory(), &authors);
    QCOMPARE(qs(browse().search().status_text()),
             QStringLiteral("著者檢索，%1，%2篇").arg(qs(name)).arg(by_author.text_count));
    // A click on an author result opens its catalogue line, without hits.
    click_row(results(), 0);
    QVERIFY(!frame().navigation().hits().active);
    QCOMPARE(frame().navigation().target_line() >= 0, true);
    verify_tree_follows();
  }


  void searchThatFindsNothing_replacesGridHeaderStatusAndHits() {
    struct Case {
      QString typed;
      QString said;  // the grid's title row, after "檢索結果：全文檢索，" in the status bar
      QString message;
    };
    const Case cases[] = {
        {QStringLiteral("鼈鼈鼈鼈"), QStringLiteral("鼈鼈鼈鼈，0篇，0筆"), QStringLiteral("没有找到")},
        {QStringLiteral("moon"), QStringLiteral("「moon」中沒有可檢索的漢字"), QStringLiteral("没有找到")},
        {QString(), QStringLiteral("請先在檢索框中輸入要檢索的字詞"), QString()},
    };
    for (const Case& c : cases) {
      open_result_with_hits();
      const QString shown = frame().reading_control().plain_text();
      QString message;
      answer_message_box(&message);
      type_and_enter(c.typed, 0);
      QCOMPARE(message, c.message);
      QCOMPARE(results()->row_count(), 0);
      QCOMPARE(qs(results()->list_model()->header_text(0, 1)), c.said);
      QCOMPARE(frame().pane_text(2), QStringLiteral("檢索結果：全文檢索，") + c.said);
      // The text stays, without the last search's hits.
      QCOMPARE(frame().reading_control().plain_text(), shown);
      QVERIFY(frame().reading_control().hit_positions().empty());
      QCOMPARE(frame().hit_pane_text(), QString());
      QVERIFY(frame().navigation().hits().hits.empty());
      QVERIFY(frame().navigation().hits().term.empty());
      QVERIFY(!enabled(cmd::kNextHit));
    }
  }

  void anotherSearch_dropsTheHitsOfTheTextOnScreen() {
    open_result_with_hits();
    const std::u16string term = u"春風";
    CatalogueSearchResult expected;
    QCOMPARE(full_text_search(*frame().current_catalogue(), normalise_query(term), expected), IndexStatus::Ok);
    QVERIFY(!expected.lines.empty());
    type_and_enter(qs(term), 0);
    QCOMPARE(results()->row_count(), static_cast<int>(expected.lines.size()));
    QVERIFY(frame().reading_control().hit_positions().empty());
    QCOMPARE(frame().hit_pane_text(), QString());
    // The new term's hits are drawn once one of its texts is opened.
    click_row(results(), 0);
    QCOMPARE(frame().navigation().hits().term, normalise_query(term));
    QVERIFY(!frame().reading_control().hit_positions().empty());
  }

  // 異體字通檢, chosen with a click beside the search kind: 著 finds 着 too,
  // each row says which forms it holds, and the pane draws both forms.
  void variantChars_findTheVariantForms_andSayWhichFormEachRowUsed() {
    if (!sample_) QSKIP("the written fixture has no variant forms");
    // A message-box answer left waiting by an earlier search that showed no
    // box must not take this test's box.
    QApplication::processEvents();
    QCheckBox* box = browse().search_options()->variant_chars_box();
    QVERIFY(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    type_and_enter(QStringLiteral("著"), 0);
    const SearchController& search = browse().search();
    QVERIFY(search.forms().size() >= 2);
    const auto zhe = std::find(search.forms().begin(), search.forms().end(), u"着");
    QVERIFY(zhe != search.forms().end());
    QVERIFY(qs(search.status_text()).contains(QStringLiteral("異體字通檢")));
    // 序號, title, author, dynasty, hits, then the forms used.
    QCOMPARE(results()->model()->columnCount(), 6);
    QVERIFY(results()->model()->headerData(5, Qt::Horizontal).toString().contains(QStringLiteral("用字")));
    int row = -1;
    for (int r = 0; r < results()->row_count() && row < 0; ++r)
      if (results()->model()->index(r, 5).data().toString().startsWith(QStringLiteral("着"))) row = r;
    QVERIFY(row >= 0);
    click_row(results(), row);
    const HitState& hits = frame().navigation().hits();
    QCOMPARE(hits.forms, search.forms());
    const uint32_t form = static_cast<uint32_t>(zhe - search.forms().begin());
    QVERIFY(std::any_of(hits.hits.begin(), hits.hits.end(),
                        [&](const HitRecord& h) { return h.form == form && h.display_position >= 0; }));
    // Stepped to, a hit of 着 names its form in the status bar.
    const auto zhe_hit = std::find_if(hits.hits.begin(), hits.hits.end(), [&](const HitRecord& h) { return h.form == form; });
    for (auto k = hits.hits.begin(); k != zhe_hit; ++k) key(Qt::Key_F3);
    QCOMPARE(hits.hits[hits.current].form, form);
    QVERIFY2(frame().hit_pane_text().contains(QStringLiteral("用字：着")), qPrintable(frame().hit_pane_text()));

    // A term whose forms would explode is refused before it is searched.
    QString message;
    answer_message_box(&message);
    type_and_enter(QStringLiteral("著著著著"), 0);
    QVERIFY2(message.contains(QStringLiteral("超過64種")), qPrintable(message));

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
    type_and_enter(QStringLiteral("著"), 0);
    QVERIFY(search.forms().empty());
    QCOMPARE(results()->model()->columnCount(), 5);
  }

  // 字卡: one character selected in the pane shows its card, two say so; a
  // grid cell of several characters offers each of them; a variant's link
  // shows its card; the buttons search for the character.
  void characterCard_followsThePaneAndTheGrids_andSearches() {
    if (!sample_) QSKIP("the written fixture has no index for the counts");
    QApplication::processEvents();
    CharacterCardPage* card = frame().character_card()->page();
    QVERIFY(card);
    CCoolTabCtrl* tabs = frame().catalogue_tab();
    QCOMPARE(tabs->tabText(tabs->indexOf(card)), QStringLiteral("字卡"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(card)).center());
    QVERIFY(card->isVisible());
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    QVERIFY(show);
    // The first ideograph on screen, then it and the next.
    const QString plain = show->toPlainText();
    int at = 0;
    while (at < plain.size() && !(plain[at].unicode() >= 0x4E00 && plain[at].unicode() <= 0x9FFF)) ++at;
    QVERIFY(at + 1 < plain.size());
    QTextCursor c(show->document());
    c.setPosition(at);
    c.setPosition(at + 1, QTextCursor::KeepAnchor);
    show->setTextCursor(c);
    const QString one = show->selected_plain_text();
    QCOMPARE(one.size(), 1);
    QCOMPARE(card->glyph()->text(), one);
    QCOMPARE(card->code_point(), static_cast<char32_t>(one.toUcs4().front()));
    QVERIFY(card->details()->toPlainText().contains(QStringLiteral("碼位")));
    QVERIFY(card->details()->toPlainText().contains(QStringLiteral("語料")));
    c.setPosition(at + 2, QTextCursor::KeepAnchor);
    show->setTextCursor(c);
    QCOMPARE(card->code_point(), char32_t{0});
    QVERIFY(card->heading()->text().contains(QStringLiteral("選定了2個字")));
    QVERIFY(!card->search_button()->isEnabled());
    // A selection of no character (a line break) says so; a click that
    // selects nothing keeps the card.
    const int line_break = static_cast<int>(plain.indexOf(QChar(u'\n'), at));
    QVERIFY(line_break > at);
    c.setPosition(line_break);
    c.setPosition(line_break + 1, QTextCursor::KeepAnchor);
    show->setTextCursor(c);
    QCOMPARE(card->code_point(), char32_t{0});
    QVERIFY2(card->heading()->text().contains(QStringLiteral("沒有選定字")), qPrintable(card->heading()->text()));
    frame().character_card()->show_character(one.toUcs4().front());
    c.setPosition(at);
    show->setTextCursor(c);
    QCOMPARE(card->code_point(), static_cast<char32_t>(one.toUcs4().front()));
    // A code point Unihan has no entry for: what is known, and its count.
    frame().character_card()->show_character(0xE000);
    QCOMPARE(card->code_point(), char32_t{0xE000});
    QVERIFY(card->details()->toPlainText().contains(QStringLiteral("無此字的資料")));
    QVERIFY(card->details()->toPlainText().contains(QStringLiteral("U+E000")));
    QVERIFY(card->search_button()->isEnabled());

    // A result row's title: each of its characters can be chosen.
    type_and_enter(QStringLiteral("著"), 0);
    click_row(results(), 0);
    const QString title = results()->model()->index(0, 1).data().toString();
    const QList<QPushButton*> choices = card->findChildren<QPushButton*>(QStringLiteral("cardChoice"));
    QVERIFY(!choices.isEmpty());
    const QString chosen = choices.front()->text();
    QVERIFY(title.contains(chosen));
    QTest::mouseClick(choices.front(), Qt::LeftButton);
    QCOMPARE(card->glyph()->text(), chosen);

    // 著's card lists 着 as a variant; its link shows 着's card.
    frame().character_card()->show_character(U'著');
    QVERIFY(card->details()->toHtml().contains(QStringLiteral("char:7740")));
    emit card->details()->anchorClicked(QUrl(QStringLiteral("char:7740")));
    QCOMPARE(card->glyph()->text(), QStringLiteral("着"));
    // Search all its variants: the search bar's option is set and 著 found too.
    QTest::mouseClick(card->variants_button(), Qt::LeftButton);
    QVERIFY(browse().search_options()->variant_chars_box()->isChecked());
    QVERIFY(std::find(browse().search().forms().begin(), browse().search().forms().end(), u"著") !=
            browse().search().forms().end());
    browse().search_options()->variant_chars_box()->click();
    QTest::mouseClick(card->search_button(), Qt::LeftButton);
    QVERIFY(browse().search().forms().empty());
    QVERIFY(qs(browse().search().status_text()).contains(QStringLiteral("着")));
  }

  // 兩讀皆檢, chosen in the combo beside the search kind: a phrase of a
  // base reading is found, the grid splits each row's hits by reading, and
  // the pane draws the base reading's hit and says it is of that reading.
  void eitherReading_findsTheBaseReading_andSaysWhichReadingEachHitIsIn() {
    if (!sample_) QSKIP("the written fixture has no variant readings");
    QApplication::processEvents();
    // A phrase that only the base reading of a site has.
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
    QComboBox* reading = browse().search_options()->reading_box();
    reading->setFocus();
    QTest::keyClick(reading, Qt::Key_Down);
    QTest::keyClick(reading, Qt::Key_Down);
    QCOMPARE(reading->currentIndex(), 2);
    type_and_enter(qs(term), 0);
    // Three columns more: 兩讀, 僅底本, 僅修訂.
    auto column_named = [&](const QString& name) {
      for (int c = 0; c < results()->model()->columnCount(); ++c)
        if (results()->model()->headerData(c, Qt::Horizontal).toString().split(QChar('\n')).last() == name) return c;
      return -1;
    };
    const int base_only = column_named(QStringLiteral("僅底本"));
    QVERIFY(base_only >= 0);
    QVERIFY(column_named(QStringLiteral("兩讀")) >= 0 && column_named(QStringLiteral("僅修訂")) >= 0);
    QVERIFY(qs(browse().search().status_text()).contains(QStringLiteral("兩讀皆檢")));
    int row = -1;
    for (int r = 0; r < results()->row_count() && row < 0; ++r)
      if (results()->model()->index(r, base_only).data().toString().toInt() > 0) row = r;
    QVERIFY(row >= 0);
    click_row(results(), row);
    const HitState& hits = frame().navigation().hits();
    QCOMPARE(hits.search_reading, uint8_t{2});
    int base_hit = -1;
    for (size_t k = 0; k < hits.hits.size() && base_hit < 0; ++k)
      if (hits.hits[k].reading == HitRecord::kInBaseOnly) base_hit = static_cast<int>(k);
    QVERIFY(base_hit >= 0);
    // In the pane, every hit of one reading only is marked with a dotted
    // line and says so when the pointer rests on it.
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    QVERIFY(show);
    auto format_at = [&](int position) {
      QTextCursor c(show->document());
      c.setPosition(position + 1);
      return c.charFormat();
    };
    const int placed = hits.hits[static_cast<size_t>(base_hit)].display_position;
    QVERIFY(placed >= 0);
    QVERIFY(format_at(placed).toolTip().contains(QStringLiteral("僅見於底本用字")));
    for (const HitRecord& h : hits.hits)
      if (h.reading == HitRecord::kInBothReadings && h.display_position >= 0) {
        QVERIFY(format_at(h.display_position).toolTip().isEmpty());
      }
    show->ensureCursorVisible();
    QTextCursor at_hit(show->document());
    at_hit.setPosition(placed);
    const QRect where = show->cursorRect(at_hit);
    QHelpEvent help(QEvent::ToolTip, where.center() + QPoint(2, 0), show->viewport()->mapToGlobal(where.center() + QPoint(2, 0)));
    QApplication::sendEvent(show, &help);
    QTRY_VERIFY(QToolTip::text().contains(QStringLiteral("僅見於底本用字")));
    for (int k = 0; k < base_hit; ++k) key(Qt::Key_F3);
    QVERIFY(frame().hit_pane_text().contains(QStringLiteral("僅見於底本用字")));
    QVERIFY(format_at(placed).toolTip().contains(QStringLiteral("僅見於底本用字")));
    QVERIFY(!frame().reading_control().hit_positions().empty());
    // A hit wholly inside a site's base reading (one character of it): the
    // formatter leaves it in the variant colour, the pane still marks it,
    // and as the current hit in gold.
    std::u16string inside;
    uint32_t inside_text = 0;
    for (const BaseReadings::Text& text : readings->texts()) {
      for (size_t p = 0; p < text.base.size() && inside.empty(); ++p) {
        if (p < text.revised.size() && text.base.first_source[p] == text.revised.first_source[p]) continue;
        const std::u16string unit(text.base.unit(p));
        for (const auto& [id, split] : readings->search(unit))
          if (id == text.id && split.base_only > 0 && split.both + split.revised_only == 0) {
            inside = unit;
            inside_text = id;
          }
      }
      if (!inside.empty()) break;
    }
    QVERIFY(!inside.empty());
    type_and_enter(qs(inside), 0);
    int inside_row = -1;
    const std::vector<TLine*>& found_lines = browse().search().hit_lines();
    for (size_t r = 0; r < found_lines.size() && inside_row < 0; ++r)
      if (static_cast<uint32_t>(found_lines[r]->index()) == inside_text) inside_row = static_cast<int>(r);
    QVERIFY(inside_row >= 0);
    click_row(results(), inside_row);
    QVERIFY(!hits.hits.empty());
    QCOMPARE(hits.hits[hits.current].reading, HitRecord::kInBaseOnly);
    const int inside_at = hits.hits[hits.current].display_position;
    QVERIFY(inside_at >= 0);
    QVERIFY(format_at(inside_at).toolTip().contains(QStringLiteral("僅見於底本用字")));
    QCOMPARE(format_at(inside_at).background().color(), QColor(0xff, 0xc4, 0x00));
    // Back to the revised reading: the plain search and its three columns.
    reading->setFocus();
    QTest::keyClick(reading, Qt::Key_Up);
    QTest::keyClick(reading, Qt::Key_Up);
    type_and_enter(QStringLiteral("明月"), 0);
    QCOMPARE(column_named(QStringLiteral("僅底本")), -1);
  }

  void searchForText_fromTheReadingPane() {
    key(Qt::Key_Home);
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    QVERIFY(show);
    // The first two ideographs on screen.
    const QString plain = show->toPlainText();
    int at = 0;
    while (at < plain.size() && !(plain[at].unicode() >= 0x4E00 && plain[at].unicode() <= 0x9FFF)) ++at;
    QVERIFY(at + 1 < plain.size());
    QTextCursor c(show->document());
    c.setPosition(at);
    c.setPosition(at + 2, QTextCursor::KeepAnchor);
    show->setTextCursor(c);
    const QString term = show->selected_plain_text();
    QCOMPARE(term.size(), 2);
    frame().search_kind()->setCurrentIndex(1);
    std::unique_ptr<QMenu> menu(show->create_popup_menu());
    QVERIFY(menu);
    QAction* search = menu->actions().value(1);
    QVERIFY(search && search->text() == QStringLiteral("全文檢索"));
    search->trigger();
    QCOMPARE(frame().search_kind()->currentIndex(), 0);
    QCOMPARE(frame().search_term()->currentText(), term);
    QVERIFY(qs(browse().search().status_text()).startsWith(QStringLiteral("全文檢索，") + term + u'，'));
    QCOMPARE(frame().list_tab()->active_index(), 1);
    QCOMPARE(qs(frame().navigation().hits().term), qs(normalise_query(term.toStdU16String())));
  }

  void gridKeyboard_arrowsMoveAndTheTextFollowsWhenTheyPause_EnterOpensAtOnce() {
    frame().list_tab()->activate_page(0);
    QTRY_VERIFY(title_author()->isVisible());
    QVERIFY(title_author()->row_count() > 3);
    click_row(title_author(), 2);
    const int clicked = frame().navigation().target_line();
    click_row(title_author(), 0);
    const int first = frame().navigation().target_line();
    QVERIFY(first != clicked);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(title_author()));
    // Skimming: the rows passed over open nothing, the one the keys rest on
    // opens, and the keyboard stays in the grid.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QCOMPARE(title_author()->currentIndex().row(), 2);
    QCOMPARE(frame().navigation().target_line(), first);
    QTRY_COMPARE(frame().navigation().target_line(), clicked);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(title_author()));
    verify_tree_follows();
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Return);  // at once
    QCOMPARE(frame().navigation().target_line(), first);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(title_author()));
  }

  void treeKeyboard_walksTheTreeAndKeepsTheFocus() {
    TChapterTreeCtrl* tree = browse().tree();
    frame().catalogue_tab()->activate_page(0);
    // A line item with a line after it, as a reader finds one: the first
    // text's item, clicked.
    key(Qt::Key_Home);
    QModelIndex line = tree->currentIndex();
    if (tree_item_kind(CSddTreeCtrl::item_data(line)) == kBookKind) {
      tree->expand(line);
      line = tree->model()->index(0, 0, line);
    }
    QModelIndex next = tree->indexBelow(line);
    QVERIFY(next.isValid());
    QCOMPARE(tree_item_kind(CSddTreeCtrl::item_data(next)), kLineKind);
    tree->scrollTo(line);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(line).center());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    const int tab = frame().catalogue_tab()->active_index();

    key(Qt::Key_Down);
    QCOMPARE(tree->currentIndex(), next);
    QTRY_COMPARE(frame().navigation().target_line(), static_cast<int>(tree_item_index(CSddTreeCtrl::item_data(next))));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    key(Qt::Key_Up);
    QCOMPARE(tree->currentIndex(), line);
    // Left goes up to the book, Right back into it; the bar keeps its page.
    key(Qt::Key_Left);
    const QModelIndex book = tree->currentIndex();
    QCOMPARE(book, line.parent());
    key(Qt::Key_Left);
    QVERIFY(!tree->isExpanded(book));
    key(Qt::Key_Right);
    QVERIFY(tree->isExpanded(book));
    key(Qt::Key_Right);
    QCOMPARE(tree->currentIndex().parent(), book);
    QCOMPARE(frame().catalogue_tab()->active_index(), tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
  }


  void authorClick_filtersTheTitleAuthorGrid() {
    CDlgAuthorSel* browser = browse().author_browser();
    frame().catalogue_tab()->activate_page(1);
    QTableWidget* dynasties = browser->dynasty_list();
    QTableWidget* names = browser->author_list();
    QVERIFY(dynasties->rowCount() > 0);
    const int dynasty_row = dynasties->rowCount() > 1 ? 1 : 0;
    QTest::mouseClick(dynasties->viewport(), Qt::LeftButton, {},
                      dynasties->visualItemRect(dynasties->item(dynasty_row, 0)).center());
    QCOMPARE(browser->selected_dynasty(), dynasty_row);
    QVERIFY(names->rowCount() > 0);
    QCOMPARE(frame().list_tab()->active_index(), 0);

    const int author_row = names->rowCount() - 1;
    names->scrollToItem(names->item(author_row, 0));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(author_row, 0)).center());
    const DirBase& authors = *frame().author_directory();
    const std::vector<TLine*> expected =
        lines_for_author_click(authors.author_table(), authors.author_aliases(),
                               dynasties->item(dynasty_row, 0)->text().toStdU16String(),
                               names->item(author_row, 0)->text().toStdU16String());
    QVERIFY(!expected.empty());
    QCOMPARE(title_author()->list_model()->rows(), expected);
    QCOMPARE(frame().list_tab()->active_index(), 0);
    QCOMPARE(frame().pane_text(2), QStringLiteral("經名-著者表：共%1行").arg(expected.size()));

    // A row of the filtered list opens the catalogue line its column 2 names.
    click_row(title_author(), 0);
    QCOMPARE(frame().navigation().target_line() >= 0, true);
    const int named = decimal_int(authors.column_value(expected.front()->index(), 2));
    QVERIFY(frame().navigation().target_line() >= named);
    QVERIFY(!frame().navigation().hits().active);
    verify_tree_follows();
  }

  void authorKeyboard_arrowsAndEnterFilterTheGridAsAClickDoes() {
    CDlgAuthorSel* browser = browse().author_browser();
    frame().catalogue_tab()->activate_page(1);
    QTableWidget* dynasties = browser->dynasty_list();
    QTableWidget* names = browser->author_list();
    QVERIFY(browse_test::focus_on(dynasties));
    dynasties->setCurrentCell(0, 0);
    // Down to the first dynasty with two authors or more; each step chooses.
    int dynasty_row = 0;
    while (dynasty_row + 1 < dynasties->rowCount() && (dynasty_row == 0 || names->rowCount() < 2)) {
      key(Qt::Key_Down);
      QCOMPARE(browser->selected_dynasty(), ++dynasty_row);
    }
    QVERIFY(names->rowCount() > 1);
    // Enter in the dynasty list moves on to its authors.
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(names));
    QCOMPARE(names->currentRow(), 0);
    key(Qt::Key_Down);
    QCOMPARE(names->currentRow(), 1);
    key(Qt::Key_Return);
    const DirBase& authors = *frame().author_directory();
    const std::vector<TLine*> expected =
        lines_for_author_click(authors.author_table(), authors.author_aliases(),
                               dynasties->item(dynasty_row, 0)->text().toStdU16String(),
                               names->item(1, 0)->text().toStdU16String());
    QVERIFY(!expected.empty());
    QCOMPARE(title_author()->list_model()->rows(), expected);
    QCOMPARE(frame().list_tab()->active_index(), 0);
    QCOMPARE(frame().pane_text(2), QStringLiteral("經名-著者表：共%1行").arg(expected.size()));
  }

  // Through the View menu by its mnemonics, as typed: 視圖(&V), 顯示簡體(&J).
  void choose_script(Qt::Key choice) {
    key(Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    key(Qt::Key_J);
    QTRY_VERIFY(QApplication::activePopupWidget() &&
                QApplication::activePopupWidget()->objectName() == QStringLiteral("script_menu"));
    key(choice);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  }

  void scriptChoice_appliesToPaneGridsAndTree_withHitsInPlace() {
    // A text opened from the results, with its hits drawn.
    type_and_enter(QStringLiteral("明月"), 0);
    click_row(results(), 0);
    HitState& hits = frame().navigation().hits();
    QVERIFY(hits.active && !hits.hits.empty());
    std::vector<int32_t> placed;
    for (const HitRecord& h : hits.hits) placed.push_back(h.display_position);
    const QString stored = frame().reading_control().plain_text();
    const QString title_cell = results()->model()->index(0, 1).data().toString();
    const QModelIndex tree_item = browse().tree()->currentIndex();
    const QString tree_stored = tree_item.data().toString();
    // Stored means stored everywhere: the tree converts nothing of its own
    // (this text's title is stored in simplified characters).
    QCOMPARE(tree_stored, title_cell);
    QVERIFY(stored.contains(title_cell));

    bool converted = false;
    for (auto [choice, key_of_choice] : {std::pair{ScriptChoice::kSimplified, Qt::Key_J},
                                         std::pair{ScriptChoice::kTraditional, Qt::Key_T}}) {
      choose_script(key_of_choice);
      QCOMPARE(frame().display().script_choice(), choice);
      const QString shown = frame().reading_control().plain_text();
      QCOMPARE(shown, qs(in_script(stored.toStdU16String(), choice)));
      QCOMPARE(shown.size(), stored.size());
      converted = converted || shown != stored;
      std::vector<int32_t> now;
      for (const HitRecord& h : hits.hits) now.push_back(h.display_position);
      QCOMPARE(now, placed);
      QCOMPARE(results()->model()->index(0, 1).data().toString(), qs(in_script(title_cell.toStdU16String(), choice)));
      QCOMPARE(tree_item.data().toString(), qs(in_script(tree_stored.toStdU16String(), choice)));
      QCOMPARE(tree_item.data().toString(), results()->model()->index(0, 1).data().toString());
      QVERIFY(shown.contains(tree_item.data().toString()));
    }
    QVERIFY(converted);
    choose_script(Qt::Key_S);
    QCOMPARE(frame().reading_control().plain_text(), stored);
    QCOMPARE(results()->model()->index(0, 1).data().toString(), title_cell);
    QCOMPARE(tree_item.data().toString(), tree_stored);
  }

  // A dark desktop palette: the tree, the grids and the pane draw light
  // text on their dark ground, and the tool icons show on the dark bar.
  void darkPalette_everyPaneReadsAndTheIconsShow() {
    const QPalette light = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3d));
    dark.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Link, QColor(0x6a, 0xb0, 0xf3));
    // As a desktop theme sets it: for every widget, and for the classes the
    // platform theme gives palettes of their own.
    static const char* const kThemed[] = {nullptr, "QAbstractItemView", "QToolBar", "QToolButton", "QMenuBar", "QTabBar"};
    QApplication::setStyle(QStringLiteral("Fusion"));
    for (const char* name : kThemed) QApplication::setPalette(dark, name);
    QApplication::processEvents();
    auto luminance = [](const QColor& c) {
      auto channel = [](double v) { v /= 255.0; return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    auto contrast = [&](const QColor& a, const QColor& b) {
      const double x = luminance(a), y = luminance(b);
      return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{browse().tree(), title_author(), results()}) {
      const QPalette p = view->palette();
      QVERIFY2(contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 7, qPrintable(view->objectName()));
      QVERIFY(luminance(p.color(QPalette::Base)) < 0.1);
    }
    // The tree's mark of the line on screen keeps its text legible.
    const QModelIndex marked = browse().tree()->highlighted();
    if (marked.isValid()) {
      const QColor ground = marked.data(Qt::BackgroundRole).value<QColor>();
      QVERIFY(contrast(browse().tree()->palette().color(QPalette::Text), ground) >= 4.5);
    }
    // The body of the text on screen takes the pane's text colour.
    key(Qt::Key_Home);
    auto* pane = qobject_cast<QTextBrowser*>(frame().reading_control().widget());
    QVERIFY(pane);
    const QString plain = pane->toPlainText();
    int body = plain.size() - 1;
    while (body > 0 && !(plain[body].unicode() >= 0x4E00 && plain[body].unicode() <= 0x9FFF)) --body;
    QTextCursor at(pane->document());
    at.setPosition(body + 1);
    const QBrush brush = at.charFormat().foreground();
    const QColor text = brush.style() == Qt::NoBrush ? pane->palette().color(QPalette::Text) : brush.color();
    QVERIFY2(contrast(text, pane->palette().color(QPalette::Base)) >= 7, qPrintable(text.name()));
    // The runs with a colour of their own (a note's blue label, its green
    // text, a variant's red) read on the dark ground as well.
    if (sample_) {
      const DirBase* corpus = frame().current_catalogue();
      int line = -1;
      for (int i = 0; i < corpus->line_count() && line < 0; ++i)
        if (plain_text_title(*corpus, *corpus->line(i)) == u"帝京篇十首") line = i;
      QVERIFY(line >= 0);
      frame().select_line(NavigationModel::kFromTitleAuthorList, 0, line);
      QTRY_VERIFY(pane->toPlainText().startsWith(QStringLiteral("帝京篇十首")));
      // The pane given the dark palette of its own, as a theme may give it:
      // the text on screen is shown again for the new ground.
      pane->setPalette(dark);
      QCOMPARE(pane->palette().color(QPalette::Base), dark.color(QPalette::Base));
      int coloured = 0;
      for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
          const QTextCharFormat f = it.fragment().charFormat();
          if (f.foreground().style() == Qt::NoBrush || f.background().style() != Qt::NoBrush) continue;
          ++coloured;
          QVERIFY2(contrast(f.foreground().color(), pane->palette().color(QPalette::Base)) >= 4.5,
                   qPrintable(it.fragment().text() + QStringLiteral(" ") + f.foreground().color().name()));
        }
      }
      QVERIFY(coloured > 0);
    }
    // The drawn tool icons: their lines stand out from the dark bar.
    const QColor bar = frame().tool_bar()->palette().color(QPalette::Window);
    for (int id : {cmd::kNextText, cmd::kSearch, cmd::kAbout}) {
      const QImage icon = frame().action(id)->icon().pixmap(16, 16).toImage();
      double best = 1;
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
          if (qAlpha(icon.pixel(x, y)) > 200) best = std::max(best, contrast(QColor(icon.pixel(x, y)), bar));
      QVERIFY2(best >= 3, qPrintable(QString::number(id)));
    }
    // A picture of the window in the dark palette, when one is asked for.
    const QString picture = QString::fromLocal8Bit(qgetenv("CORVEL_SCREENSHOT"));
    if (!picture.isEmpty()) {
      type_and_enter(QStringLiteral("明月"), 0);
      click_row(results(), 1);
      QApplication::processEvents();
      QVERIFY(frame().grab().save(picture));
    }
    pane->setPalette(QPalette());
    for (const char* name : kThemed) QApplication::setPalette(light, name);
  }

  void accessibility_controlsAndPanesExposeTheirText() {
    // A combo box reports its text as its name on Linux and its own name
    // through the label it is labelled by.
    for (auto [combo, name] : {std::pair<QComboBox*, QString>{frame().search_kind(), QStringLiteral("檢索類別")},
                               {frame().search_term(), QStringLiteral("檢索詞")}}) {
      QCOMPARE(combo->accessibleName(), name);
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
      QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
      const auto labels = iface->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels[0].first->text(QAccessible::Name), name);
    }
    QCOMPARE(accessible_text(frame().tool_button(cmd::kSearch)), QStringLiteral("檢索"));
    QCOMPARE(accessible_text(frame().tool_button(cmd::kNextText)), QStringLiteral("後一篇"));

    // The tree's items, both grids' cells (small-size marks left out), the
    // author lists, the reading pane and the status panes.
    QCOMPARE(accessible_cell(browse().tree(), 0, 0), browse().tree()->model()->index(0, 0).data().toString());
    QCOMPARE(accessible_cell(results(), 0, 0), results()->list_model()->cells(0).value(0));
    QCOMPARE(accessible_cell(title_author(), 0, 1),
             title_author()->model()->data(title_author()->model()->index(0, 1), Qt::AccessibleTextRole).toString());
    QTableWidget* dynasties = browse().author_browser()->dynasty_list();
    QCOMPARE(accessible_cell(dynasties, 0, 0), dynasties->item(0, 0)->text());
    QTableWidget* names = browse().author_browser()->author_list();
    QCOMPARE(accessible_cell(names, 0, 0), names->item(0, 0)->text());
    const QString reading = accessible_text(frame().reading_control().widget(), QAccessible::Value);
    QVERIFY(!reading.isEmpty());
    QCOMPARE(reading, qobject_cast<QTextBrowser*>(frame().reading_control().widget())->toPlainText());
    for (int pane : {1, 2}) {
      QLabel* label = frame().findChild<QLabel*>(QStringLiteral("pane%1").arg(pane));
      QVERIFY(label);
      QCOMPARE(accessible_text(label), frame().pane_text(pane));
    }
  }
};

QTEST_MAIN(BrowseWindowTest)
#include "browse_window_test.moc"
