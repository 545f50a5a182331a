// The real main frame, driven offscreen on small data folders written here.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextBlock>
#include <QWheelEvent>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "../browse/keyboard.h"
#include "render/page_typesetting.h"
#include "render/rtf_text_document.h"
#include "shell/reading_zoom.h"
#include "shell/display_menu.h"
#include "render/fshow.h"
#include "index_build.h"
#include "fixture/demo_data.h"
#include "render/style_set.h"
#include "shell/command_table.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/device_fonts.h"
#include "shell/dlg_about.h"
#include "shell/face_preference.h"
#include "shell/frame/frame_fonts.h"
#include "shell/dispersion_strip.h"
#include "shell/dlg_shortcuts.h"
#include "shell/frame/main_frame.h"
#include "shell/frame/window_placement.h"
#include "shell/reading_fonts.h"
#include "shell/reading_view.h"
#include "text/markup_formatter.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"
#include "start_window.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Long enough to wrap over many lines in any window this test opens.
std::u16string filler(int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += u"天地玄黃宇宙洪荒日月盈昃辰宿列張";
  return s;
}

// Books 0 and 1 share the text file "A" (two parts); book 2, "C", opens
// with a heading line over its two parts. The first part of C holds 明月
// three times, far apart, with text after the last one.
// hits_part: the first part of text C (by default three hits of 明月 on
// three lines, far apart).
void write_stepping_corpus(const fs::path& data, bool with_author_directory, std::u16string hits_part = {}) {
  fs::create_directories(data);
  writers::CatalogueRecord c;
  c.kind = 1;
  c.title = c.name = u"測試藏";
  c.columns = {u"經名", u"著者", u"卷"};
  c.title_column = 0;
  c.number_column = 2;
  c.parts.resize(1);
  c.parts[0].children = {{1, 0}, {1, 1}, {1, 2}};
  c.parts[0].name = u"測試藏";
  auto book = [](std::vector<writers::Child> children, std::u16string name) {
    writers::BookRecord b;
    b.children = std::move(children);
    b.name = std::move(name);
    return b;
  };
  auto line = [](std::vector<writers::Child> children, std::vector<std::u16string> values) {
    writers::LineRecord l;
    l.children = std::move(children);
    l.values = std::move(values);
    return l;
  };
  c.books = {book({{0, 0}, {0, 1}}, u"A"), book({{0, 2}}, u"A"), book({{0, 3}}, u"C")};
  c.books[2].heading_count = 1;
  c.lines = {line({}, {u"C001甲", u"", u"1"}),         line({}, {u"C002乙", u"", u"2"}),
             line({}, {u"C003丙", u"", u"1"}),         line({{0, 4}, {0, 5}}, {u"目錄", u"", u""}),
             line({}, {u"C004丁", u"", u"1"}),         line({}, {u"C005戊", u"", u"2"})};
  c.lines[3].heading = true;
  QVERIFY(writers::write_catalogue((data / "Veltar.sdc").string(), c));
  QVERIFY(writers::write_book_text((data / "A.sdt").string(),
                                   {10003, {{u"1", u"¤L0001a01¤L甲一"}, {u"2", u"乙二"}}, u"A"}));
  const std::u16string hits = !hits_part.empty() ? hits_part
                                                 : u"¤L0002a01¤L明月" + filler(40) + u"¤L0002b01¤L明月" + filler(40) +
                                                       u"¤L0002c01¤L明月" + filler(40);
  QVERIFY(writers::write_book_text((data / "C.sdt").string(), {10003, {{u"1", hits}, {u"2", u"戊五"}}, u"C"}));
  if (with_author_directory) {
    writers::CatalogueRecord a;
    a.title = a.name = u"著者";
    a.columns = {u"經名", u"著者", u"行"};
    a.title_column = 0;
    a.parts.resize(1);
    a.parts[0].name = u"著者";
    QVERIFY(writers::write_catalogue((data / "VeltarAuthor.sdd").string(), a));
  }
  // Its indexes, as every sound data folder has them.
  std::string error;
  DDir catalogue;
  QVERIFY(catalogue.open((data / "Veltar.sdc").string()));
  QVERIFY2(build_full_text_index(catalogue, nullptr, &error) && build_title_index(catalogue, nullptr, &error),
           error.c_str());
  if (with_author_directory) {
    DDir authors;
    QVERIFY(authors.open((data / "VeltarAuthor.sdd").string()));
    QVERIFY2(build_author_index(authors, nullptr, &error), error.c_str());
  }
}

// The demo data folder with its three index pairs, as a complete data
// folder holds them.
void write_demo_data_with_indexes(const std::string& data) {
  std::string error;
  QVERIFY2(fixture::write_demo_data(data, &error), error.c_str());
  for (const char* name : {"/Veltar.sdc", "/VeltarAuthor.sdd"}) {
    DDir catalogue;
    QVERIFY(catalogue.open(data + name));
    QVERIFY2(build_catalogue_indexes(catalogue, nullptr, &error), error.c_str());
  }
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

fs::path any_truetype_file() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().extension() == ".ttf") return it->path();
  }
  return {};
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  CMainFrame& frame() { return *app_->frame(); }
  QString text() { return frame().reading_control().plain_text(); }
  bool enabled(int id) { return frame().action(id)->isEnabled(); }
  void start() {
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(start_window(*app_));
  }
  // A key as the keyboard sends it: to whatever holds the focus.
  // A closed message box can leave no window active; the user's click on
  // the window comes first then.
  static QString accessible_name(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (!QApplication::activeWindow()) {
      frame().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&frame()));
    }
    browse_test::press(k, m);
  }

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    fs::remove_all(folder_.path().toStdString());
    fs::create_directories(folder_.path().toStdString());
  }
  void cleanup() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  QMessageBox* problems_box() { return frame().findChild<QMessageBox*>(QStringLiteral("dataProblems")); }

  void startUp_opensTheCorpusAndShowsTheFirstText() {
    write_demo_data_with_indexes(folder_.path().toStdString() + "/data");
    // Any real TrueType file stands in for the supplementary glyph font.
    const fs::path ttf = any_truetype_file();
    if (ttf.empty()) QSKIP("no TrueType file on this machine to stand in for the glyph font");
    fs::create_directories(folder_.path().toStdString() + "/font");
    fs::copy_file(ttf, folder_.path().toStdString() + "/font/VTBZ.ttf");
    start();

    QCOMPARE(frame().windowTitle(), QStringLiteral("Veltar續Veltar全文檢索系統 1.1.2.08 版"));
    QVERIFY(text().contains(QStringLiteral("長阿含經序")));
    QCOMPARE(frame().navigation().current_text(), 0);
    QCOMPARE(frame().navigation().current_part(), 0);
    // Pane 0 names the text on screen, where it stands and the zoom.
    QVERIFY2(frame().pane_text(0).startsWith(QStringLiteral("《")) && frame().pane_text(0).endsWith(QStringLiteral("100%")),
             qPrintable(frame().pane_text(0)));
    QCOMPARE(frame().pane_text(1), QStringLiteral("目録樹表：共7行"));
    QCOMPARE(problems_box(), nullptr);
    QVERIFY(frame().author_directory() != nullptr);
    QCOMPARE(frame().directory(1), frame().author_directory());
    QCOMPARE(QString::fromStdString(frame().navigation().data_folder()), folder_.path() + QStringLiteral("/data"));
    QVERIFY(fs::is_directory(folder_.path().toStdString() + "/data/base"));

    // The demo's third text carries a variant, a picture glyph and a
    // supplementary glyph outside the BMP.
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    QVERIFY(text().contains(QStringLiteral("般若波羅蜜多心經")));
    QVERIFY(text().contains(QChar(0xFFFC)));
    QVERIFY(text().contains(QString::fromUcs4(U"\U0002000B")));

    // The glyph font is registered for as long as the frame lives.
    const int glyphs = frame().fonts().glyph_font_id();
    QVERIFY(glyphs >= 0);
    QVERIFY(!QFontDatabase::applicationFontFamilies(glyphs).isEmpty());
    frame().close();
    QCOMPARE(frame().fonts().glyph_font_id(), -1);
    QVERIFY(QFontDatabase::applicationFontFamilies(glyphs).isEmpty());
  }

  // The keys of any desktop program, and 幫助's guide and list of keys; the
  // bars named apart and their tab captions whole.
  void keysHelpAndCaptions_asOnAnyDesktop() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", true);
    start();
    QVERIFY(accessible_name(frame().catalogue_bar()) != accessible_name(frame().list_bar()));
    for (QTabWidget* tabs : std::initializer_list<QTabWidget*>{frame().catalogue_tab(), frame().list_tab()}) {
      QTabBar* bar = tabs->tabBar();
      for (int i = 0; i < bar->count(); ++i) {
        const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
        QVERIFY2(bar->tabRect(i).width() >= needed, qPrintable(bar->tabText(i)));
      }
    }
    // F1: the guide.
    bool guide = false;
    QTimer::singleShot(100, [&] {
      if (auto* help = qobject_cast<CDlgHelp*>(QApplication::activeModalWidget())) {
        guide = true;
        help->accept();
      }
    });
    key(Qt::Key_F1);
    QTRY_VERIFY(guide);
    // 幫助 > 快捷鍵一覽 lists the keys, Ctrl+K and Ctrl+Q among them.
    QStringList listed;
    QTimer::singleShot(100, [&] {
      if (auto* keys = qobject_cast<CDlgShortcuts*>(QApplication::activeModalWidget())) {
        for (int r = 0; r < keys->table()->rowCount(); ++r) listed << keys->table()->item(r, 0)->text();
        keys->reject();
      }
    });
    frame().findChild<QAction*>(QStringLiteral("shortcutList"))->trigger();
    QTRY_VERIFY(!listed.isEmpty());
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::CTRL | Qt::Key_Q),
                                  QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F3)})
      QVERIFY2(listed.join(QChar(u'、')).contains(k.toString(QKeySequence::NativeText)), qPrintable(k.toString()));
    // Shift+F3 steps back as F4 does.
    frame().navigation().hits().term = u"明月";
    frame().select_line(NavigationModel::kFromFullTextResults, 0, 4);
    key(Qt::Key_F3);
    QCOMPARE(frame().navigation().hits().current, 1u);
    key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(frame().navigation().hits().current, 0u);
    // Ctrl+Q quits.
    key(Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!frame().isVisible());
  }

  void layout_menusToolBarBarsAndPanes() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", true);
    start();

    QStringList menus;
    for (QAction* a : frame().menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{"文件(&F)", "視圖(&V)", "設置(&S)", "研讀(&R)", "幫助(&H)"}));
    QMenu* view = frame().menuBar()->actions()[1]->menu();
    QVERIFY(view->actions().size() >= 5);  // the display choices follow
    QCOMPARE(view->actions()[4]->text(), QStringLiteral("窗口切換(&W)"));

    const QList<QAction*> tools = frame().tool_bar()->actions();
    QCOMPARE(tools.size(), 16);
    QCOMPARE(tools[0]->data().toInt(), 43001);
    QCOMPARE(tools[10]->data().toInt(), 41017);
    QCOMPARE(frame().tool_bar()->widgetForAction(tools[11]), frame().search_kind());
    // The full-text options beside the kind they belong to.
    QCOMPARE(frame().tool_bar()->widgetForAction(tools[12]), frame().browse().search_options());
    QCOMPARE(frame().tool_bar()->widgetForAction(tools[13]), frame().search_term());
    QCOMPARE(tools[14]->data().toInt(), 44015);
    QCOMPARE(frame().tool_bar()->widgetForAction(tools[15]), frame().browse().scope_button());
    QCOMPARE(frame().search_kind()->width(), 100);
    QCOMPARE(frame().search_term()->width(), 200);
    // The three kinds of the search bar first, in their order, each item
    // holding its kind; the added ones (相似檢索, 組合檢索) after them.
    const QStringList kinds = {QStringLiteral("全文檢索"), QStringLiteral("標題檢索"), QStringLiteral("著者檢索")};
    QVERIFY(frame().search_kind()->count() > kinds.size());
    for (int k = 0; k < kinds.size(); ++k) {
      QCOMPARE(frame().search_kind()->itemText(k), kinds[k]);
      QCOMPARE(frame().search_kind()->itemData(k).toInt(), k);
    }
    QVERIFY(frame().search_kind()->findText(QStringLiteral("相似檢索")) >= kinds.size());
    QVERIFY(frame().search_kind()->findText(QStringLiteral("組合檢索")) >= kinds.size());
    QCOMPARE(frame().search_kind()->currentText(), QStringLiteral("全文檢索"));
    QVERIFY(frame().search_term()->isEditable());
    for (int id : {43012, 44006}) {
      QToolButton* b = frame().tool_button(id);
      QVERIFY(b && b->menu());
      QCOMPARE(b->popupMode(), QToolButton::MenuButtonPopup);
    }
    QCOMPARE(frame().tool_button(43012)->menu()->actions().size(), 4);
    QCOMPARE(frame().tool_button(44006)->menu()->actions().size(), 2);
    QVERIFY(frame().tool_button(41016)->menu() == nullptr);
    QCOMPARE(frame().tool_button(41016)->toolTip(), QStringLiteral("後一篇"));
    for (const ToolPosition& pos : tool_bar()) {
      if (pos.kind == ToolKind::kButton) QVERIFY(!frame().action(pos.command)->icon().isNull());
    }

    QCOMPARE(frame().dockWidgetArea(frame().catalogue_bar()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame().dockWidgetArea(frame().list_bar()), Qt::RightDockWidgetArea);
    QCOMPARE(frame().catalogue_bar()->windowTitle(), QStringLiteral("目錄欄"));
    QCOMPARE(frame().list_bar()->windowTitle(), QStringLiteral("列表欄"));
    QCOMPARE(frame().catalogue_bar()->width(), 230);
    QVERIFY(frame().catalogue_bar()->features().testFlag(QDockWidget::DockWidgetClosable));
    QVERIFY(frame().catalogue_bar()->features().testFlag(QDockWidget::DockWidgetFloatable));
    QCOMPARE(frame().catalogue_tab()->tabPosition(), QTabWidget::South);
    QCOMPARE(frame().catalogue_tab()->tabText(0), QStringLiteral("目錄樹表"));
    QCOMPARE(frame().catalogue_tab()->tabText(1), QStringLiteral("著者表"));
    QCOMPARE(frame().list_tab()->tabText(0), QStringLiteral("經名-著者表"));
    QCOMPARE(frame().list_tab()->tabText(1), QStringLiteral("檢索結果"));

    // Pane 2 follows the list bar's page.
    frame().list_tab()->activate_page(1);
    QCOMPARE(frame().pane_text(2), QStringLiteral("檢索結果："));
    frame().list_tab()->activate_page(0);
    QCOMPARE(frame().pane_text(2), QStringLiteral("經名-著者表：共0行"));

    // A command's prompt shows in pane 0 while the pointer is on it, and the
    // idle text comes back after it.
    QToolButton* next = frame().tool_button(cmd::kNextText);
    QEnterEvent enter(QPointF(4, 4), next->mapToGlobal(QPointF(4, 4)), next->mapToGlobal(QPointF(4, 4)));
    QCoreApplication::sendEvent(next, &enter);
    QCOMPARE(frame().statusBar()->currentMessage(), QStringLiteral("翻到下一篇"));
    frame().statusBar()->clearMessage();
    QCOMPARE(frame().pane_text(0), frame().idle_text());
  }

  void smallWindow_barsGiveWayAndTheSearchControlsStayOnTheBar() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", true);
    start();
    QWidget* pane = frame().reading_control().widget();
    QVERIFY(pane->parentWidget()->minimumWidth() >= 16 * 12);
    frame().resize(200, 300);  // below what the window allows
    QTRY_VERIFY(frame().width() >= frame().minimumWidth());
    QTest::qWait(50);
    QVERIFY(frame().width() < 700);
    // The pane and the hits' dispersion strip beside it fill the view.
    QVERIFY(pane->width() + DispersionStrip::kWidth >= pane->parentWidget()->minimumWidth() - 2);
    QVERIFY(frame().catalogue_bar()->width() < 230);
    QVERIFY(frame().list_bar()->width() < 230);
    // Every search control is on the bar, inside it, none in its overflow.
    QToolBar* bar = frame().tool_bar();
    for (QWidget* w : std::initializer_list<QWidget*>{frame().search_kind(), frame().search_term(),
                                                      frame().tool_button(cmd::kSearch)}) {
      QVERIFY(w->isVisible());
      const QRect in_bar(w->mapTo(bar, QPoint(0, 0)), w->size());
      QVERIFY2(bar->rect().contains(in_bar), qPrintable(QStringLiteral("%1 outside the bar").arg(w->objectName())));
    }
    QVERIFY(frame().search_term()->width() < 200);
    QVERIFY(frame().search_term()->width() >= 96);
    // Wide again, the combos take their widths back.
    frame().resize(1200, 700);
    QTRY_COMPARE(frame().search_term()->width(), 200);
    QCOMPARE(frame().search_kind()->width(), 100);
  }

  void variantChoice_fromTheViewMenuByKeys_andATooltipNamesBothReadings() {
    std::string error;
    QVERIFY2(fixture::write_demo_data(folder_.path().toStdString() + "/data", &error), error.c_str());
    start();
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    QVERIFY(text().contains(QStringLiteral("不[垢>穢]不淨")));
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    QVERIFY(show);
    const int at = text().indexOf(QStringLiteral("[垢>穢]"));
    const VariantRecord* v = show->variant_at(at + 1);
    QVERIFY(v);
    QCOMPARE(v->start, at);
    QCOMPARE(v->end, at + 5);
    QCOMPARE(FShow::variant_tool_tip(*v), QStringLiteral("底本用字：垢（底本）\n修訂用字：穢（校本）"));
    // 視圖(&V), 異文顯示(&Y), then the choice by its mnemonic, as typed.
    auto choose = [&](Qt::Key choice) {
      key(Qt::Key_V, Qt::AltModifier);
      QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
      key(Qt::Key_Y);
      QTRY_VERIFY(QApplication::activePopupWidget() &&
                  QApplication::activePopupWidget()->objectName() == QStringLiteral("variant_menu"));
      key(choice);
      QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    };
    choose(Qt::Key_O);
    QCOMPARE(frame().display().variant_choice(), VariantChoice::kBaseOnly);
    QVERIFY(text().contains(QStringLiteral("不垢不淨")));
    QVERIFY(show->variant_at(text().indexOf(QStringLiteral("垢不淨"))));
    choose(Qt::Key_R);
    QVERIFY(text().contains(QStringLiteral("不穢不淨")));
    QVERIFY(frame().display().variant_action(VariantChoice::kRevisedOnly)->isChecked());
    // The choice holds for the next part shown.
    key(Qt::Key_PageUp);
    key(Qt::Key_PageDown);
    QVERIFY(text().contains(QStringLiteral("不穢不淨")));
    choose(Qt::Key_B);
    QVERIFY(text().contains(QStringLiteral("不[垢>穢]不淨")));
  }

  void zoom_byKeysAndCtrlWheel_scalesThePaneButNotTheCopy() {
    std::string error;
    QVERIFY2(fixture::write_demo_data(folder_.path().toStdString() + "/data", &error), error.c_str());
    start();
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    auto size_at = [&](int at) {
      QTextCursor c(show->document());
      c.setPosition(at + 1);
      return c.charFormat().fontPointSize();
    };
    const int at = text().indexOf(QStringLiteral("夫宗極"));
    QVERIFY(at > 0);
    const double normal = size_at(at);
    QVERIFY(normal > 0);
    auto copied_rtf = [&] {
      QTextCursor c(show->document());
      c.setPosition(at);
      c.setPosition(at + 3, QTextCursor::KeepAnchor);
      return selection_to_rtf(c);
    };
    const std::string copy_before = copied_rtf();

    key(Qt::Key_Plus, Qt::ControlModifier);
    key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(frame().zoom().percent(), 120);
    QCOMPARE(size_at(at), normal * 1.2);
    QCOMPARE(copied_rtf(), copy_before);
    key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(frame().zoom().percent(), 110);
    key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(frame().zoom().percent(), 100);
    QCOMPARE(size_at(at), normal);

    // Ctrl+wheel over the pane zooms instead of scrolling.
    QWidget* viewport = show->viewport();
    const QPoint inside = viewport->rect().center();
    QWheelEvent wheel(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    QCOMPARE(frame().zoom().percent(), 110);
    for (int i = 0; i < 40; ++i) frame().zoom().zoom_out();
    QCOMPARE(frame().zoom().percent(), kZoomMinimum);
    // The text is the same at every size.
    QVERIFY(text().contains(QStringLiteral("夫宗極絕於稱謂")));
  }

  void page_isTypesetWithoutMovingAPosition() {
    std::string error;
    QVERIFY2(fixture::write_demo_data(folder_.path().toStdString() + "/data", &error), error.c_str());
    start();
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    auto* show = qobject_cast<FShow*>(frame().reading_control().widget());
    QTextDocument& d = *show->document();
    // The formatter's positions are the document's: the text is unchanged.
    QCOMPARE(d.characterCount() - 1, static_cast<int>(text().size()));
    const QTextBlock title = d.begin();
    QCOMPARE(title.text(), QStringLiteral("般若波羅蜜多心經"));
    // The paragraph after the title stands as its attribution would; the
    // next one is a stanza.
    const QTextBlock body = title.next().next();
    QVERIFY(body.isValid());
    for (const QTextBlock& b : {title, body}) {
      QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
      QCOMPARE(b.blockFormat().lineHeight(), double(kLineHeightPercent));
    }
    // The title larger than it is written and than the body; wrapped body
    // lines hang under the first.
    const QTextCharFormat title_format = title.begin().fragment().charFormat();
    const QTextCharFormat body_format = body.begin().fragment().charFormat();
    QVERIFY(title_format.fontPointSize() > title_format.intProperty(kRtfHalfPointsProperty) / 2.0);
    QVERIFY(title_format.fontPointSize() > body_format.fontPointSize());
    QVERIFY(body.blockFormat().textIndent() < 0);
    QCOMPARE(body.blockFormat().leftMargin(), -body.blockFormat().textIndent());
    // The column is centred: wide margins in a wide pane, the minimum in a
    // narrow one.
    QCOMPARE(column_margin(1000, 20.0, 18), (1000 - kColumnCharacters * 20) / 2);
    QCOMPARE(column_margin(500, 20.0, 18), 18);
    QVERIFY(d.rootFrame()->frameFormat().leftMargin() >= 18);
    QCOMPARE(d.rootFrame()->frameFormat().leftMargin(), d.rootFrame()->frameFormat().rightMargin());
  }

  void barsAndWindowSwitching_areCommandsWithChecks() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", true);
    start();
    QVERIFY(frame().action(cmd::kCatalogueBar)->isChecked());
    frame().on_command(cmd::kCatalogueBar);
    QVERIFY(frame().catalogue_bar()->isHidden());
    QVERIFY(!frame().action(cmd::kCatalogueBar)->isChecked());
    frame().on_command(cmd::kCatalogueBar);
    QVERIFY(!frame().catalogue_bar()->isHidden());
    // The bar's own close button hides it, and the command follows.
    frame().list_bar()->close();
    QVERIFY(frame().list_bar()->isHidden());
    QVERIFY(!frame().action(cmd::kListBar)->isChecked());
    frame().on_command(cmd::kListBar);
    QVERIFY(!frame().list_bar()->isHidden());
    QVERIFY(frame().action(cmd::kListBar)->isChecked());
    // A bar floats and docks again on any side.
    frame().catalogue_bar()->setFloating(true);
    QVERIFY(frame().catalogue_bar()->isFloating());
    frame().catalogue_bar()->setFloating(false);
    frame().addDockWidget(Qt::BottomDockWidgetArea, frame().catalogue_bar());
    QCOMPARE(frame().dockWidgetArea(frame().catalogue_bar()), Qt::BottomDockWidgetArea);
    frame().on_command(cmd::kStatusBar);
    QVERIFY(frame().statusBar()->isHidden());
    QVERIFY(!frame().action(cmd::kStatusBar)->isChecked());

    QCOMPARE(frame().window_switch(), 0);
    QVERIFY(frame().action(cmd::kSwitchWindow)->isChecked());
    frame().on_command(cmd::kSwitchWindow);
    QCOMPARE(frame().window_switch(), 1);
    // The reader beside the text, both in view.
    QVERIFY(frame().splitter()->sizes()[0] > 0);
    QVERIFY(frame().splitter()->sizes()[1] > 0);
    QVERIFY(!frame().action(cmd::kSwitchWindow)->isChecked());
    frame().on_command(cmd::kSwitchWindow);
    QCOMPARE(frame().window_switch(), 0);
    // The text alone.
    QVERIFY(frame().splitter()->sizes()[0] > 0);
    QCOMPARE(frame().splitter()->sizes()[1], 0);

    for (int id : {43005, 43007, 43008, 43009}) QVERIFY(enabled(id));
  }

  void stepping_throughTheCorpusWithTheEnableRulesAtBothEnds() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", false);
    start();
    QCOMPARE(text(), QStringLiteral("甲一"));
    QVERIFY(!enabled(cmd::kFirstText));
    QVERIFY(!enabled(cmd::kPreviousText));
    QVERIFY(enabled(cmd::kNextText));
    QVERIFY(enabled(cmd::kLastText));

    key(Qt::Key_PageDown);
    QCOMPARE(text(), QStringLiteral("乙二"));
    QVERIFY(enabled(cmd::kFirstText));
    // The second part of "A" is its last: the next text is book 1, whose file is the same.
    key(Qt::Key_PageDown);
    QCOMPARE(frame().navigation().current_text(), 1);
    QCOMPARE(frame().navigation().current_part(), 0);

    key(Qt::Key_End);
    QCOMPARE(text(), QStringLiteral("戊五"));
    QVERIFY(!enabled(cmd::kNextText));
    QVERIFY(!enabled(cmd::kLastText));
    QVERIFY(enabled(cmd::kPreviousText));
    frame().on_command(cmd::kNextText);  // disabled: nothing happens
    QCOMPARE(text(), QStringLiteral("戊五"));

    key(Qt::Key_PageUp);
    QCOMPARE(frame().navigation().current_part(), 0);
    key(Qt::Key_PageUp);  // part 0 of C: the last part of the book before
    QCOMPARE(frame().navigation().current_text(), 1);
    QCOMPARE(frame().navigation().current_part(), 1);
    QCOMPARE(text(), QStringLiteral("乙二"));

    key(Qt::Key_Home);
    QCOMPARE(text(), QStringLiteral("甲一"));
    QVERIFY(!enabled(cmd::kFirstText));
    // The keys reach the frame even while the reading control has the focus.
    frame().reading_control().widget()->setFocus();
    key(Qt::Key_PageDown);
    QCOMPARE(text(), QStringLiteral("乙二"));
  }

  void windowPlacement_fromTheScreensRoom_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    const QRect laptop(0, 0, 1366, 768), desktop(1366, 0, 1920, 1080);
    QTest::newRow("inside: kept") << QRect(100, 50, 900, 600) << QList<QRect>{laptop} << QRect(100, 50, 900, 600);
    QTest::newRow("on the second screen: kept")
        << QRect(1500, 100, 1200, 800) << QList<QRect>{laptop, desktop} << QRect(1500, 100, 1200, 800);
    QTest::newRow("past the right edge: moved in")
        << QRect(900, 100, 900, 600) << QList<QRect>{laptop} << QRect(466, 100, 900, 600);
    QTest::newRow("on no screen: onto the first")
        << QRect(5000, 3000, 900, 600) << QList<QRect>{laptop, desktop} << QRect(466, 168, 900, 600);
    QTest::newRow("across two: onto the one it covers most")
        << QRect(1200, 100, 1000, 700) << QList<QRect>{laptop, desktop} << QRect(1366, 100, 1000, 700);
    QTest::newRow("larger than the screen: shrunk")
        << QRect(-20, -20, 1600, 900) << QList<QRect>{laptop} << QRect(0, 0, 1366, 768);
  }
  void windowPlacement_fromTheScreensRoom() {
    QFETCH(QRect, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    QCOMPARE(placement_on_screens(stored, screens), std::optional<QRect>(placed));
    QVERIFY(!placement_on_screens(QRect(0, 0, 50, 40), screens));
    // The first window: nine tenths of the room, centred, within it.
    for (const QRect& room : {QRect(0, 0, 1366, 768), QRect(0, 27, 1920, 1053), QRect(0, 0, 600, 400)}) {
      const QRect first = first_window_rectangle(room);
      QVERIFY(room.contains(first));
      QVERIFY(std::abs(first.center().x() - room.center().x()) <= 1);
      QCOMPARE(first.width(), std::max(std::min(640, room.width()), room.width() * 9 / 10));
      QCOMPARE(first.height(), std::max(std::min(480, room.height()), room.height() * 9 / 10));
    }
  }

  void hits_areShownAndSteppedWithF3AndF4() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", false);
    start();
    QVERIFY(!enabled(cmd::kNextHit));
    QVERIFY(!enabled(cmd::kPreviousHit));

    frame().navigation().hits().term = u"明月";
    frame().select_line(NavigationModel::kFromFullTextResults, 0, 4);
    const HitState& hits = frame().navigation().hits();
    QVERIFY(hits.active);
    QCOMPARE(hits.hits.size(), size_t(3));
    QCOMPARE(hits.hits[1].label, std::u16string(u"0002b01"));
    for (const HitRecord& h : hits.hits) QVERIFY(h.display_position >= 0);
    QVERIFY(!enabled(cmd::kPreviousHit));
    QVERIFY(enabled(cmd::kNextHit));

    // Each hit is drawn where the formatter placed it.
    auto* browser = qobject_cast<QTextBrowser*>(frame().reading_control().widget());
    QVERIFY(browser);
    for (size_t i = 0; i < hits.hits.size(); ++i) {
      const HitRecord& h = hits.hits[i];
      QTextCursor c(browser->document());
      c.setPosition(h.display_position);
      c.setPosition(h.display_position + 2, QTextCursor::KeepAnchor);
      QCOMPARE(c.selectedText(), QStringLiteral("明月"));
      c.setPosition(h.display_position + 1);
      QCOMPARE(c.charFormat().foreground().color(),
               color_from_rgb(i == hits.current ? formatter_colour::kCurrentHit : formatter_colour::kOtherHit));
    }

    TReadingView& view = frame().reading_control();
    QCOMPARE(view.first_visible_line(), 0);
    key(Qt::Key_F3);
    QCOMPARE(hits.current, 1u);
    // The hit sits about a third of the way down the pane, its context above
    // it, unless the text ends first.
    {
      QTextCursor at(browser->document());
      at.setPosition(hits.hits[1].display_position);
      const int y = browser->cursorRect(at).top();
      const int third = browser->viewport()->height() / 3;
      const bool at_end = browser->verticalScrollBar()->value() == browser->verticalScrollBar()->maximum();
      QVERIFY2(std::abs(y - third) <= browser->cursorRect(at).height() || (at_end && y >= third),
               qPrintable(QStringLiteral("hit at %1, a third is %2").arg(y).arg(third)));
      QVERIFY(view.first_visible_line() > 0);
      QVERIFY(view.first_visible_line() < view.line_from_char(hits.hits[1].display_position));
    }
    QVERIFY(enabled(cmd::kPreviousHit));
    key(Qt::Key_F3);
    QCOMPARE(hits.current, 2u);
    QVERIFY(!enabled(cmd::kNextHit));
    key(Qt::Key_F3);
    QCOMPARE(hits.current, 2u);
    key(Qt::Key_F4);
    key(Qt::Key_F4);
    QCOMPARE(hits.current, 0u);
    QCOMPARE(view.first_visible_line(), 0);
    QVERIFY(!enabled(cmd::kPreviousHit));

    // Stepping to another text keeps the term; a part without it opens at
    // the top with no hits.
    key(Qt::Key_PageDown);
    QVERIFY(hits.active);
    QVERIFY(hits.hits.empty());
    QVERIFY(!enabled(cmd::kNextHit));
    // A click anywhere but the full-text results ends the hits.
    frame().select_line(NavigationModel::kFromTitleAuthorList, 0, 4);
    QVERIFY(!hits.active);
    QVERIFY(!enabled(cmd::kNextHit));
  }
  void hits_followTheirTextWhenANoteOpensBeforeThem() {
    // A closed note between the two hits: opening it in place pushes the
    // second hit on by the note's content, and the frame's hit state keeps
    // up with what the pane's formatting pass placed.
    write_stepping_corpus(folder_.path().toStdString() + "/data", false,
                          u"¤L0002a01¤L明月甲¤#注#一二三四五六七八九十§#乙明月丙");
    start();
    frame().navigation().hits().term = u"明月";
    frame().select_line(NavigationModel::kFromFullTextResults, 0, 4);
    const HitState& hits = frame().navigation().hits();
    QCOMPARE(hits.hits.size(), size_t(2));
    auto* browser = qobject_cast<QTextBrowser*>(frame().reading_control().widget());
    QVERIFY(browser);
    auto text_at = [&](int position, int length) {
      QTextCursor c(browser->document());
      c.setPosition(position);
      c.setPosition(position + length, QTextCursor::KeepAnchor);
      return c.selectedText();
    };
    const int before = hits.hits[1].display_position;
    QCOMPARE(text_at(before, 2), QStringLiteral("明月"));

    // The note's label, clicked as a reader clicks it.
    const int label = browser->toPlainText().indexOf(QStringLiteral("注"));
    QVERIFY(label > 0);
    QTextCursor at(browser->document());
    at.setPosition(label);
    const QPoint point = browser->cursorRect(at).center() + QPoint(browser->fontMetrics().averageCharWidth() / 2, 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    QTRY_VERIFY(browser->toPlainText().contains(QStringLiteral("一二三四五六七八九十")));
    QCOMPARE(hits.hits[1].display_position - before, 10);
    QCOMPARE(text_at(hits.hits[1].display_position, 2), QStringLiteral("明月"));

    // F3 marks the moved hit, not the place it had before the note opened.
    key(Qt::Key_F3);
    QCOMPARE(hits.current, 1u);
    QTextCursor mark(browser->document());
    mark.setPosition(hits.hits[1].display_position + 1);
    QVERIFY(mark.charFormat().fontUnderline());
  }


  // A note opened in place is set smaller than the body around it, and
  // stays so when the part is shown again (zoomed).
  void openNote_isSetSmallerThanTheBody() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", false,
                          u"¤L0002a01¤L明月甲¤#注#一二三四五六七八九十§#乙明月丙");
    start();
    frame().select_line(NavigationModel::kFromTitleAuthorList, 0, 4);
    auto* browser = qobject_cast<QTextBrowser*>(frame().reading_control().widget());
    QVERIFY(browser);
    auto size_of = [&](const QString& text) {
      const int at = browser->toPlainText().indexOf(text);
      if (at < 0) return 0.0;
      QTextCursor c(browser->document());
      c.setPosition(at + 1);
      return c.charFormat().font().pointSizeF();
    };
    const int label = browser->toPlainText().indexOf(QStringLiteral("注"));
    QVERIFY(label > 0);
    QTextCursor at(browser->document());
    at.setPosition(label);
    const QPoint point = browser->cursorRect(at).center() + QPoint(browser->fontMetrics().averageCharWidth() / 2, 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    QTRY_VERIFY(browser->toPlainText().contains(QStringLiteral("一二三")));
    const double body = size_of(QStringLiteral("乙明")), note = size_of(QStringLiteral("一二三"));
    QVERIFY2(body > 0 && note > 0 && note <= body * 5 / 6 + 0.01, qPrintable(QStringLiteral("%1 / %2").arg(note).arg(body)));
    frame().zoom().set_percent(150);
    QTRY_VERIFY(size_of(QStringLiteral("乙明")) > body);
    QVERIFY(browser->toPlainText().contains(QStringLiteral("一二三")));
    QVERIFY(size_of(QStringLiteral("一二三")) <= size_of(QStringLiteral("乙明")) * 5 / 6 + 0.01);
  }

  void startUp_withoutACatalogue() {
    start();
    QCOMPARE(frame().current_catalogue(), nullptr);
    // No data folder anywhere: the window says where it looked and how to
    // make one, without blocking.
    auto* missing = frame().findChild<QMessageBox*>(QStringLiteral("data_missing_message"));
    QVERIFY(missing != nullptr);
    QVERIFY(missing->isVisible());
    // In the window's language: its title is the window's, its button Qt's
    // own word for OK in Chinese.
    QCOMPARE(missing->windowTitle(), frame().windowTitle());
    QCOMPARE(missing->button(QMessageBox::Ok)->text().remove(QChar(u'&')), QStringLiteral("確定"));
    QVERIFY(missing->text().contains(folder_.path() + QStringLiteral("/data")));
    QVERIFY(missing->text().contains(QStringLiteral("/nonexistent/corvel-test/corvel/data")));
    QVERIFY(missing->text().contains(QStringLiteral("install-sample-data.sh")));
    missing->close();
    QCOMPARE(frame().pane_text(0), QStringLiteral("就緖"));
    QCOMPARE(frame().pane_text(1), QString());
    QVERIFY(text().isEmpty());
    for (int id : {41014, 41015, 41016, 41017, 41020, 41021, 43002, 44015}) QVERIFY(!enabled(id));
    for (int id : {57665, 59392, 41000, 41006, 44006, 57664}) QVERIFY(enabled(id));
    key(Qt::Key_End);
    QVERIFY(text().isEmpty());
    QCOMPARE(frame().fonts().glyph_font_id(), -1);  // no font file: not reported, not registered
  }

  void startUp_withoutAnAuthorDirectory() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", false);
    start();
    QVERIFY(frame().current_catalogue() != nullptr);
    QCOMPARE(frame().author_directory(), nullptr);
    QVERIFY(problems_box()->text().contains(QStringLiteral("/data/VeltarAuthor.sdd\n文件不存在")));
    QCOMPARE(frame().pane_text(1), QStringLiteral("目録樹表：共6行"));
    QCOMPARE(text(), QStringLiteral("甲一"));
    frame().list_tab()->activate_page(1);
    frame().list_tab()->activate_page(0);
    QCOMPARE(frame().pane_text(2), QStringLiteral("經名-著者表：共0行"));
  }

  // Each damaged or missing data file is named, with what is wrong, in a
  // dialog that does not hold the window up, and in pane 0; what can be
  // shown still is.
  void startUp_damagedData_namesTheFileAndWhatIsWrong_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("catalogue_open");
    // A catalogue that is no regular file is not found at all: start-up
    // then says where it looked (startUp_withoutACatalogue).
    QTest::newRow("catalogue version 10004") << "version Veltar.sdc" << "Veltar.sdc" << "版本 10004" << false;
    QTest::newRow("catalogue cut short") << "cut Veltar.sdc" << "Veltar.sdc" << "文件已损坏" << false;
    QTest::newRow("catalogue empty") << "empty Veltar.sdc" << "Veltar.sdc" << "文件为空" << false;
    QTest::newRow("author catalogue cut short") << "cut VeltarAuthor.sdd" << "VeltarAuthor.sdd" << "文件已损坏" << true;
    QTest::newRow("author catalogue missing") << "remove VeltarAuthor.sdd" << "VeltarAuthor.sdd" << "文件不存在"
                                              << true;
    QTest::newRow("word file missing") << "remove index/VeltarTitle.wdx" << "VeltarTitle.wdx" << "文件不存在" << true;
    QTest::newRow("word file cut short") << "cut index/Veltar.wdx" << "Veltar.wdx" << "索引已损坏" << true;
    QTest::newRow("posting file missing") << "remove index/VeltarAuthorAuthor.ndx" << "VeltarAuthorAuthor.ndx"
                                          << "文件不存在" << true;
    QTest::newRow("posting file is a FIFO") << "fifo index/Veltar.ndx" << "Veltar.ndx" << "不是普通檔案" << true;
  }

  void startUp_damagedData_namesTheFileAndWhatIsWrong() {
    QFETCH(QString, damage);
    QFETCH(QString, file);
    QFETCH(QString, what);
    QFETCH(bool, catalogue_open);
    const std::string data = folder_.path().toStdString() + "/data";
    write_demo_data_with_indexes(data);
    const QStringList words = damage.split(QLatin1Char(' '));
    const std::string path = data + "/" + words[1].toStdString();
    if (words[0] == QStringLiteral("cut")) {
      std::vector<uint8_t> bytes = file_bytes(path);
      bytes.resize(bytes.size() - 9);
      write_file(path, bytes);
    } else if (words[0] == QStringLiteral("version")) {
      std::vector<uint8_t> bytes = file_bytes(path);
      bytes[0] = 0x14;  // 10003 -> 10004
      write_file(path, bytes);
    } else if (words[0] == QStringLiteral("empty")) {
      write_file(path, {});
    } else {
      fs::remove(path);
      if (words[0] == QStringLiteral("fifo")) QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
      if (words[0] == QStringLiteral("folder")) fs::create_directory(path);
    }
    start();
    QCOMPARE(frame().current_catalogue() != nullptr, catalogue_open);
    QMessageBox* box = problems_box();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY2(box->text().contains(QString::fromStdString(path) + QLatin1Char('\n') + what), qPrintable(box->text()));
    QVERIFY2(frame().pane_text(0).startsWith(QStringLiteral("数据文件有误：") + file + QStringLiteral("：") + what),
             qPrintable(frame().pane_text(0)));
    if (catalogue_open) QVERIFY(text().contains(QStringLiteral("長阿含經序")));
    // The window is not held up: keys still reach it, and the box closes with OK.
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(problems_box(), nullptr);
    QVERIFY(frame().pane_text(0).startsWith(QStringLiteral("数据文件有误：")));
  }

  // A FIFO where the glyph font belongs is skipped at once, as a missing
  // font is, rather than waited on.
  void startUp_glyphFontIsAFifo_isSkipped() {
    write_demo_data_with_indexes(folder_.path().toStdString() + "/data");
    fs::create_directories(folder_.path().toStdString() + "/font");
    QCOMPARE(::mkfifo((folder_.path().toStdString() + "/font/VTBZ.ttf").c_str(), 0600), 0);
    start();
    QCOMPARE(frame().fonts().glyph_font_id(), -1);
    QVERIFY(text().contains(QStringLiteral("長阿含經序")));
  }

  void fonts_fromTheFontDatabaseAndTheStyleSet() {
    write_stepping_corpus(folder_.path().toStdString() + "/data", false);
    start();
    QtFontReferenceWindow window(&frame());
    const std::vector<TEnumeratedFace> simplified = window.enumerate_faces(kCharsetGb2312);
    QVERIFY(!simplified.empty());  // the setup installs a CJK font
    QVERIFY(window.enumerate_faces(kDefaultCharset).empty());
    // The desktop's preferred serif face of the language comes first.
    for (const std::u16string& preferred : preferred_serif_faces(kCharsetGb2312)) {
      bool installed = false;
      for (const TEnumeratedFace& f : simplified) installed = installed || f.face == preferred;
      if (!installed) continue;
      QCOMPARE(qs(simplified.front().face), qs(preferred));
      break;
    }

    // Without a Chinese code page the face comes from the enumeration.
    TFontAndColor font;
    font.SetReferenceWindow(&window);
    font.ChooseDefaultFace(437);
    bool listed = false;
    for (const TEnumeratedFace& f : simplified) listed = listed || f.face == font.face;
    QVERIFY(listed || font.face == u"宋体" || font.face == u"細明體");
    QCOMPARE(int(font.charset), int(kCharsetGb2312));

    font.size = 15;
    font.style = kStyleBoldItalic;
    font.apply();
    QFont q = device_font(font);
    QCOMPARE(q.family(), qs(font.face));
    QCOMPARE(q.pixelSize(), -font_height_for(15, window.device_context()));
    QCOMPARE(q.weight(), QFont::Bold);
    QVERIFY(q.italic());
    font.style = kStyleItalic;
    font.apply();
    QCOMPARE(device_font(font).weight(), QFont::Normal);
    QVERIFY(device_font(font).italic());

    // The style set was built at start-up from the three reading fonts.
    const TRtfDocument& doc = reading_document();
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17}) QVERIFY2(doc.style_map().count(id), qPrintable(QString::number(id)));
    bool glyph_face = false;
    for (const TRtfFontEntry& f : doc.fonts()) glyph_face = glyph_face || f.face == kGlyphFontFace;
    QVERIFY(glyph_face);
    QCOMPARE(reading_fonts().body.face, reading_fonts().title.face);
    QVERIFY(reading_fonts().body.has_device_font());
  }

  void aboutBox_manualAndHelp() {
    // Without the manual beside the program the link opens the built-in
    // guide: the box never says there is none.
    CDlgAbout missing(folder_.path(), nullptr);
    QVERIFY(!missing.open_manual());
    auto* link = missing.findChild<QLabel*>(QStringLiteral("manualLink"));
    QVERIFY(!link->text().contains(QStringLiteral("未找到")));
    missing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&missing));
    bool guide = false;
    QTimer::singleShot(100, [&] {
      if (auto* help = qobject_cast<CDlgHelp*>(QApplication::activeModalWidget())) {
        guide = true;
        help->accept();
      }
    });
    const QPoint on_link(link->fontMetrics().horizontalAdvance(QStringLiteral("閱讀")), link->height() / 2);
    QTest::mouseClick(link, Qt::LeftButton, {}, on_link);
    QTRY_VERIFY(guide);
    missing.hide();
    std::ofstream(user_manual_path(folder_.path()).toStdString()) << "<html></html>";
    CDlgAbout present(folder_.path(), nullptr);
    QVERIFY(present.findChild<QLabel*>(QStringLiteral("manualLink"))->text().contains(QStringLiteral("href")));
    // The program's one version, as --version prints it.
    QCOMPARE(present.findChild<QLabel*>(QStringLiteral("program_version"))->text(),
             QStringLiteral("Corvel %1 版").arg(QStringLiteral(CORVEL_VERSION)));
    QVERIFY(present.findChild<QPushButton*>(QStringLiteral("button1001")) != nullptr);
    QVERIFY(help_text().startsWith(QStringLiteral("Veltar續Veltar全文檢索系統使用說明")));
    QVERIFY(help_text().contains(QStringLiteral("版本：Corvel %1").arg(QStringLiteral(CORVEL_VERSION))));
    const QString credits = present.findChild<QLabel*>(QStringLiteral("corpus_credits"))->text();
    QVERIFY(credits.contains(QStringLiteral("chinese-poetry 2.0.1")) && credits.contains(QStringLiteral("MIT")));
    CDlgHelp help(nullptr);
    QCOMPARE(help.findChild<QPushButton*>(QStringLiteral("help_ok"))->text(), QStringLiteral("确定"));
  }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
