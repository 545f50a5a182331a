// The window over data files that cannot be used, or that change while it
// runs, driven as a user drives it: every unusable file is named at
// start-up, a search over files of two builds is refused, a book file of
// another build is not shown as this one's, and a catalogue cut short in
// place while the window runs leaves the window alive and offers to read
// the corpus again. On a copy of the sample subset (./test.sh builds it).
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../browse/keyboard.h"
#include "../browse/type_term.h"
#include "corpus/data_folder/folder_manifest.h"
#include "fixture/demo_data.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/reading_view.h"
#include "shell/search/dlg_author_sel.h"
#include "shell/tree/chapter_tree_ctrl.h"
#include "shell/tree/tree_item_data.h"
#include "start_window.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSample = CORVEL_SAMPLE_DATA;

std::vector<char> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Answers the window's next one-button message box with OK, keeping its
// text: looks for it every 20 ms for ten seconds, whatever runs the event
// loop meanwhile.
void answer_message_box(QString* text) {
  auto* poll = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->objectName() == QStringLiteral("message")) {
      *text = box->text();
      box->accept();
      poll->deleteLater();
    } else if (++*tries > 500) {
      poll->deleteLater();
    }
  });
  poll->start(20);
}

// Where the first book's first child pair lies in a catalogue file of
// version 10003: the header and the parts walked as the format lays them.
size_t first_book_child_at(const std::vector<char>& bytes) {
  size_t at = 0;
  auto u32 = [&] {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
    at += 4;
    return v;
  };
  auto skip_string = [&] {
    while (at + 1 < bytes.size() && (bytes[at] || bytes[at + 1])) at += 2;
    at += 2;
  };
  at = 4 + 8;  // version, trailer offset
  skip_string();  // title
  at += 2 + 7 * 4;  // keep-settings flag, the seven modes
  for (uint32_t columns = u32(); columns > 0 && at < bytes.size(); --columns) skip_string();
  skip_string();  // catalogue name
  at += 6 * 4;    // five column indexes, the body column
  for (uint32_t parts = u32(); parts > 0 && at < bytes.size(); --parts) {
    at += 8 * size_t{u32()};
    skip_string();
  }
  u32();  // books
  u32();  // the first book's child count
  return at;
}

}  // namespace

class DataFilesWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<CCorvelApp> app_;

  fs::path data() const { return fs::path(folder_.path().toStdString()) / "data"; }
  CMainFrame& frame() { return *app_->frame(); }
  QMessageBox* box(const char* name) { return frame().findChild<QMessageBox*>(QString::fromLatin1(name)); }
  void start() {
    app_ = std::make_unique<CCorvelApp>(folder_.path());
    QVERIFY(start_window(*app_));
  }
  // Another folder, built by another run: the demo data.
  fs::path other_folder() {
    const fs::path other = fs::path(folder_.path().toStdString()) / "other";
    if (!fs::exists(other / "Veltar.sdc")) {
      std::string error;
      if (!fixture::write_demo_data(other.string(), &error)) qWarning("%s", error.c_str());
    }
    return other;
  }
  // Clicks, with the mouse, `count` items of the tree from the top down
  // and `count` from the bottom up (every book and part opened), so that
  // lines at both ends of the catalogue are opened.
  void click_through_tree(int count) {
    TChapterTreeCtrl* tree = frame().browse().tree();
    frame().catalogue_tab()->activate_page(0);
    tree->expandAll();
    auto click = [&](const QModelIndex& at) {
      tree->scrollTo(at);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
    };
    QModelIndex at = tree->model()->index(0, 0);
    for (int i = 0; i < count && at.isValid(); ++i, at = tree->indexBelow(at)) click(at);
    QModelIndex last = tree->model()->index(tree->model()->rowCount() - 1, 0);
    while (tree->model()->rowCount(last) > 0) last = tree->model()->index(tree->model()->rowCount(last) - 1, 0, last);
    at = last;
    for (int i = 0; i < count && at.isValid(); ++i, at = tree->indexAbove(at)) click(at);
  }
  // Offers to reload: the box names the file and reads the corpus again on
  // its first button.
  void verify_offer_and_reload(const QString& file_name, const fs::path& file, const std::vector<char>& sound) {
    QTRY_VERIFY(box("dataChanged") != nullptr);
    QMessageBox* offer = box("dataChanged");
    QVERIFY2(offer->text().contains(file_name + QStringLiteral(" 在程式執行中被更改了")), qPrintable(offer->text()));
    QVERIFY(frame().pane_text(0).contains(file_name));
    // The file put back whole, the corpus is read again at a click.
    write_file(file, sound);
    QPushButton* reload = nullptr;
    for (QAbstractButton* b : offer->buttons())
      if (b->text() == QStringLiteral("重新載入")) reload = qobject_cast<QPushButton*>(b);
    QVERIFY(reload != nullptr);
    QTest::mouseClick(reload, Qt::LeftButton);
    QTRY_VERIFY(box("dataChanged") == nullptr);
    QTRY_VERIFY(!frame().current_catalogue()->file_changed());
    QVERIFY(!frame().reading_control().plain_text().isEmpty());
    QCOMPARE(box("dataProblems"), nullptr);
  }

 private slots:
  void initTestCase() {
    if (!fs::exists(kSample / "Veltar.sdc")) QSKIP("no sample folder (./test.sh builds it)");
  }
  void init() {
    QVERIFY(folder_.isValid());
    fs::remove_all(folder_.path().toStdString());
    fs::create_directories(folder_.path().toStdString());
    fs::copy(kSample, data(), fs::copy_options::recursive);
  }
  void cleanup() {
    if (app_ && app_->frame()) app_->frame()->close();
    app_.reset();
  }

  // Veltar.sdc cut to half its size while the window runs: the clicks that
  // read lines past the cut (their values are gone) leave the window alive.
  void catalogueCutShortInPlace_windowLivesAndOffersToReload() {
    start();
    const fs::path catalogue = data() / "Veltar.sdc";
    const std::vector<char> sound = file_bytes(catalogue);
    const int lines = frame().current_catalogue()->line_count();
    QCOMPARE(::truncate(catalogue.c_str(), static_cast<off_t>(sound.size() / 2)), 0);
    click_through_tree(25);
    QVERIFY(frame().current_catalogue()->file_changed());
    verify_offer_and_reload(QStringLiteral("Veltar.sdc"), catalogue, sound);
    QCOMPARE(frame().current_catalogue()->line_count(), lines);
    click_through_tree(5);
  }

  // VeltarAuthor.sdd cut short while the author tab is in use.
  void authorCatalogueCutShortInPlace_authorTabStillAnswers() {
    start();
    const fs::path authors = data() / "VeltarAuthor.sdd";
    const std::vector<char> sound = file_bytes(authors);
    frame().catalogue_tab()->activate_page(1);
    QCOMPARE(::truncate(authors.c_str(), static_cast<off_t>(sound.size() / 3)), 0);
    CDlgAuthorSel* browser = frame().browse().author_browser();
    QTableWidget* dynasties = browser->dynasty_list();
    QTableWidget* names = browser->author_list();
    for (int row = dynasties->rowCount() - 1; row >= 0 && row >= dynasties->rowCount() - 3; --row) {
      dynasties->scrollToItem(dynasties->item(row, 0));
      QTest::mouseClick(dynasties->viewport(), Qt::LeftButton, {}, dynasties->visualItemRect(dynasties->item(row, 0)).center());
      if (names->rowCount() == 0) continue;
      const int last = names->rowCount() - 1;
      names->scrollToItem(names->item(last, 0));
      QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(last, 0)).center());
    }
    TViewGridList* grid = frame().browse().title_author_grid();
    frame().list_tab()->activate_page(0);
    for (int row : {grid->row_count() - 1, grid->row_count() / 2}) {
      if (row < 0) continue;
      grid->scrollTo(grid->model()->index(row, 1));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }
    verify_offer_and_reload(QStringLiteral("VeltarAuthor.sdd"), authors, sound);
  }

  // Each unusable file named in the start-up dialog, with what is wrong.
  void startUp_namesTheUnusableFile_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::newRow("posting file cut short") << "cut index/Veltar.ndx" << "Veltar.ndx" << "索引已损坏";
    QTest::newRow("a child link damaged") << "relink Veltar.sdc" << "Veltar.sdc" << "目錄樹已損壞";
    QTest::newRow("scanned-edition settings damaged") << "cut base/Veltar.sds" << "Veltar.sds" << "掃描版設置已損壞";
    QTest::newRow("a FIFO for the catalogue") << "fifo Veltar.sdc" << "Veltar.sdc" << "不是普通檔案";
    QTest::newRow("settings file damaged") << "garbage settings" << ".ini" << "設置文件有損壞：";
    QTest::newRow("catalogue of another build")
        << "other Veltar.sdc" << "Veltar.sdc" << "Veltar.sdc 與索引不是同一次建立的";
    QTest::newRow("author catalogue of another build")
        << "other VeltarAuthor.sdd" << "VeltarAuthor.sdd" << "VeltarAuthor.sdd 與索引不是同一次建立的";
  }

  void startUp_namesTheUnusableFile() {
    QFETCH(QString, damage);
    QFETCH(QString, file);
    QFETCH(QString, what);
    const QStringList words = damage.split(QLatin1Char(' '));
    const fs::path path = data() / words[1].toStdString();
    if (words[0] == QStringLiteral("cut")) {
      std::vector<char> bytes = file_bytes(path);
      bytes.resize(bytes.size() - 9);
      write_file(path, bytes);
    } else if (words[0] == QStringLiteral("fifo")) {
      fs::remove(path);
      QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (words[0] == QStringLiteral("garbage")) {
      write_file(fs::path(folder_.path().toStdString()) / "data_files_window_tests.ini", std::vector<char>(64, 'x'));
    } else if (words[0] == QStringLiteral("other")) {
      fs::copy_file(other_folder() / words[1].toStdString(), path, fs::copy_options::overwrite_existing);
      fs::remove(data() / "base" / "VeltarAuthor.ide");
    } else if (words[0] == QStringLiteral("relink")) {
      // The first book's first child made to name a line past the list.
      std::vector<char> bytes = file_bytes(path);
      const size_t at = first_book_child_at(bytes);
      QVERIFY(at + 8 <= bytes.size());
      bytes[at + 6] = 0x7f;
      write_file(path, bytes);
    }
    start();
    QVERIFY(box("data_missing_message") == nullptr);
    QMessageBox* problems = box("dataProblems");
    QVERIFY(problems != nullptr);
    QVERIFY(problems->isVisible());
    QVERIFY2(problems->text().contains(file) && problems->text().contains(what), qPrintable(problems->text()));
    QVERIFY2(frame().pane_text(0).startsWith(QStringLiteral("数据文件有误：")), qPrintable(frame().pane_text(0)));
    // The dialog holds nothing up: keys reach the window, OK closes it.
    QTest::keyClick(problems, Qt::Key_Return);
    QTRY_COMPARE(box("dataProblems"), nullptr);
  }

  // A search over a catalogue and an index of two builds is refused, not
  // answered with the index's line numbers.
  void catalogueOfAnotherBuild_searchIsRefused() {
    fs::copy_file(other_folder() / "Veltar.sdc", data() / "Veltar.sdc", fs::copy_options::overwrite_existing);
    start();
    QTest::keyClick(box("dataProblems"), Qt::Key_Return);
    QTRY_COMPARE(box("dataProblems"), nullptr);
    QString said;
    answer_message_box(&said);
    browse_test::type_term_and_enter(frame().search_kind(), frame().search_term(), QStringLiteral("明月"), 0);
    QTRY_VERIFY(!said.isEmpty());
    QCOMPARE(said, QStringLiteral("目錄與索引不是同一次建立的，不能檢索！"));
    QCOMPARE(frame().browse().result_grid()->row_count(), 0);
    // The title-author grid lists nothing that would open another text.
    QCOMPARE(frame().browse().title_author_grid()->row_count(), 0);
  }

  // A book file replaced by another book's: clicking one of its texts
  // says so where the text would be, instead of a blank or a wrong text.
  void bookFileOfAnotherBook_isNotShownAsThisOne() {
    start();
    DDir& catalogue = *frame().current_catalogue();
    // The book of the first text, and another book's file over it.
    const TBook* first = catalogue.book(0);
    const TBook* other = catalogue.book(catalogue.book_count() - 1);
    const fs::path file = data() / (QString::fromStdU16String(first->name()).toStdString() + ".sdt");
    const fs::path other_file = data() / (QString::fromStdU16String(other->name()).toStdString() + ".sdt");
    frame().close();
    app_.reset();
    fs::copy_file(other_file, file, fs::copy_options::overwrite_existing);
    start();
    TChapterTreeCtrl* tree = frame().browse().tree();
    frame().catalogue_tab()->activate_page(0);
    tree->expandAll();
    // The book's second line: the first is on screen from start-up, and a
    // click on the current item opens nothing anew.
    QModelIndex at = tree->model()->index(0, 0);
    while (at.isValid() && tree_item_kind(CSddTreeCtrl::item_data(at)) != kLineKind) at = tree->indexBelow(at);
    at = tree->indexBelow(at);
    QVERIFY(at.isValid());
    QCOMPARE(tree_item_kind(CSddTreeCtrl::item_data(at)), kLineKind);
    QVERIFY(frame().reading_control().plain_text().contains(QStringLiteral("無法顯示")));
    tree->scrollTo(at);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
    const QString said = QString::fromStdString(file.filename().string()) + QStringLiteral(" 與目錄不是同一次建立的");
    QTRY_VERIFY2(frame().reading_control().plain_text().contains(said), qPrintable(frame().reading_control().plain_text()));
    QVERIFY(frame().pane_text(0).contains(said));
  }
};

QTEST_MAIN(DataFilesWindowTest)
#include "data_files_window_test.moc"
