// The printed page of texts in each scanned edition of the sample data
// (corvel-mkdata --scans), opened from the title-author grid's editions menu
// into the embedded pane: the page shown must carry, in its margin, the page
// the text's reference gives. The margin number is read from the page's
// text (PDF text, the DjVu hidden text layer), and the margin of the drawn
// page must hold ink.
#include <QApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <tuple>

#include "corpus/base/catalogue_paths.h"
#include "scans/edition_settings.h"
#include "shell/cool_bar.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "text/utf16.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

const fs::path kSampleData = CORVEL_SAMPLE_DATA;

QString page_text(const QString& file, int page) {
  QString text;
  if (file.endsWith(QLatin1String(".pdf"))) {
    QPdfDocument document;
    if (document.load(file) != QPdfDocument::Error::None) return {};
    text = document.getAllText(page - 1).text();
  } else {
    QProcess djvutxt;
    djvutxt.start(QStringLiteral("djvutxt"), {QStringLiteral("--page=%1").arg(page), file});
    if (!djvutxt.waitForFinished(30000)) return {};
    text = QString::fromUtf8(djvutxt.readAllStandardOutput());
  }
  return text;
}

// The margin number: the digits at the end of the page's text, blanks
// left out (it is drawn last, and an extractor may break it up).
QString margin_number(const QString& file, int page) {
  QString digits;
  for (QChar c : page_text(file, page)) {
    if (c.isSpace()) continue;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    else digits.clear();
  }
  return digits;
}

// Whether the bottom margin of the page holds ink near the middle, where
// the page number is printed.
bool margin_has_ink(const QImage& page) {
  const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
  for (int y = grey.height() * 94 / 100; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = grey.width() * 4 / 10; x < grey.width() * 6 / 10; ++x) {
      if (row[x] < 160) return true;
    }
  }
  return false;
}

// Whether the walk gives the volume a file: it is not flagged missing and
// the folder holds a scan for it (files go to the present volumes in order).
bool has_scan(const EditionInfo& edition, int volume) {
  if (volume < 0 || volume >= edition.volume_count || edition.missing[static_cast<size_t>(volume)]) return false;
  int files = 0;
  QDirIterator it(QString::fromStdU16String(edition.folder), {QStringLiteral("*.pdf"), QStringLiteral("*.djvu")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++files;
  }
  int present_before = 0;
  for (int v = 0; v < volume; ++v) present_before += edition.missing[static_cast<size_t>(v)] ? 0 : 1;
  return present_before < files;
}

void pick_menu_entry(int index) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, index] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll->stop();
    poll->deleteLater();
    for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll->start();
}

}  // namespace

class SampleScansTest : public QObject {
  Q_OBJECT

 private slots:
  void eachEditionOpensTheReferencedPrintedPage() {
    EditionSettings sds;
    if (!read_edition_settings(edition_settings_file((kSampleData / "Veltar.sdc").string()), sds) ||
        sds.editions.size() < 3 || sds.editions[0].folder.empty()) {
      QSKIP("the sample data has no sample scans (corvel-mkdata --scans)");
    }
    // The data folder is copied: the frame writes its edition settings back.
    QTemporaryDir app;
    QVERIFY(app.isValid());
    fs::copy(kSampleData, fs::path(app.path().toStdString()) / "data", fs::copy_options::recursive);
    CCorvelApp corvel(app.path());
    QVERIFY(corvel.InitInstance());
    CMainFrame& frame = *corvel.frame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The page under the text, in a window tall enough for the margin
    // numbers to be read off the page drawn.
    frame.set_scan_split(kScanUnderText);
    frame.resize(1200, 1500);
    DDir& corpus = *frame.current_catalogue();
    DDir& authors = *frame.author_directory();
    TViewGridList* grid = frame.browse().title_author_grid();
    frame.list_tab()->activate_page(0);
    QTRY_VERIFY(grid->isVisible() && grid->row_count() > 100);

    // The menu lists the editions that have scans, in edition order.
    std::vector<int> menu_editions;
    for (int e = 0; e < 3; ++e)
      if (!sds.editions[static_cast<size_t>(e)].folder.empty()) menu_editions.push_back(e);
    QCOMPARE(menu_editions.size(), size_t(3));

    // The reference of a corpus line in an edition: (volume, printed page),
    // or volume -1 when the text is not printed there.
    auto reference_of = [&](int line, int e) -> std::pair<int, QString> {
      std::u16string reference = corpus.column_value(line, corpus.scan_column());
      for (int f = 0; f < e; ++f) reference = reference.substr(std::min(reference.size(), reference.find(u',') + 1));
      reference = reference.substr(0, reference.find(u','));
      // The second edition names a volume by the two-character code of its
      // volume list.
      if (e == 1) {
        const auto code = corpus.volume_codes().find(reference.substr(0, 2));
        if (reference.size() <= 2 || code == corpus.volume_codes().end()) return {-1, {}};
        return {code->second, QString::fromStdU16String(reference.substr(2))};
      }
      const size_t slash = reference.find(u'/');
      if (slash == std::u16string::npos || slash == 0) return {-1, {}};
      return {std::stoi(to_utf8(reference.substr(0, slash))) - 1, QString::fromStdU16String(reference.substr(slash + 1))};
    };
    // Rows whose text is in a scanned volume, a few spread over each
    // edition, and a few in volumes the user lacks.
    std::vector<std::tuple<int, size_t, bool>> cases;  // row, menu entry, scanned
    for (size_t entry = 0; entry < menu_editions.size(); ++entry) {
      const int e = menu_editions[entry];
      std::vector<int> scanned, lacking;
      for (int row = 0; row < grid->row_count(); ++row) {
        const int line = std::stoi(to_utf8(authors.column_value(grid->list_model()->line_at(row)->index(), 2)));
        const auto [volume, printed] = reference_of(line, e);
        if (volume < 0) continue;
        (has_scan(sds.editions[static_cast<size_t>(e)], volume) ? scanned : lacking).push_back(row);
      }
      // The second edition's sample volumes are thin: a few texts each.
      QVERIFY2(scanned.size() >= 2, qPrintable(QStringLiteral("edition %1").arg(e)));
      const size_t picked = std::min<size_t>(scanned.size(), 8);
      for (size_t k = 0; k < picked; ++k) cases.emplace_back(scanned[scanned.size() * k / picked], entry, true);
      for (size_t k = 0; k < std::min<size_t>(lacking.size(), 2); ++k) cases.emplace_back(lacking[k * 97 % lacking.size()], entry, false);
    }

    std::map<int, int> opened, absent;
    for (const auto& [row, entry, scanned] : cases) {
      const int e = menu_editions[entry];
      const QModelIndex cell = grid->model()->index(row, 1);
      grid->scrollTo(cell);
      const int line = std::stoi(to_utf8(authors.column_value(grid->list_model()->line_at(row)->index(), 2)));
      const QString printed = reference_of(line, e).second;
      frame.reader_view()->show_message(QStringLiteral("-"));
      frame.statusBar()->clearMessage();
      pick_menu_entry(static_cast<int>(entry));
      QTest::mouseClick(frame.windowHandle(), Qt::RightButton, {},
                        grid->viewport()->mapTo(&frame, grid->visualRect(cell).center()));
      CFileView& pane = *frame.reader_view();
      if (!scanned) {
        // A volume the user lacks, or past the scans there are: nothing opens.
        QTRY_VERIFY(!frame.statusBar()->currentMessage().isEmpty());
        QVERIFY(!pane.is_open());
        ++absent[e];
        continue;
      }
      QTRY_VERIFY2(pane.is_open(),
                   qPrintable(QStringLiteral("line %1 edition %2: %3").arg(line).arg(e).arg(pane.message())));
      QVERIFY2(margin_number(pane.file_path(), pane.current_page()) == printed,
               qPrintable(pane.file_path() + QString::number(pane.current_page()) + " " +
                          page_text(pane.file_path(), pane.current_page()).right(300) + " of " +
                          QString::number(pane.page_count())));
      QVERIFY(margin_has_ink(pane.page_image()));
      ++opened[e];
    }
    for (int e : menu_editions) QVERIFY2(opened[e] > 0, qPrintable(QStringLiteral("edition %1").arg(e)));
    qInfo("opened %d, %d and %d pages; %d, %d and %d in absent volumes", opened[menu_editions[0]],
          opened[menu_editions[1]], opened[menu_editions[2]], absent[menu_editions[0]], absent[menu_editions[1]],
          absent[menu_editions[2]]);
    frame.close();
  }
};

QTEST_MAIN(SampleScansTest)
#include "sample_scans_test.moc"
