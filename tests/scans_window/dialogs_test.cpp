// The reader settings dialog (5241) with its sub-dialog (5242), and the
// edition folder dialog (5253) with the start-page dialog (5201), driven
// offscreen with real clicks and keys.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "scans/edition_info.h"
#include "shell/scans/dlg_folders.h"
#include "shell/scans/dlg_sel_reader.h"
#include "shell/scans/dlg_setup.h"
#include "shell/scans/dlg_start_page.h"
#include "shell/scans/folder_settings_model.h"
#include "shell/scans/reader_setup_model.h"
#include "popups.h"

using namespace corvel;

namespace {

using popups::right_click;
using popups::when_shown;

// Chooses the entry with the given index, counted from 0. A menu opens with nothing highlighted,
// so the first Down reaches entry 0 and entry 1 takes two presses. A failed QVERIFY leaves only
// this function, not the test that called it.
void pick(QWidget* w, int entry) {
  auto* menu = qobject_cast<QMenu*>(w);
  QVERIFY(menu);
  for (int i = 0; i <= entry; ++i) QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
}

// Sends the keys to the widget that has the focus when the call starts, so callers wait for the
// focus to arrive first. The text must be Latin-1, because toLatin1 turns other characters into 0.
void type_text(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY2(focus, qPrintable(QStringLiteral("no focus to type %1 into").arg(text)));
  for (QChar c : text) QTest::keyClick(focus, c.toLatin1());
}

// visualRect answers in viewport coordinates, so the point is meant for events sent to
// table->viewport().
QPoint row_point(QTableView* table, int row) { return table->visualRect(table->model()->index(row, 0)).center(); }

// The PDF family has a default reader and one listed reader, which is the selected one: index 0
// means the first listed, not the default. DjVu stays empty for the test that adds a reader, and
// family 2 holds a version number where the others hold a command template.
ReaderConfig readers() {
  ReaderConfig c;
  c.default_paths[0] = "/usr/bin/atril";
  c.default_templates[0] = "--page-index=<page> <file>";
  c.reader_lists[0] = {{"/usr/bin/zathura", "-P <page> <file>"}};
  c.selected_indexes[0] = 0;
  c.reader_lists[2] = {{"/opt/UnicornViewer/UnicornViewer.exe", "0.14"}};
  return c;
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void readerListsShowTheSelectedReader() {
    ReaderSetupModel model(readers());
    CDlgSetup dialog(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* pdf = dialog.list(ReaderFamily::kPdf);
    // The default reader takes row 0, so one listed reader makes two rows, and list index 0 is
    // found at row 1.
    QCOMPARE(pdf->rowCount(), 2);
    QCOMPARE(pdf->item(0, 0)->text(), QStringLiteral("/usr/bin/atril"));
    QCOMPARE(pdf->horizontalHeaderItem(1)->text(), QStringLiteral("參數"));
    QCOMPARE(dialog.list(ReaderFamily::kImageBooks)->horizontalHeaderItem(1)->text(), QStringLiteral("版本號"));
    QCOMPARE(pdf->selectedRanges().first().topRow(), 1);  // index 0, after the default row
    QCOMPARE(dialog.selected_path(ReaderFamily::kPdf)->text(), QStringLiteral("/usr/bin/zathura"));
    // The icon from the reader's desktop entry, when the desktop has one.
    if (QFile::exists(QStringLiteral("/usr/share/applications/org.pwmt.zathura.desktop"))) {
      QVERIFY(!dialog.icon_label(ReaderFamily::kPdf)->pixmap().isNull());
    }
    QVERIFY(dialog.embedded_button(ReaderFamily::kCaj) == nullptr);
    // A click on the default row selects the default reader.
    QTest::mouseClick(pdf->viewport(), Qt::LeftButton, {}, row_point(pdf, 0));
    // The default reader is stored as -1, in keeping with an index that is one less than the row.
    QCOMPARE(model.config().selected_indexes[0], -1);
    QCOMPARE(dialog.selected_path(ReaderFamily::kPdf)->text(), QStringLiteral("/usr/bin/atril"));
  }

  void addEditAndRemoveReaders() {
    ReaderSetupModel model(readers());
    CDlgSetup dialog(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableWidget* djvu = dialog.list(ReaderFamily::kDjvu);
    QCOMPARE(djvu->rowCount(), 0);
    // Right click, "添加": the sub-dialog, with the group's name, adds a row.
    QString caption;
    // The steps are registered before the click that opens the menu, and the checks after
    // right_click rely on both popups having been answered by then. The caption is therefore
    // carried out through a captured local.
    when_shown([&caption](QWidget* menu) {
      QCOMPARE(qobject_cast<QMenu*>(menu)->actions().size(), 1);  // no row selected: no "移除"
      pick(menu, 0);
      // Registered only once the menu has been answered, so that this step meets the sub-dialog
      // and not the menu.
      when_shown([&caption](QWidget* w) {
        auto* sub = qobject_cast<CDlgSelReader*>(w);
        QVERIFY(sub);
        caption = sub->windowTitle();
        QVERIFY(!sub->ok_button()->isEnabled());  // no path yet
        sub->path_edit()->setFocus();
        // Focus changes arrive through the event loop. Typing before that would send the keys to
        // the widget that had the focus earlier.
        QTRY_COMPARE(QApplication::focusWidget(), sub->path_edit());
        type_text(QStringLiteral("/usr/bin/djview4"));
        // A path is enough to enable OK; the command is still empty at this point.
        QVERIFY(sub->ok_button()->isEnabled());
        sub->command_edit()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), sub->command_edit());
        type_text(QStringLiteral("-page=<page> <file>"));
        QTest::mouseClick(sub->ok_button(), Qt::LeftButton);
      });
    });
    right_click(djvu->viewport(), QPoint(20, 20));
    QCOMPARE(caption, QStringLiteral("DJVU閱讀器"));
    QCOMPARE(djvu->rowCount(), 1);
    QCOMPARE(model.config().reader_lists[1], (std::vector<ReaderEntry>{{"/usr/bin/djview4", "-page=<page> <file>"}}));

    // A double click edits a row; the default row keeps its path.
    QTableWidget* pdf = dialog.list(ReaderFamily::kPdf);
    // On the default row only the command can change, so the result goes into default_templates
    // and the reader list stays as it was.
    when_shown([](QWidget* w) {
      auto* sub = qobject_cast<CDlgSelReader*>(w);
      QVERIFY(sub);
      QVERIFY(sub->path_edit()->isReadOnly());
      QVERIFY(!sub->browse_button()->isEnabled());
      sub->command_edit()->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), sub->command_edit());
      sub->command_edit()->selectAll();
      type_text(QStringLiteral("<file> -p <page>"));
      QTest::mouseClick(sub->ok_button(), Qt::LeftButton);
    });
    // The listed reader in row 1 starts out selected, so a plain click moves the selection to row
    // 0 before the double click.
    QTest::mouseClick(pdf->viewport(), Qt::LeftButton, {}, row_point(pdf, 0));
    QTest::mouseDClick(pdf->viewport(), Qt::LeftButton, {}, row_point(pdf, 0));
    QTest::mouseRelease(pdf->viewport(), Qt::LeftButton, {}, row_point(pdf, 0));
    QCOMPARE(model.config().default_templates[0], std::string("<file> -p <page>"));
    QCOMPARE(pdf->item(0, 1)->text(), QStringLiteral("<file> -p <page>"));

    // "移除" on the selected row; the default row cannot be removed.
    QTest::mouseClick(pdf->viewport(), Qt::LeftButton, {}, row_point(pdf, 1));
    // With a listed reader selected the menu has a second entry, "移除", which is index 1 for pick.
    when_shown([](QWidget* menu) {
      QCOMPARE(qobject_cast<QMenu*>(menu)->actions().size(), 2);
      pick(menu, 1);
    });
    right_click(pdf->viewport(), row_point(pdf, 1));
    QCOMPARE(pdf->rowCount(), 1);
    QVERIFY(model.config().reader_lists[0].empty());
    when_shown([](QWidget* menu) { QCOMPARE(qobject_cast<QMenu*>(menu)->actions().size(), 1); });
    right_click(pdf->viewport(), row_point(pdf, 0));
  }

  void readerPathNoteAndBrowse() {
    CDlgSelReader dialog(QStringLiteral("PDF閱讀器"), ReaderFamily::kPdf, {"/no/such/reader", ""}, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!dialog.path_note().isEmpty());
    // Browse offers executable files only, starting where programs live.
    QString folder;
    bool executables_only = false;
    // The findings are stored in locals and checked after the click, because a failed check inside
    // the callback would return only from the callback. Rejecting the chooser must leave the typed
    // path alone.
    when_shown([&](QWidget* w) {
      auto* chooser = qobject_cast<QFileDialog*>(w);
      QVERIFY(chooser);
      executables_only = chooser->filter().testFlag(QDir::Executable) && chooser->filter().testFlag(QDir::Files);
      folder = chooser->directory().absolutePath();
      chooser->reject();
    });
    QTest::mouseClick(dialog.browse_button(), Qt::LeftButton);
    QVERIFY(executables_only);
    QCOMPARE(folder, QStringLiteral("/usr/bin"));
    QCOMPARE(dialog.path_edit()->text(), QStringLiteral("/no/such/reader"));  // cancelled: kept
    // A path typed that names an executable clears the note.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.path_edit()->setFocus();
    dialog.path_edit()->selectAll();
    type_text(QStringLiteral("/bin/sh"));
    QVERIFY(dialog.path_note().isEmpty());
  }

  // One model and one dialog carry their state through the whole test, so the steps depend on
  // their order: the three rows unchecked first are the ones that later get start page 7, and both
  // results are read again at the end from the editions that apply_to fills.
  void volumeListChecksAndStartPages() {
    FolderSettingsModel model(default_editions());
    CDlgFolders dialog(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableView* list = dialog.volume_list();
    QCOMPARE(list->model()->rowCount(), 48);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("册號"));
    // The number shown at row 3 is padded to two digits here. The second edition pads to four, as
    // "0007" at its row 7 further down.
    QCOMPARE(list->model()->index(3, 0).data().toString(), QStringLiteral("03"));
    // Rows 1 to 3 selected with the keyboard's shift, then one check box
    // clicked: all three go.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_point(list, 1) + QPoint(40, 0));
    // The offset of 40 pixels keeps the click away from the check box, so it only extends the
    // selection from row 1 to row 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, row_point(list, 3) + QPoint(40, 0));
    QCOMPARE(dialog.selected_rows().size(), 3u);
    const QRect box = list->visualRect(list->model()->index(2, 0));
    // This click lands 10 pixels from the left edge of the cell, on the check box of row 2. Rows 1
    // and 3 follow because they are selected, which leaves 48 - 3 = 45 present.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
    QCOMPARE(dialog.counts_text(), QStringLiteral("總數：48册 實際：45册 缺少：3册"));
    QVERIFY(!model.present(1) && !model.present(2) && !model.present(3));
    // A right click on a selected row: the start page of all three, the
    // dialog prefilled with their common value.
    int prefill = 0;
    when_shown([&prefill](QWidget* w) {
      auto* start = qobject_cast<CDlgStartPage*>(w);
      QVERIFY(start);
      // Read before anything is typed, so it is the value the dialog opened with: 4, which the
      // three selected rows share.
      prefill = start->page_edit()->value();
      start->page_edit()->setFocus();
      // The spin box's focus is its line edit's.
      QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == start->page_edit() ||
                                                  QApplication::focusWidget()->parentWidget() == start->page_edit()));
      // Selecting the old value makes the typed 7 replace the 4 instead of being added to it.
      start->page_edit()->selectAll();
      type_text(QStringLiteral("7"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // Row 2 lies inside the selection, so the right click keeps all three rows selected. Row 4
    // lies outside it and stays at 4.
    right_click(list->viewport(), row_point(list, 2));
    QCOMPARE(prefill, 4);
    QCOMPARE(model.start_page(1), 7);
    QCOMPARE(model.start_page(3), 7);
    QCOMPARE(model.start_page(4), 4);
    QCOMPARE(list->model()->index(3, 1).data().toInt(), 7);
    // Rows with different start pages open the dialog at 1.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("selectAll")), Qt::LeftButton);
    QCOMPARE(dialog.selected_rows().size(), 48u);
    // The selection now mixes start page 7 from the edited rows with 4 from row 4, so there is no
    // common value to show. Rejecting the dialog leaves the pages as they are, which the last
    // checks on the start page depend on.
    when_shown([&prefill](QWidget* w) {
      prefill = qobject_cast<CDlgStartPage*>(w)->page_edit()->value();
      qobject_cast<QDialog*>(w)->reject();
    });
    right_click(list->viewport(), row_point(list, 0));
    QCOMPARE(prefill, 1);
    // Switching editions keeps each one's folder; OK takes the typed one.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.folder_edit()->setFocus();
    type_text(QStringLiteral("/scans/a"));
    dialog.edition_combo()->setFocus();
    // A key press on the combo box changes the edition at once. The folder typed so far has to be
    // stored at that moment, because the edit and the list are refilled for the other edition.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(dialog.folder_edit()->text(), QString());
    QCOMPARE(list->model()->rowCount(), 1120);
    QCOMPARE(list->model()->index(7, 0).data().toString(), QStringLiteral("0007"));
    dialog.folder_edit()->setFocus();
    type_text(QStringLiteral("/scans/b"));
    dialog.edition_combo()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(dialog.folder_edit()->text(), QStringLiteral("/scans/a"));
    // The first edition's folder is in the edit when OK is taken, while the second one was stored
    // when the combo box moved away from it. Both must reach the editions through the model.
    dialog.accept();
    std::vector<EditionInfo> editions = default_editions();
    model.apply_to(editions);
    QCOMPARE(editions[0].folder, std::u16string(u"/scans/a"));
    QCOMPARE(editions[1].folder, std::u16string(u"/scans/b"));
    QCOMPARE(editions[0].start_pages[2], 7);
    QVERIFY(editions[0].missing[2]);
  }
};

// Supplies main and the QApplication that widgets need. The moc output is included below because a
// class with Q_OBJECT that is defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
