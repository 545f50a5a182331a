// The embedded reader pane on small PDF and DjVu files written here, driven
// offscreen with real keys and clicks on the focused widget.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "scan_fixtures.h"
#include "shell/scans/file_view.h"

using namespace corvel;

namespace {

// Some checks spell this number out, such as the label "共12頁" and the page text "12", and must
// change along with it.
constexpr int kPages = 12;

// The page number the canvas shows on the screen, read from its painted
// pixels.
int painted_page(CFileView& view) {
  // The rectangle is used in canvas coordinates to cut the page out of the grabbed widget. With no
  // page drawn the result is 0, which is no page number, so a comparison with an expected page
  // fails.
  const QRect page = view.page_rect();
  if (page.isEmpty()) return 0;
  return fixtures::read_page_mark(view.canvas()->grab(page).toImage());
}

}  // namespace

// Qt Test runs initTestCase once before the other slots, and a slot ending in _data fills the
// table for the slot of the same name. The two numbered files are shared by the tests and live in
// dir_, which removes them when the object goes.
class FileViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void opensAtTheAskedPage_data();
  void opensAtTheAskedPage();
  void pageKeysTurnPages_data();
  void pageKeysTurnPages();
  void pageDownScrollsATallPageBeforeTurning();
  void zoomStepsAndFits();
  void typedPageNumberGoesThere();
  void unreadableFilesShowAReason_data();
  void unreadableFilesShowAReason();
  void pageOpenedWhileHiddenIsDrawnWhenShown();
  void bitonalDjvuAtAReducedSize_isDrawnSmoothlyInGrey();

 private:
  // Takes the kinds used in the data tables; whatever is not "pdf" gives the DjVu file.
  QString file(const QString& kind) const { return kind == QLatin1String("pdf") ? pdf_ : djvu_; }
  QTemporaryDir dir_;
  QString pdf_, djvu_;
};

void FileViewTest::initTestCase() {
  QVERIFY(dir_.isValid());
  // The names hold blanks, quotes, Chinese characters and shell syntax such as $(x) and a
  // semicolon, so opening them works only if the path is passed on unchanged or properly quoted.
  pdf_ = dir_.filePath(QStringLiteral("卷 1 $(x);.pdf"));
  djvu_ = dir_.filePath(QStringLiteral("卷 2 'y'.djvu"));
  QVERIFY(fixtures::write_numbered_pdf(pdf_, kPages));
  QString error;
  QVERIFY2(fixtures::write_numbered_djvu(djvu_, kPages, &error), qPrintable(error));
}

void FileViewTest::opensAtTheAskedPage_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("page");
  QTest::addColumn<int>("expected");
  // Five requests for each kind, ten rows in all. An empty page and "0" lead to page 1, and "99"
  // is brought back to the last page, 12.
  for (const char* kind : {"pdf", "djvu"}) {
    const QString k = QString::fromLatin1(kind);
    QTest::addRow("%s 5", kind) << k << "5" << 5;
    QTest::addRow("%s empty", kind) << k << "" << 1;
    QTest::addRow("%s 0", kind) << k << "0" << 1;
    QTest::addRow("%s past the end", kind) << k << "99" << kPages;
    QTest::addRow("%s last", kind) << k << "12" << kPages;
  }
}

void FileViewTest::opensAtTheAskedPage() {
  QFETCH(QString, kind);
  QFETCH(QString, page);
  QFETCH(int, expected);
  CFileView view;
  view.resize(500, 700);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(file(kind), page));
  QVERIFY(view.message().isEmpty());
  QCOMPARE(view.current_page(), expected);
  QCOMPARE(view.page_count(), kPages);
  // The page mark is read twice: here from the rendered image, and next from the pixels the canvas
  // paints. A page that is rendered but not shown would pass only the first check.
  QCOMPARE(fixtures::read_page_mark(view.page_image()), expected);
  QCOMPARE(painted_page(view), expected);
  QCOMPARE(view.page_box()->value(), expected);
  QCOMPARE(view.findChild<QLabel*>(QStringLiteral("pageCount"))->text(), QStringLiteral("頁，共12頁"));
  // The whole page is in view, as large as the pane allows.
  const QSize viewport = view.findChild<QScrollArea*>()->viewport()->size();
  QVERIFY(view.page_rect().height() <= viewport.height());
  // The page's shape decides which side meets the pane first, so filling nine tenths of either the
  // height or the width is accepted.
  QVERIFY(view.page_rect().height() > viewport.height() * 0.9 || view.page_rect().width() > viewport.width() * 0.9);
}

void FileViewTest::pageKeysTurnPages_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("pdf") << "pdf";
  QTest::newRow("djvu") << "djvu";
}

void FileViewTest::pageKeysTurnPages() {
  QFETCH(QString, kind);
  CFileView view;
  view.resize(500, 700);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(file(kind), QStringLiteral("5")));
  // The click gives the canvas the focus, without which the keys below would go to some other
  // widget.
  QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, view.page_rect().center());
  QCOMPARE(QApplication::focusWidget(), view.canvas());
  // Key, then the page the pane shows after it.
  const std::pair<Qt::Key, int> steps[] = {
      {Qt::Key_PageDown, 6}, {Qt::Key_Space, 7}, {Qt::Key_PageUp, 6}, {Qt::Key_Backspace, 5},
      {Qt::Key_End, kPages}, {Qt::Key_PageDown, kPages}, {Qt::Key_Home, 1}, {Qt::Key_PageUp, 1},
  };
  // Starting at page 5, the keys lead through 6, 7, 6, 5, 12, 12, 1 and 1. The repeated values
  // show that PageDown on the last page and PageUp on the first stay where they are. The whole
  // page is in view at this size, so there is nothing to scroll and each press turns at once.
  for (const auto& [key, page] : steps) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(view.current_page(), page);
    QCOMPARE(fixtures::read_page_mark(view.page_image()), page);
  }
  QCOMPARE(painted_page(view), 1);
  // The buttons turn pages too, and are disabled at the ends.
  auto* previous = view.findChild<QToolButton*>(QStringLiteral("previousPage"));
  auto* next = view.findChild<QToolButton*>(QStringLiteral("nextPage"));
  // The key steps ended on page 1, so only the way back is closed. One click on the next button
  // opens it again.
  QVERIFY(!previous->isEnabled());
  QTest::mouseClick(next, Qt::LeftButton);
  QCOMPARE(view.current_page(), 2);
  QVERIFY(previous->isEnabled());
}

void FileViewTest::pageDownScrollsATallPageBeforeTurning() {
  CFileView view;
  // A wide, low pane fitted to the width makes the page taller than the viewport, which gives the
  // scroll bar the range this test needs.
  view.resize(600, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(pdf_, QStringLiteral("3")));
  QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("fitWidth")), Qt::LeftButton);
  QCOMPARE(view.zoom_mode(), PageViewState::ZoomMode::kFitWidth);
  QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  view.canvas()->setFocus();
  int presses = 0;
  // The limit of 20 presses makes a key that does nothing end in a failed check and not in an
  // endless loop.
  while (view.current_page() == 3 && presses < 20) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    ++presses;
  }
  QVERIFY(presses > 1);  // the first presses scrolled down page 3
  QCOMPARE(view.current_page(), 4);
  QCOMPARE(bar->value(), 0);  // page 4 opens at its top
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  QCOMPARE(view.current_page(), 3);
  QCOMPARE(bar->value(), bar->maximum());  // back on page 3, at its bottom
}

void FileViewTest::zoomStepsAndFits() {
  CFileView view;
  view.resize(500, 700);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(djvu_, QStringLiteral("2")));
  view.canvas()->setFocus();
  // Kept from the fit that is in force after opening, so that Ctrl+0 can be checked to come back
  // to exactly this zoom.
  const double fitted = view.zoom_factor();
  const int fitted_width = view.page_rect().width();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
  QVERIFY(view.zoom_factor() > fitted);
  QVERIFY(view.page_rect().width() > fitted_width);
  QCOMPARE(view.zoom_mode(), PageViewState::ZoomMode::kFixed);
  auto* zoom_label = view.findChild<QLabel*>(QStringLiteral("zoomFactor"));
  // The label shows the factor as a rounded percentage: 0.876 would read 88%.
  QCOMPARE(zoom_label->text(), QStringLiteral("%1%").arg(std::lround(view.zoom_factor() * 100)));
  const double zoomed = view.zoom_factor();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
  QVERIFY(view.zoom_factor() < zoomed);
  QCOMPARE(view.current_page(), 2);  // zooming keeps the page
  QCOMPARE(fixtures::read_page_mark(view.page_image()), 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(view.zoom_mode(), PageViewState::ZoomMode::kFitPage);
  QCOMPARE(view.zoom_factor(), fitted);
  // Fit width: the page spans the pane's width, whatever its height.
  QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("fitWidth")), Qt::LeftButton);
  // (Once the scroll bar the tall page needs has come, without a second fit.)
  QScrollArea* scroll = view.findChild<QScrollArea*>();
  QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
  QVERIFY(std::abs(view.page_rect().width() - (scroll->viewport()->width() - 19)) <= 2);
  // The pane grows: the fitted page follows.
  const int before = view.page_rect().width();
  // Only the width changes, so the growth must come from fitting the width again. The resize is
  // handled through events, hence the waiting check.
  view.resize(700, 700);
  QTRY_VERIFY(view.page_rect().width() > before);
}

void FileViewTest::typedPageNumberGoesThere() {
  CFileView view;
  view.resize(500, 700);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(pdf_, QStringLiteral("1")));
  QSpinBox* box = view.page_box();
  QTest::mouseDClick(box, Qt::LeftButton);
  box->setFocus();
  // Without the selection, the typed 9 would be added to the 1 already in the box. Return then
  // commits the number.
  box->selectAll();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(view.current_page(), 9);
  QCOMPARE(fixtures::read_page_mark(view.page_image()), 9);
}

void FileViewTest::unreadableFilesShowAReason_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");  // empty: the file is not written
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing.pdf" << QByteArray() << "文件不存在";
  QTest::newRow("text as pdf") << "notes.pdf" << QByteArray("plain text, not a PDF\n") << "PDF";
  QTest::newRow("empty pdf") << "empty.pdf" << QByteArray("") << "PDF";
  QTest::newRow("text as djvu") << "notes.djvu" << QByteArray("plain text, not a DjVu\n") << "DJVU";
  // The length of 16 is given because the literal contains zero bytes, at which a plain C string
  // would end. The literal is split before "DJVM" because D is a hex digit and would otherwise be
  // read as part of the escape in front of it.
  QTest::newRow("djvu header only") << "short.djv" << QByteArray("AT&TFORM\x00\x00\x10\x00" "DJVM", 16) << "DJVU";
  QTest::newRow("other kind") << "book.caj" << QByteArray("CAJ") << "PDF和DJVU";
  QTest::newRow("folder") << "folder.pdf" << QByteArray("dir") << "文件夾";
}

void FileViewTest::unreadableFilesShowAReason() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, reason);
  const QString path = dir_.filePath(name);
  // The name decides what is put on disk, not the bytes: missing.pdf is never created, folder.pdf
  // becomes a folder and its bytes go unused, and empty.pdf is written as a file of 0 bytes.
  if (name == QLatin1String("folder.pdf")) {
    QVERIFY(QDir(dir_.path()).mkpath(name));
  } else if (name != QLatin1String("missing.pdf")) {
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  CFileView view;
  view.resize(500, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // A readable file is opened first, so the checks after the failure also show that the earlier
  // page and the open state are cleared.
  QVERIFY(view.open_file(pdf_, QStringLiteral("4")));
  QVERIFY(!view.open_file(path, QStringLiteral("4")));
  QVERIFY(!view.is_open());
  QCOMPARE(view.current_page(), 0);
  QVERIFY2(view.message().contains(reason), qPrintable(view.message()));
  QVERIFY(view.message().contains(QDir::toNativeSeparators(path)));
  QVERIFY(!view.page_box()->isEnabled());
  // The message is painted: the pane is not one plain colour.
  const QImage shown = view.canvas()->grab().toImage();
  // The top left pixel serves as the background colour. Every second pixel in both directions is
  // compared with it, and the search stops at the first that differs.
  const QRgb corner = shown.pixel(0, 0);
  bool marked = false;
  for (int y = 0; y < shown.height() && !marked; y += 2) {
    for (int x = 0; x < shown.width() && !marked; x += 2) marked = shown.pixel(x, y) != corner;
  }
  QVERIFY(marked);
  // A good file opens again afterwards.
  QVERIFY(view.open_file(djvu_, QStringLiteral("4")));
  QCOMPARE(fixtures::read_page_mark(view.page_image()), 4);
}

void FileViewTest::pageOpenedWhileHiddenIsDrawnWhenShown() {
  QWidget holder;
  holder.resize(500, 700);
  auto* view = new CFileView(&holder);
  view->setGeometry(0, 0, 500, 0);  // a splitter row of 0 pixels
  holder.show();
  QVERIFY(QTest::qWaitForWindowExposed(&holder));
  // Opening succeeds and remembers the page even with no height to draw in. The drawing is checked
  // after the pane has been given room, with a wait, since it may come through later events.
  QVERIFY(view->open_file(pdf_, QStringLiteral("7")));
  QCOMPARE(view->current_page(), 7);
  view->setGeometry(0, 0, 500, 700);
  QTRY_COMPARE(fixtures::read_page_mark(view->page_image()), 7);
  QVERIFY(view->zoom_factor() > 0.5);  // fitted to the room it has now, not to 0 pixels
}

// This can stand before the body of the last test, because the class above already declares that
// slot.
QTEST_MAIN(FileViewTest)
// A scan of print is black and white; drawn at 88 % of its printed size
// it is a grey page with the in-between levels of a smoothed reduction,
// and its marks keep their black.
void FileViewTest::bitonalDjvuAtAReducedSize_isDrawnSmoothlyInGrey() {
  const QString bitonal = dir_.filePath(QStringLiteral("bitonal.djvu"));
  QString error;
  QVERIFY2(fixtures::write_numbered_djvu(bitonal, 2, &error, true), qPrintable(error));
  CFileView view;
  view.resize(700, 900);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(view.open_file(bitonal, QStringLiteral("1")));
  // Zoomed out from the printed size in the pane's own steps, to about 88 %.
  QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("fitWidth")), Qt::LeftButton);
  while (view.zoom_factor() > 0.9) view.zoom_out();
  while (view.zoom_factor() < 0.85) view.zoom_in();
  // The loops move in the pane's own steps, and zoom_in may carry the factor past 0.9 again. The
  // accepted range is therefore a little wider than the loops' limits.
  QVERIFY2(view.zoom_factor() > 0.8 && view.zoom_factor() < 0.95, qPrintable(QString::number(view.zoom_factor())));
  const QImage page = view.page_image();
  QCOMPARE(page.format(), QImage::Format_Grayscale8);
  QCOMPARE(fixtures::read_page_mark(page), 1);
  int levels[256] = {};
  for (int y = 0; y < page.height(); ++y) {
    // Taking one byte as one pixel is valid because the format was checked to be Grayscale8. Rows
    // are fetched through constScanLine, as they may be padded.
    const uchar* row = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x) ++levels[row[x]];
  }
  int in_between = 0;
  // Counts how many different grey levels occur, not how many pixels have them. Of the 192 levels
  // from 32 to 223 more than 64 must be present; plain black and white pixels would fall outside
  // that range and give 0.
  for (int v = 32; v < 224; ++v) in_between += levels[v] > 0;
  QVERIFY2(in_between > 64, qPrintable(QString::number(in_between)));
}

#include "file_view_test.moc"
