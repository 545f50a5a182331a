// The scanned editions in the real main frame, offscreen: the editions menus
// of the tree and the grids, the volume list, the two settings commands and
// the embedded pane, on a small corpus and scan folders written here.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "corpus/base/catalogue_paths.h"
#include "scan_fixtures.h"
#include "scans/edition_settings.h"
#include "scans/reader_command.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/reading_view.h"
#include "shell/scans/dlg_folders.h"
#include "shell/scans/dlg_setup.h"
#include "shell/scans/reader_launch.h"
#include "shell/settings/settings_archive.h"
#include "shell/settings/settings_location.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"
#include "../window/start_window.h"
#include "popups.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

using popups::right_click;
using popups::when_shown;

constexpr int kPages = 12;

// Picks entry `index` of the menu that pops up.
void pick_menu_entry(int index) {
  when_shown([index](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    QVERIFY(menu);
    for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
}

// The Menu key as the X11 platform delivers it: a key press to the focused
// widget, then a keyboard context-menu event at the mouse pointer, wherever
// that is.
void menu_key() {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus);
  QTest::keyClick(focus, Qt::Key_Menu);
  QContextMenuEvent event(QContextMenuEvent::Keyboard, focus->mapFromGlobal(QCursor::pos()), QCursor::pos());
  QApplication::sendEvent(focus, &event);
}

std::u16string u(const QString& s) { return s.toStdU16String(); }

// Types text into the focused widget one character at a time, as a keyboard
// (or an input method, for the characters a keyboard has no key for) does.
void type_text(const QString& text) {
  for (QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (c.unicode() < 0x80) {
      QTest::keyClick(focus, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Lines: 0 and 1 in book A, 2 in book B, 3 a heading over 4 in book C.
// The scan-reference column holds "edition 0,edition 1,edition 2".
void write_corpus(const fs::path& data) {
  fs::create_directories(data);
  writers::CatalogueRecord c;
  c.kind = 1;
  c.title = c.name = u"測試藏";
  c.columns = {u"經名", u"著者", u"卷", u"冊頁"};
  c.title_column = 0;
  c.number_column = 2;
  c.scan_column = 3;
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
  c.books = {book({{0, 0}, {0, 1}}, u"A"), book({{0, 2}}, u"B"), book({{0, 3}}, u"C")};
  c.books[2].heading_count = 1;
  c.books[2].entries = {writers::EntryRecord{u"", u"", false, false, 0, u"C1.pdf"},
                        writers::EntryRecord{u"1下", u"", false, false, 4, u"vol/C2.pdf"}};
  c.lines = {line({}, {u"C001甲", u"", u"1", u"1/5,AB3,2/7"}), line({}, {u"C002乙", u"", u"2", u"2/3,CD2,1/10"}),
             line({}, {u"C003丙", u"", u"1", u"3/4,,2/2"}),    line({{0, 4}}, {u"目錄", u"", u"", u""}),
             line({}, {u"C004丁", u"", u"1", u"1/9,AB10,1/1"})};
  for (int i : {0, 1}) c.lines[static_cast<size_t>(i)].book_index = 0;
  c.lines[2].book_index = 1;
  c.lines[3].book_index = 2;
  c.lines[4].book_index = 2;
  c.lines[3].heading = true;
  QVERIFY(writers::write_catalogue((data / "Veltar.sdc").string(), c));
  QVERIFY(writers::write_book_text((data / "A.sdt").string(), {10003, {{u"1", u"甲一"}, {u"2", u"乙二"}}, u"A"}));
  QVERIFY(writers::write_book_text((data / "B.sdt").string(), {10003, {{u"1", u"丙三"}}, u"B"}));
  QVERIFY(writers::write_book_text((data / "C.sdt").string(), {10003, {{u"1", u"丁四"}}, u"C"}));
  // The author directory: its column 2 names the corpus line.
  writers::CatalogueRecord a;
  a.title = a.name = u"著者";
  a.columns = {u"經名", u"著者", u"行"};
  a.title_column = 0;
  a.parts.resize(1);
  a.parts[0].name = u"著者";
  a.parts[0].children = {{0, 0}, {0, 1}};
  a.lines = {line({}, {u"乙", u"某甲", u"1"}), line({}, {u"丁", u"某乙", u"4"})};
  QVERIFY(writers::write_catalogue((data / "VeltarAuthor.sdd").string(), a));
  std::ofstream(data / "BrindleVeltar目錄.txt") << "0001AB\n0002CD\n";
}

}  // namespace

class ScansFrameTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  QString pdf_, djvu_;
  std::unique_ptr<CCorvelApp> app_;
  fs::path root() const { return fs::path(folder_.path().toStdString()); }
  fs::path data() const { return root() / "data"; }
  QString scans(const char* edition) const { return QString::fromStdString((root() / "scans" / edition).string()); }
  CMainFrame& frame() { return *app_->frame(); }
  CFileView& pane() { return *frame().reader_view(); }

  // The three edition folders: PDF volumes, coded DjVu volumes, DjVu volumes.
  void write_scans() {
    for (const char* e : {"中華", "Brindle", "Ashgrove"}) fs::create_directories(root() / "scans" / e);
    for (const char* name : {"中華/卷1.pdf", "中華/卷2.pdf", "中華/卷10.pdf"}) {
      fs::copy_file(pdf_.toStdString(), root() / "scans" / name);
    }
    for (const char* name : {"Brindle/b1.djvu", "Brindle/b2.djvu", "Ashgrove/冊1.djvu", "Ashgrove/冊2.djvu"}) {
      fs::copy_file(djvu_.toStdString(), root() / "scans" / name);
    }
  }
  // Edition 0: three volumes, the third missing; start pages 3, 2, 1.
  void write_settings(bool with_folders, const QString& first_folder = {}) {
    EditionSettings s;
    s.editions = default_editions();
    s.editions[0].volume_count = 3;
    s.editions[0].missing = {false, false, true};
    s.editions[0].start_pages = {3, 2, 1};
    s.editions[1].volume_count = 2;
    s.editions[1].missing = {false, false};
    s.editions[1].start_pages = {1, 1};
    s.editions[2].volume_count = 2;
    s.editions[2].missing = {false, false};
    s.editions[2].start_pages = {2, 1};
    if (with_folders) {
      s.editions[0].folder = u(first_folder.isEmpty() ? scans("中華") : first_folder);
      s.editions[1].folder = u(scans("Brindle"));
      s.editions[2].folder = u(scans("Ashgrove"));
    }
    fs::create_directories(data() / "base");
    QVERIFY(write_edition_settings(edition_settings_file((data() / "Veltar.sdc").string()), s));
  }
  // The embedded pane is the first start's reader of PDF and DjVu files.
  void start() {
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(start_window(*app_));
  }
  // Right-clicks the tree item of a corpus line and picks edition entry.
  void open_from_tree(int line, int entry) {
    TChapterTreeCtrl* tree = frame().browse().tree();
    QModelIndex item = tree->find_item(0, line);
    if (!item.isValid()) {
      frame().browse().tree()->select_element(1, frame().current_catalogue()->line(line)->book_index());
      item = tree->find_item(0, line);
    }
    QVERIFY2(item.isValid(), "the line's tree item");
    tree->scrollTo(item);
    pick_menu_entry(entry);
    right_click(tree->viewport(), tree->visualRect(item).center());
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    QTemporaryDir* fixtures = new QTemporaryDir;
    pdf_ = fixtures->filePath(QStringLiteral("numbered.pdf"));
    djvu_ = fixtures->filePath(QStringLiteral("numbered.djvu"));
    QVERIFY(fixtures::write_numbered_pdf(pdf_, kPages));
    QString error;
    QVERIFY2(fixtures::write_numbered_djvu(djvu_, kPages, &error), qPrintable(error));
    connect(this, &QObject::destroyed, [fixtures] { delete fixtures; });
  }
  void init() {
    fs::remove_all(root());
    fs::create_directories(root());
    write_corpus(data());
    write_scans();
  }
  void cleanup() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  void treeMenuOpensTheEmbeddedPage_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("entry");  // the menu lists the three editions
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    // Printed page + start page - 1; edition 1 by its volume codes.
    QTest::newRow("edition 0 volume 1") << 0 << 0 << "中華/卷1.pdf" << 7;
    QTest::newRow("edition 0 volume 2") << 1 << 0 << "中華/卷2.pdf" << 4;
    QTest::newRow("edition 1 code AB") << 0 << 1 << "Brindle/b1.djvu" << 3;
    QTest::newRow("edition 1 code CD") << 1 << 1 << "Brindle/b2.djvu" << 2;
    QTest::newRow("edition 2 volume 2") << 0 << 2 << "Ashgrove/冊2.djvu" << 7;
    QTest::newRow("edition 2 volume 1") << 1 << 2 << "Ashgrove/冊1.djvu" << 11;
    QTest::newRow("heading takes its child's") << 3 << 0 << "中華/卷1.pdf" << 11;
  }
  void treeMenuOpensTheEmbeddedPage() {
    QFETCH(int, line);
    QFETCH(int, entry);
    QFETCH(QString, file);
    QFETCH(int, page);
    write_settings(true);
    start();
    QCOMPARE(frame().window_switch(), 0);
    open_from_tree(line, entry);
    QTRY_COMPARE(pane().file_path(), QString::fromStdString((root() / "scans").string()) + "/" + file);
    QCOMPARE(pane().current_page(), page);
    QCOMPARE(fixtures::read_page_mark(pane().page_image()), page);
    // The pane comes into view and takes the keys (once the window is
    // active again after the menu, which the offscreen platform leaves to
    // the program).
    QCOMPARE(frame().window_switch(), 1);
    // Beside the text, which stays in view.
    QCOMPARE(frame().splitter()->orientation(), Qt::Horizontal);
    QVERIFY(frame().splitter()->sizes().at(0) > 100);
    QVERIFY(frame().splitter()->sizes().at(1) > 50);
    QVERIFY(frame().reading_control().widget()->isVisible());
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    QCOMPARE(QApplication::focusWidget(), pane().canvas());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(pane().current_page(), page - 1);
  }

  // The scan opened beside the text turns with it: each text shown brings
  // its own page of the same edition, or says it has none; the bar gives
  // the printed page beside the file's.
  void scanFollowsTheTextShown() {
    write_settings(true);
    start();
    open_from_tree(0, 0);
    const QString first = scans("中華") + "/卷1.pdf";
    QTRY_COMPARE(pane().file_path(), first);
    QCOMPARE(pane().current_page(), 7);
    QCOMPARE(pane().printed_text(), QStringLiteral("（印本第5頁）"));
    // The keys step through the texts from the tree, as a reader does.
    TChapterTreeCtrl* tree = frame().browse().tree();
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    tree->setFocus();
    struct Step {
      int line;
      QString file;  // empty: no page
      int page, printed;
    };
    const Step steps[] = {{1, scans("中華") + "/卷2.pdf", 4, 3},
                          {2, QString(), 0, 0},
                          {4, first, 11, 9}};
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
      QTRY_COMPARE(frame().navigation().target_line(), step.line);
      QVERIFY(frame().reading_control().widget()->isVisible());
      QVERIFY(pane().isVisible());
      if (step.file.isEmpty()) {
        QVERIFY(!pane().is_open());
        QCOMPARE(pane().message(), QStringLiteral("此文無掃描頁"));
        continue;
      }
      QCOMPARE(pane().file_path(), step.file);
      QCOMPARE(pane().current_page(), step.page);
      QCOMPARE(fixtures::read_page_mark(pane().page_image()), step.page);
      QCOMPARE(pane().printed_text(), QStringLiteral("（印本第%1頁）").arg(step.printed));
    }
    // Turning a page in the pane keeps the printed number beside it.
    pane().next_page();
    QCOMPARE(pane().printed_text(), QStringLiteral("（印本第10頁）"));
  }

  // 視圖 > 掃描頁在正文下方: the scan goes under the text, and stays there
  // at the next start.
  void scanUnderTheText_isChosenInTheViewMenuAndKept() {
    write_settings(true);
    start();
    QCOMPARE(frame().splitter()->orientation(), Qt::Horizontal);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    QTest::keyClick(&frame(), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_U);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(frame().splitter()->orientation(), Qt::Vertical);
    open_from_tree(0, 0);
    QTRY_VERIFY(pane().is_open());
    QVERIFY(frame().splitter()->sizes().at(0) > 100 && frame().splitter()->sizes().at(1) > 100);
    frame().close();
    app_.reset();
    start();
    QCOMPARE(frame().splitter()->orientation(), Qt::Vertical);
    QCOMPARE(frame().scan_split(), kScanUnderText);
  }

  void gridMenuMapsAuthorLines() {
    write_settings(true);
    start();
    TViewGridList* grid = frame().browse().title_author_grid();
    frame().list_tab()->activate_page(0);
    QTRY_VERIFY(grid->isVisible());
    QCOMPARE(grid->row_count(), 2);
    // Row 1 of the author directory names corpus line 4: page 9 of volume 1.
    const QModelIndex cell = grid->model()->index(1, 1);
    pick_menu_entry(0);
    right_click(grid->viewport(), grid->visualRect(cell).center());
    QTRY_COMPARE(pane().file_path(), scans("中華") + "/卷1.pdf");
    QCOMPARE(fixtures::read_page_mark(pane().page_image()), 9 + 3 - 1);
  }

  void gridMenuKeyOpensTheCurrentRowsPage() {
    write_settings(true);
    start();
    TViewGridList* grid = frame().browse().title_author_grid();
    frame().list_tab()->activate_page(0);
    QTRY_VERIFY(grid->isVisible());
    QCOMPARE(grid->row_count(), 2);
    // A right click on row 0 first, then the keyboard moves to row 1
    // (corpus line 4, page 9 of volume 1): the menu is for row 1.
    pick_menu_entry(0);
    right_click(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
    QTRY_VERIFY(!pane().file_path().isEmpty());
    QVERIFY(pane().file_path() != scans("中華") + "/卷1.pdf" ||
            fixtures::read_page_mark(pane().page_image()) != 9 + 3 - 1);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), 1);
    pick_menu_entry(0);
    menu_key();
    QTRY_COMPARE(fixtures::read_page_mark(pane().page_image()), 9 + 3 - 1);
    QCOMPARE(pane().file_path(), scans("中華") + "/卷1.pdf");
  }

  void missingVolumeOpensNothing() {
    write_settings(true);
    start();
    open_from_tree(2, 0);  // volume 3 of edition 0 is flagged missing
    QTRY_VERIFY(!frame().statusBar()->currentMessage().isEmpty());
    QVERIFY(!pane().is_open());
    QCOMPARE(frame().window_switch(), 0);
    // In edition 2 the same text opens.
    open_from_tree(2, 2);
    QTRY_COMPARE(pane().file_path(), scans("Ashgrove") + "/冊2.djvu");
    QCOMPARE(fixtures::read_page_mark(pane().page_image()), 2);
  }

  void editionsWithoutFoldersOfferNoMenu() {
    write_settings(false);
    start();
    TChapterTreeCtrl* tree = frame().browse().tree();
    const QModelIndex item = tree->find_item(0, 0);
    QVERIFY(item.isValid());
    right_click(tree->viewport(), tree->visualRect(item).center());
    QTest::qWait(50);
    QVERIFY(!QApplication::activePopupWidget());
    // The volume list's first entry goes by the collection mapping, which
    // has no folder: the Part's message.
    QString message;
    when_shown([&message](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      message = box->text();
      box->accept();
    });
    frame().scans().open_volume(frame().current_catalogue()->line(4), 0, frame().author_directory());
    QCOMPARE(message, QStringLiteral("尚未指定文件夾！\n請參照使用説明，設置掃描版書籍所在文件夾！"));
    QVERIFY(!pane().is_open());
  }

  void folderThatCannotBeEnteredIsReportedAtStart() {
    write_settings(true, QString::fromStdString((root() / "no such folder").string()));
    QString message;
    when_shown([&message](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      message = box->text();
      box->accept();
    });
    start();
    QCOMPARE(message, QStringLiteral("叢書文件夾路徑無效！"));
  }

  void volumeListOpensTheEntryFile() {
    write_settings(true);
    start();
    TViewGridList* grid = frame().browse().result_grid();
    // Book C has two entries: "第1册" (the collection mapping) and "1下".
    frame().list_tab()->activate_page(1);
    grid->fill_results(2, {u"標題"}, u"丁", {}, frame().current_catalogue(), {frame().current_catalogue()->line(4)});
    QTRY_VERIFY(grid->isVisible());
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(grid->volume_list());
    auto* list = qobject_cast<QComboBox*>(grid->volume_list());
    QCOMPARE(list->count(), 2);
    QTRY_VERIFY(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    // Entry 1 of the book, under the collection folder (the folder the walk
    // visited last), at its page offset + 1; the file is not there, and the
    // pane says so.
    const QString expected = scans("Ashgrove") + "/vol/C2.pdf";
    QTRY_COMPARE(pane().file_path(), expected);
    QVERIFY(pane().message().contains(expected));
    QVERIFY(pane().message().contains(QStringLiteral("文件不存在")));
  }

  void outsideReaderGetsTheArgumentList() {
    write_settings(true);
    start();
    ReaderConfig& readers = frame().reader_configuration();
    readers.pdf_embedded = false;
    readers.reader_lists[0] = {{"/opt/reader/bin/read pdf", "-NoRegister <file> -n <page>"}};
    readers.selected_indexes[0] = 0;
    QString program;
    QStringList arguments;
    frame().scans().set_reader_starter([&](const QString& p, const QStringList& a) {
      program = p;
      arguments = a;
      return true;
    });
    open_from_tree(0, 0);
    QTRY_COMPARE(program, QStringLiteral("/opt/reader/bin/read pdf"));
    const QString file = scans("中華") + "/卷1.pdf";
    QCOMPARE(arguments, (QStringList{QStringLiteral("-NoRegister"), file, QStringLiteral("-n"), QStringLiteral("7")}));
    QVERIFY(!pane().is_open());
  }

  // A reader the user chose that refuses the file, or cannot be started, is
  // named in a message box with what it said.
  void chosenReaderThatFails_isSaidInTheWindow_data() {
    QTest::addColumn<QString>("reader");  // a script written below, or a path
    QTest::addColumn<QString>("said");
    QTest::newRow("ends at once with an error") << QStringLiteral("refuses") << QStringLiteral("not a document");
    QTest::newRow("cannot start") << QStringLiteral("/nonexistent/reader") << QStringLiteral("無法啟動");
  }
  void chosenReaderThatFails_isSaidInTheWindow() {
    QFETCH(QString, reader);
    QFETCH(QString, said);
    if (!reader.startsWith('/')) {
      const QString script = QString::fromStdString((root() / reader.toStdString()).string());
      QFile file(script);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("#!/bin/sh\necho \"$1: not a document\" >&2\nexit 3\n");
      file.close();
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      reader = script;
    }
    write_settings(true);
    start();
    ReaderConfig& readers = frame().reader_configuration();
    readers.pdf_embedded = false;
    readers.reader_lists[0] = {{reader.toStdString(), "<file>"}};
    readers.selected_indexes[0] = 0;
    // The box is answered when it comes; the edition menu before it is not
    // touched.
    QString message;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        message = box->text();
        box->accept();
      }
    });
    answer.start(20);
    open_from_tree(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(message.contains(said), ReaderLauncher::kWatchMilliseconds + 2000);
    QVERIFY(message.contains(QStringLiteral("閱讀器")));
    QVERIFY(!pane().is_open());
  }

  // A file written before the embedded pane was the default: a family
  // without a reader picked from its list opens in the pane now.
  void olderSettings_withoutAChosenReader_openInThePane() {
    SettingsRecords r;
    r.version = kSettingsVersionWithDisplay;
    r.reader.pdf_embedded = r.reader.djvu_embedded = false;
    r.reader.reader_lists[1] = {{"/usr/bin/djview4", "-page=<page> <file>"}};
    r.reader.selected_indexes[1] = 0;  // chosen: kept
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(save_settings_file(choose_settings_path((root() / executable.toStdString()).string()), r));
    write_settings(true);
    start();
    QVERIFY(frame().reader_configuration().pdf_embedded);
    QVERIFY(!frame().reader_configuration().djvu_embedded);
  }

  void folderCommandStoresAndWalks() {
    write_settings(false);
    start();
    QVERIFY(frame().action(43002)->isEnabled());
    when_shown([this](QWidget* w) {
      auto* dialog = qobject_cast<CDlgFolders*>(w);
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("文件夾設置"));
      dialog->folder_edit()->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), dialog->folder_edit());
      dialog->folder_edit()->selectAll();
      type_text(scans("中華"));
      // Volume 2 (row 1) unchecked and volume 3 checked: 卷2.pdf then goes
      // to volume 3.
      QTableView* list = dialog->volume_list();
      auto click_box = [list](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
      };
      QCOMPARE(dialog->counts_text(), QStringLiteral("總數：3册 實際：2册 缺少：1册"));
      click_box(1);
      QCOMPARE(dialog->counts_text(), QStringLiteral("總數：3册 實際：1册 缺少：2册"));
      click_box(2);
      QCOMPARE(dialog->counts_text(), QStringLiteral("總數：3册 實際：2册 缺少：1册"));
      dialog->accept();
    });
    frame().on_command(43002);
    EditionSettings stored;
    QVERIFY(read_edition_settings(edition_settings_file((data() / "Veltar.sdc").string()), stored));
    QCOMPARE(stored.editions[0].folder, u(scans("中華")));
    QCOMPARE(stored.editions[0].missing, (std::vector<bool>{false, true, false}));
    // The menus now offer edition 0, and line 2 (volume 3) opens 卷2.pdf.
    open_from_tree(2, 0);
    QTRY_COMPARE(pane().file_path(), scans("中華") + "/卷2.pdf");
    QCOMPARE(fixtures::read_page_mark(pane().page_image()), 4);
  }

  void readerCommandCopiesBackOnOk() {
    write_settings(true);
    start();
    frame().reader_configuration().pdf_embedded = false;
    when_shown([](QWidget* w) {
      auto* dialog = qobject_cast<CDlgSetup*>(w);
      QVERIFY(dialog);
      QTest::mouseClick(dialog->embedded_button(ReaderFamily::kPdf), Qt::LeftButton);
      dialog->template_edit(ReaderFamily::kPdf)->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), dialog->template_edit(ReaderFamily::kPdf));
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<file>#page=<page>"));
      dialog->accept();
    });
    frame().on_command(43001);
    QVERIFY(frame().reader_configuration().pdf_embedded);
    QCOMPARE(frame().reader_configuration().embedded_templates[0], std::string("<file>#page=<page>"));
    // Cancel keeps what was there.
    when_shown([](QWidget* w) {
      auto* dialog = qobject_cast<CDlgSetup*>(w);
      QVERIFY(dialog);
      QTest::mouseClick(dialog->external_button(ReaderFamily::kPdf), Qt::LeftButton);
      dialog->reject();
    });
    frame().on_command(43001);
    QVERIFY(frame().reader_configuration().pdf_embedded);
  }
};

QTEST_MAIN(ScansFrameTest)
#include "scans_frame_test.moc"
