// The settings file and the font dialog in the real main window: fonts
// changed through the dialog as a user changes them, the layout and the
// grid widths kept across a restart, and what a damaged or foreign file
// does at start-up.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>

#include "../browse/browse_fixture.h"
#include "../browse/type_term.h"
#include "render/fshow.h"
#include "shell/command_table.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/fshow_pane.h"
#include "shell/frame/frame_settings.h"
#include "shell/frame/frame_fonts.h"
#include "shell/frame/main_frame.h"
#include "shell/frame/single_window.h"
#include "shell/display_menu.h"
#include "shell/tree/chapter_tree_ctrl.h"
#include "shell/reading_fonts.h"
#include "shell/settings/dlg_font.h"
#include "shell/settings/installed_fonts.h"
#include "shell/settings/settings_archive.h"
#include "shell/settings/simple_combo_box.h"
#include "text/codepage.h"
#include "text/file_bytes.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

// Runs body on the next modal dialog of type Dialog once it is open.
template <typename Dialog>
void when_open(std::function<void(Dialog*)> body) {
  QTimer::singleShot(0, [body] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    QVERIFY2(dialog, "the dialog did not open");
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    body(dialog);
  });
}

QWidget* focused() { return QApplication::focusWidget(); }

// Chooses an entry of a simple combo box by clicking it.
void click_entry(QWidget* box, const QString& text) {
  auto* list = box->findChild<QListWidget*>();
  QVERIFY(list);
  const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
  QVERIFY2(!items.isEmpty(), qPrintable(text));
  list->scrollToItem(items.front());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

// Selects what the edit holds and types text over it; Chinese comes
// through an input method, which commits it in one event.
void replace_typed(QWidget* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    QInputMethodEvent typing;
    typing.setCommitString(text);
    QCoreApplication::sendEvent(edit, &typing);
  }
}

// The installed face the tests choose: any Chinese face will do, and the
// sample data needs one.
QString chinese_face(QFontDatabase::WritingSystem system) {
  const uint8_t charset = system == QFontDatabase::SimplifiedChinese ? kCharsetGb2312 : kCharsetBig5;
  const uint8_t other = charset == kCharsetGb2312 ? kCharsetBig5 : kCharsetGb2312;
  // A face of that script alone (a fallback face claims both, and then
  // lists either first).
  for (const QString& f : QFontDatabase::families(system)) {
    if (QFontDatabase::families(QFontDatabase::Symbol).contains(f)) continue;
    const std::vector<uint8_t> charsets = charsets_of_face(f);
    if (std::find(charsets.begin(), charsets.end(), charset) != charsets.end() &&
        std::find(charsets.begin(), charsets.end(), other) == charsets.end())
      return f;
  }
  return {};
}

std::u16string long_part() {
  std::u16string s = u"¤L0001a01¤L";
  for (int i = 0; i < 300; ++i) s += u"天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往秋收冬藏。";
  return s;
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  CMainFrame& frame() { return *app_->frame(); }
  FShow& pane() { return static_cast<CFShowPane&>(frame().reading_control()).show(); }
  std::string settings_path() { return folder_.path().toStdString() + "/settings_window_tests.ini"; }

  void start() {
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(app_->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
    QCOMPARE(frame().settings().path(), settings_path());
  }
  void stop() {
    frame().close();
    app_.reset();
    // The reading fonts live for the process; a new run starts from their
    // initial values, as a new process would.
    reading_fonts() = ReadingFonts{};
  }
  void restart() {
    stop();
    start();
  }

  // Opens the settings menu with Alt+S and picks an entry by its key.
  void choose_from_settings_menu(Qt::Key entry) {
    QTest::keyClick(&frame(), Qt::Key_S, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    QVERIFY2(menu, "the settings menu did not open");
    QTest::keyClick(menu, entry);
  }

  SettingsRecords saved() {
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(settings_path(), bytes)) return {};
    SettingsRecords records;
    const SettingsReadResult result = read_settings(bytes, records);
    if (!result.complete) qWarning("settings file: %s", result.problem.c_str());
    return records;
  }

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    fs::remove_all(folder_.path().toStdString());
    fs::create_directories(folder_.path().toStdString() + "/data");
    QVERIFY(browse_test::write_corpus(folder_.path().toStdString() + "/data"));
    reading_fonts() = ReadingFonts{};
  }
  void cleanup() {
    if (app_) stop();
  }

  void bodyFont_changedInTheDialog_isDrawnInThePaneAtTheSamePlace() {
    const QString face = chinese_face(QFontDatabase::TraditionalChinese);
    if (face.isEmpty()) QSKIP("no Traditional Chinese face installed");
    const std::string data = folder_.path().toStdString() + "/data";
    QVERIFY(writers::write_book_text(data + "/甲經.sdt", {10003, {{u"1", long_part()}, {u"2", u"第二"}}, u"甲經"}));
    start();
    QVERIFY(pane().toPlainText().size() > 5000);
    frame().resize(700, 500);
    QApplication::processEvents();
    pane().line_scroll(40);
    const int top = pane().cursorForPosition(QPoint(0, 0)).position();
    QVERIFY(top > 0);

    when_open<CDlgFont>([&](CDlgFont* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("字體"));
      // The face box has the focus; its list is chosen from with the mouse.
      QCOMPARE(focused(), static_cast<SimpleComboBox*>(dialog->control(CDlgFont::kFaceBox))->edit());
      click_entry(dialog->control(CDlgFont::kFaceBox), face);
      QTest::keyClick(focused(), Qt::Key_Tab);  // to the style box
      QTest::keyClick(focused(), Qt::Key_Down);  // 常規 → 斜體
      QTest::keyClick(focused(), Qt::Key_Tab);  // to the size box
      replace_typed(focused(), QStringLiteral("36"));
      QCOMPARE(dialog->values().size, 36);
      QCOMPARE(dialog->values().style, 1);
      QTest::keyClick(focused(), Qt::Key_Return);
    });
    choose_from_settings_menu(Qt::Key_W);  // 正文字體(&W)

    const TRichEditFont& body = reading_fonts().body;
    QCOMPARE(QString::fromStdU16String(body.face), face);
    QCOMPARE(body.size, 36);
    QCOMPARE(body.style, 1);
    // The body text is drawn in that face, size and style.
    QTextCursor at(pane().document());
    at.setPosition(pane().toPlainText().indexOf(QStringLiteral("天")) + 1);
    const QFont drawn = at.charFormat().font();
    QCOMPARE(QFontInfo(drawn).family(), face);
    QCOMPARE(drawn.pointSizeF(), 36.0);
    QVERIFY(drawn.italic());
    // The same character is still at the top.
    QCOMPARE(pane().first_visible_line(), pane().line_from_char(top));

    // The body font is kept: the next start draws in it.
    restart();
    QCOMPARE(QString::fromStdU16String(reading_fonts().body.face), face);
    QCOMPARE(reading_fonts().body.size, 36);
  }

  void catalogueFont_goesToTheTreeTheAuthorBrowserAndTheGrids() {
    const QString face = chinese_face(QFontDatabase::SimplifiedChinese);
    if (face.isEmpty()) QSKIP("no Simplified Chinese face installed");
    start();
    when_open<CDlgFont>([&](CDlgFont* dialog) {
      click_entry(dialog->control(CDlgFont::kFaceBox), face);
      // Choosing from the size list redraws the sample at once.
      const int draws = dialog->sample_draw_count();
      click_entry(dialog->control(CDlgFont::kSizeBox), QStringLiteral("20"));
      QCOMPARE(dialog->sample_draw_count(), draws + 1);
      QCOMPARE(QFontInfo(dialog->sample_font()).family(), face);
      // The text colour through the colour chooser.
      when_open<QColorDialog>([](QColorDialog* chooser) {
        chooser->setCurrentColor(QColor(0x80, 0, 0));
        chooser->accept();
      });
      QTest::mouseClick(static_cast<QPushButton*>(dialog->control(CDlgFont::kTextColourButton)), Qt::LeftButton);
      QCOMPARE(dialog->values().text_colour, 0x000080u);
      QCOMPARE(dialog->control(CDlgFont::kTextColourButton)->isVisible(), true);
      QTest::mouseClick(static_cast<QPushButton*>(dialog->control(CDlgFont::kOkButton)), Qt::LeftButton);
    });
    choose_from_settings_menu(Qt::Key_F);  // 目錄欄字體(&F)

    QCOMPARE(QString::fromStdU16String(frame().fonts().catalogue_font().face), face);
    QCOMPARE(frame().fonts().catalogue_font().size, 20);
    BrowsePanels& browse = frame().browse();
    for (QWidget* w : std::initializer_list<QWidget*>{browse.tree(), browse.title_author_grid(), browse.result_grid()}) {
      QCOMPARE(QFontInfo(w->font()).family(), face);
      QCOMPARE(w->palette().color(QPalette::Text), QColor(0x80, 0, 0));
    }
    for (QWidget* list : browse.author_browser()->findChildren<QTableWidget*>()) {
      QCOMPARE(QFontInfo(list->font()).family(), face);
    }
    restart();
    QCOMPARE(QFontInfo(frame().browse().tree()->font()).family(), face);
    QCOMPARE(frame().fonts().catalogue_font().textColour, 0x000080u);
  }

  void dialog_rulesOfTheSizeCharsetAndColourControls() {
    const QString traditional = chinese_face(QFontDatabase::TraditionalChinese);
    const QString simplified = chinese_face(QFontDatabase::SimplifiedChinese);
    FontDialogValues values{12, 1, simplified.toStdU16String(), 0, 0x000000, 0xFFFFFF};
    CDlgFont dialog(values, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* size = static_cast<SimpleComboBox*>(dialog.control(CDlgFont::kSizeBox));
    auto* charsets = static_cast<QComboBox*>(dialog.control(CDlgFont::kCharsetBox));
    QCOMPARE(size->text(), QStringLiteral("12"));
    QCOMPARE(static_cast<QPlainTextEdit*>(dialog.control(CDlgFont::kSample))->toPlainText().section('\n', 0, 0),
             QStringLiteral("字體舉例 Sample Text"));

    // Typed sizes: 100 and words leave the size; 72 is taken without a redraw.
    const int draws = dialog.sample_draw_count();
    replace_typed(size->edit(), QStringLiteral("100"));
    QCOMPARE(dialog.values().size, 12);
    replace_typed(size->edit(), QStringLiteral("1x"));
    QCOMPARE(dialog.values().size, 12);
    replace_typed(size->edit(), QStringLiteral("72"));
    QCOMPARE(dialog.values().size, 72);
    QCOMPARE(dialog.sample_draw_count(), draws);

    // A Chinese face lists its character set first and takes it.
    if (!simplified.isEmpty()) {
      click_entry(dialog.control(CDlgFont::kFaceBox), simplified);
      QCOMPARE(charsets->itemText(0), QStringLiteral("GB2312"));
      QCOMPARE(dialog.values().charset, uint8_t{134});
    }
    if (!traditional.isEmpty()) {
      click_entry(dialog.control(CDlgFont::kFaceBox), traditional);
      QCOMPARE(charsets->itemText(0), QStringLiteral("Chinese Big5"));
      QCOMPARE(dialog.values().charset, uint8_t{136});
    }
    // Another entry of the character-set box, chosen by keyboard.
    if (charsets->count() > 1) {
      charsets->setFocus();
      QTest::keyClick(charsets, Qt::Key_Down);
      QCOMPARE(dialog.values().charset, static_cast<uint8_t>(charsets->itemData(1).toInt()));
    }

    // Cancelling the colour chooser keeps the colour.
    when_open<QColorDialog>([](QColorDialog* chooser) {
      chooser->setCurrentColor(Qt::red);
      chooser->reject();
    });
    QTest::mouseClick(static_cast<QPushButton*>(dialog.control(CDlgFont::kBackColourButton)), Qt::LeftButton);
    QCOMPARE(dialog.values().back_colour, 0xFFFFFFu);

    // A typed style is recognised; an emptied face box keeps the font's face.
    auto* style = static_cast<SimpleComboBox*>(dialog.control(CDlgFont::kStyleBox));
    replace_typed(style->edit(), QStringLiteral("粗體"));
    QCOMPARE(dialog.values().style, 2);
    auto* face = static_cast<SimpleComboBox*>(dialog.control(CDlgFont::kFaceBox));
    replace_typed(face->edit(), QString());
    QTest::keyClick(face->edit(), Qt::Key_Backspace);
    QCOMPARE(face->text(), QString());
    QCOMPARE(dialog.values().face, values.face);
  }

  void dialog_withoutColours_hidesThemAndDrawsBlackOnWhite() {
    CDlgFont dialog(FontDialogValues{14, 1, u"No Such Face", 3, 0x0000FF, 0x00FF00}, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int id : {CDlgFont::kTextSwatch, CDlgFont::kBackSwatch, CDlgFont::kTextColourButton,
                   CDlgFont::kBackColourButton, CDlgFont::kTextColourLabel, CDlgFont::kBackColourLabel}) {
      QVERIFY(!dialog.control(id)->isVisible());
    }
    auto* sample = static_cast<QPlainTextEdit*>(dialog.control(CDlgFont::kSample));
    QCOMPARE(sample->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(sample->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(dialog.sample_font().bold() && dialog.sample_font().italic());
    // A face that is not installed stays as it is until another is chosen.
    QCOMPARE(dialog.values().face, u"No Such Face");
    // The sample holds at most 256 characters.
    sample->setFocus();
    QTest::keyClicks(sample, QString(300, QChar('x')));
    QVERIFY(sample->toPlainText().size() <= CDlgFont::kSampleLimit);
    // Cancel hands nothing back.
    FontDialogValues untouched{14, 1, u"No Such Face", 3, 0x0000FF, 0x00FF00};
    when_open<CDlgFont>([](CDlgFont* d) {
      replace_typed(focused(), QStringLiteral("Other"));
      QTest::keyClick(focused(), Qt::Key_Escape);
      (void)d;
    });
    QVERIFY(!CDlgFont::edit_values(untouched, true));
    QCOMPARE(untouched.face, u"No Such Face");
  }

  void layout_barsAndWindowSurviveARestart() {
    start();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const QRect placed(room.x() + 20, room.y() + 30, room.width() - 80, room.height() - 70);
    frame().setGeometry(placed);
    QApplication::processEvents();
    // The catalogue bar made wider by dragging its edge.
    CCoolBar* catalogue = frame().catalogue_bar();
    const int before = catalogue->width();
    const QPoint edge = catalogue->geometry().topRight() + QPoint(3, catalogue->height() / 2);
    QTest::mousePress(&frame(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(&frame(), edge + QPoint(60, 0));
    QTest::qWait(20);  // the window moves a separator on its next turn
    QTest::mouseRelease(&frame(), Qt::LeftButton, {}, edge + QPoint(60, 0));
    QApplication::processEvents();
    const int dragged = catalogue->width();
    QVERIFY2(dragged > before + 20, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(dragged)));
    // The list bar docked along the bottom, and the tool bar hidden.
    frame().addDockWidget(Qt::BottomDockWidgetArea, frame().list_bar());
    frame().resizeDocks({frame().list_bar()}, {150}, Qt::Vertical);
    frame().on_command(cmd::kToolBar);
    QApplication::processEvents();
    const int list_height = frame().list_bar()->height();
    QVERIFY(frame().tool_bar()->isHidden());

    restart();
    QCOMPARE(frame().geometry(), placed);
    QCOMPARE(frame().dockWidgetArea(frame().catalogue_bar()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame().catalogue_bar()->width(), dragged);
    QCOMPARE(frame().dockWidgetArea(frame().list_bar()), Qt::BottomDockWidgetArea);
    QCOMPARE(frame().list_bar()->height(), list_height);
    QVERIFY(frame().tool_bar()->isHidden());
    QVERIFY(!frame().action(cmd::kToolBar)->isChecked());

    // Maximised: the next start is maximised too; the file holds no rectangle.
    frame().showMaximized();
    QApplication::processEvents();
    restart();
    QVERIFY(frame().isMaximized());
    QVERIFY(frame().settings().zoomed());
    QVERIFY(!saved().window_rectangle.has_value());
    QCOMPARE(frame().catalogue_bar()->width(), dragged);
  }

  void minimisedFile_keepsTheDefaultPlacement() {
    // A file saved while minimised: no rectangle, and the window starts
    // where a first start puts it.
    start();
    const QRect first_start = frame().geometry();
    stop();
    SettingsRecords records;
    records.minimised = 1;
    QVERIFY(save_settings_file(settings_path(), records));
    start();
    QCOMPARE(frame().geometry(), first_start);
    QVERIFY(!frame().isMaximized());
  }

  // The window's first placement comes from the screen's room; a stored
  // one that the screens of today do not hold (a monitor unplugged, a
  // smaller screen) is brought back onto them, whole.
  void placement_fitsTheScreenThereIs() {
    start();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(room.contains(frame().frameGeometry()));
    QVERIFY2(frame().width() >= room.width() * 8 / 10 && frame().height() >= room.height() * 8 / 10,
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(frame().width()).arg(frame().height()).arg(room.width()).arg(room.height())));
    stop();
    struct Case {
      const char* name;
      QRect stored;
    };
    const Case cases[] = {
        {"right of the screen", QRect(room.right() + 400, 100, 900, 600)},
        {"over the bottom edge", QRect(100, room.bottom() - 200, 900, 600)},
        {"larger than the screen", QRect(-50, -50, room.width() + 400, room.height() + 300)},
    };
    for (const Case& c : cases) {
      SettingsRecords records;
      records.window_rectangle = WindowRectangle{c.stored.bottom() + 1, c.stored.top(), c.stored.left(), c.stored.right() + 1};
      QVERIFY(save_settings_file(settings_path(), records));
      start();
      QVERIFY2(room.contains(frame().geometry()), c.name);
      QVERIFY2(frame().geometry().size() == c.stored.size().boundedTo(room.size()), c.name);
      stop();
    }
  }

  void gridWidths_eachSearchKindGetsItsOwnBack() {
    start();
    struct Kind {
      int combo;
      QString term;
      int column;  // a column that is not the last (the last takes what remains)
      int width;
    };
    const Kind kinds[] = {{0, QStringLiteral("明月"), 1, 150}, {1, QStringLiteral("明月"), 0, 70},
                          {2, QStringLiteral("玄奘"), 1, 110}};
    TViewGridList* grid = frame().browse().result_grid();
    for (const Kind& k : kinds) {
      browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), k.term, k.combo);
      QVERIFY2(grid->row_count() > 0, qPrintable(k.term));
      QApplication::processEvents();
      // The column's right edge in the header dragged to the width wanted.
      QHeaderView* header = grid->horizontalHeader();
      const int right = header->sectionViewportPosition(k.column) + header->sectionSize(k.column) - 1;
      const QPoint from(right, header->height() / 2);
      const QPoint to(header->sectionViewportPosition(k.column) + k.width - 1, header->height() / 2);
      QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
      QTest::mouseMove(header->viewport(), to);
      QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
      QCOMPARE(grid->columnWidth(k.column), k.width);
    }
    // The title-author grid's first column too.
    TViewGridList* titles = frame().browse().title_author_grid();
    frame().list_tab()->activate_page(0);
    QApplication::processEvents();
    titles->setColumnWidth(0, 66);

    restart();
    frame().list_tab()->activate_page(0);
    QApplication::processEvents();
    QCOMPARE(frame().browse().title_author_grid()->columnWidth(0), 66);
    grid = frame().browse().result_grid();
    for (int round = 0; round < 2; ++round) {  // and in another order
      for (int i = 0; i < 3; ++i) {
        const Kind& k = kinds[round == 0 ? i : 2 - i];
        browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), k.term, k.combo);
        QApplication::processEvents();
        QCOMPARE(grid->columnWidth(k.column), k.width);
      }
    }
  }

  void savedFile_readsFieldByFieldAsTheWindowStands() {
    start();
    frame().setGeometry(QRect(40, 50, 640, 480));
    QApplication::processEvents();
    reading_fonts().note.size = 9;
    frame().reader_configuration().default_paths[0] = "/usr/bin/evince";
    const QRect g = frame().geometry();
    const CCoolBar::StateSizes catalogue = frame().catalogue_bar()->sizes();
    stop();
    const SettingsRecords r = saved();
    QCOMPARE(r.version, 10003u);
    QCOMPARE(r.catalogue_bar.vertical_width, catalogue.vertical.width());
    QCOMPARE(r.catalogue_bar.vertical_height, catalogue.vertical.height());
    QCOMPARE(r.catalogue_bar.horizontal_height, catalogue.horizontal.height());
    QCOMPARE(r.catalogue_bar.floating_width, catalogue.floating.width());
    QVERIFY(!r.docking_layout.empty());
    QCOMPARE(r.minimised, 0);
    QCOMPARE(r.maximised, 0);
    QVERIFY(r.window_rectangle.has_value());
    QCOMPARE(r.window_rectangle->left, g.x());
    QCOMPARE(r.window_rectangle->top, g.y());
    QCOMPARE(r.window_rectangle->right, g.x() + g.width());
    QCOMPARE(r.window_rectangle->bottom, g.y() + g.height());
    QCOMPARE(r.note_font.size, 9);
    QCOMPARE(r.reader.default_paths[0], std::string("/usr/bin/evince"));
    QVERIFY(!r.note_default);
    QVERIFY(r.reserved_option_one && r.reserved_option_two);
    // No searches were made: three empty result lists.
    for (const auto& widths : r.result_widths) QVERIFY(widths.empty());
    QCOMPARE(r.title_author_widths.size(), size_t{4});
  }

  // Through the View menu by its mnemonics, as typed: 視圖(&V), then the
  // submenu and the entry.
  void choose_from_view_menu(Qt::Key submenu, Qt::Key entry) {
    QTest::keyClick(&frame(), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), submenu);
    QTRY_VERIFY(QApplication::activePopupWidget() && QApplication::activePopupWidget()->objectName().endsWith("_menu"));
    QTest::keyClick(QApplication::activePopupWidget(), entry);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  }

  void displayChoicesAndSearchHistory_surviveARestart() {
    start();
    for (const QString& term : {QStringLiteral("明月"), QStringLiteral("春風")})
      browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), term, 0);
    choose_from_view_menu(Qt::Key_J, Qt::Key_T);  // 顯示簡體 → 繁體
    choose_from_view_menu(Qt::Key_Y, Qt::Key_O);  // 異文顯示 → 底本用字
    QCOMPARE(frame().display().script_choice(), ScriptChoice::kTraditional);

    restart();
    QCOMPARE(frame().display().script_choice(), ScriptChoice::kTraditional);
    QVERIFY(frame().display().script_action(ScriptChoice::kTraditional)->isChecked());
    QCOMPARE(frame().display().variant_choice(), VariantChoice::kBaseOnly);
    QVERIFY(frame().display().variant_action(VariantChoice::kBaseOnly)->isChecked());
    // The term list drops down with the earlier terms, newest first.
    QStringList terms;
    for (int i = 0; i < frame().search_term()->count(); ++i) terms << frame().search_term()->itemText(i);
    QCOMPARE(terms, QStringList({QStringLiteral("春風"), QStringLiteral("明月")}));
    // The tree is drawn in the script chosen: the stored 丙经 as 丙經.
    TChapterTreeCtrl* tree = frame().browse().tree();
    tree->expand(tree->find_item(kPartKind, 1));
    auto captions = [&] {
      QStringList out;
      const QModelIndex part = tree->find_item(kPartKind, 1);
      for (int r = 0; r < tree->model()->rowCount(part); ++r) out << tree->model()->index(r, 0, part).data().toString();
      return out;
    };
    QCOMPARE(captions(), QStringList({"乙經", "丙經(缺)"}));
    choose_from_view_menu(Qt::Key_J, Qt::Key_S);
    QCOMPARE(captions(), QStringList({"乙經", "丙经(缺)"}));
  }

  // A second start with the same settings file brings the running window
  // to the front and opens none of its own, so that neither overwrites the
  // other's settings when it closes. A socket left by a killed window does
  // not stop the next start.
  void secondStart_bringsTheRunningWindowToTheFront() {
    const QString stale = QDir::temp().filePath(SingleWindow::server_name(settings_path()));
    QFile left(stale);
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    start();
    frame().showMinimized();
    QTRY_VERIFY(frame().isMinimized());
    CCorvelApp second(folder_.path());
    QVERIFY(!second.InitInstance());
    QVERIFY(second.raised_running());
    QVERIFY(!second.frame());
    QTRY_VERIFY(!frame().isMinimized());
    QVERIFY(frame().isVisible());
    // The first window's settings are the ones written.
    frame().setGeometry(QRect(60, 70, 700, 500));
    QApplication::processEvents();
    const QRect placed = frame().geometry();
    stop();
    QCOMPARE(saved().window_rectangle->left, placed.x());
    // With the first window gone, a start opens its own.
    CCorvelApp third(folder_.path());
    QVERIFY(third.InitInstance());
    QVERIFY(!third.raised_running());
    QVERIFY(third.frame());
    third.frame()->close();
  }

  void damagedLayout_isRefusedAndTheBarsStayDocked() {
    // A real layout, then that layout cut and with bytes changed: the
    // window takes what it can use and never falls over.
    start();
    stop();
    const SettingsRecords good = saved();
    QVERIFY(good.docking_layout.size() > 16);
    start();
    const size_t n = good.docking_layout.size();
    for (size_t at = 0; at < n; ++at) {
      for (int change = 0; change < 3; ++change) {
        SettingsRecords bad = good;
        if (change == 0) bad.docking_layout[at] ^= 0xFF;
        if (change == 1) bad.docking_layout[at] = 0x7F;
        if (change == 2) bad.docking_layout.resize(at);
        QVERIFY(save_settings_file(settings_path(), bad));
        frame().settings().load();
        frame().settings().apply_restored_bar_sizes();
        QApplication::processEvents();
      }
    }
    // Whatever the last attempts did, a good layout still restores.
    QVERIFY(save_settings_file(settings_path(), good));
    frame().settings().load();
    QCOMPARE(frame().dockWidgetArea(frame().catalogue_bar()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame().dockWidgetArea(frame().list_bar()), Qt::RightDockWidgetArea);
  }

  void damagedFile_keepsWhatReadAndIsRewrittenWhole() {
    // A face no longer installed, and a file cut in the reader record.
    SettingsRecords records;
    records.body_font.face = u"No Such Face Installed";
    records.body_font.size = 20;
    records.title_font.size = 22;
    records.note_default = true;
    std::vector<uint8_t> bytes = write_settings(records);
    bytes.resize(bytes.size() - 40);
    QVERIFY(write_file_atomically(settings_path(), bytes));
    start();
    QCOMPARE(reading_fonts().title.size, 22);
    QCOMPARE(reading_fonts().body.size, 20);
    // The face falls back to an installed one, without a message box.
    QVERIFY(is_face_installed(reading_fonts().body.face) || !installed_default_face(QtFontReferenceWindow()));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The records after the cut keep their defaults, and the status bar says so.
    QVERIFY(!static_cast<CFShowPane&>(frame().reading_control()).formatter().settings.notes_open_by_default);
    QVERIFY(frame().statusBar()->currentMessage().contains(QStringLiteral("設置文件")));
    stop();
    std::vector<uint8_t> rewritten;
    QVERIFY(read_file_bytes(settings_path(), rewritten));
    SettingsRecords read;
    QVERIFY(read_settings(rewritten, read).complete);
    QCOMPARE(read.title_font.size, 22);
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
