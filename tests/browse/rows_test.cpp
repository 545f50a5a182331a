// What the grids write into their cells, the lazy writing of rows, and the
// author browser's name rules.
#include <QComboBox>
#include <QScrollBar>
#include <QtTest>

#include "browse_fixture.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/grid/grid_rows.h"
#include "shell/search/author_browser_model.h"
#include "shell/tree/tree_caption.h"
#include "shell/tree/tree_item_data.h"

using namespace corvel;

namespace {
// Checks the grids' text helpers against tables of input and expected result, then drives real
// TViewGridList widgets over small catalogues. Each widget case writes a .sdd into a temporary
// folder, opens it in a DirBase, fills a grid from its top and compares what the grid and its
// model report. The DirBase is declared before the grid, so it outlives the widget that was filled
// from it. Every slot makes its own data, so the slots do not depend on one another's order.
QString qt(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

class RowsTest : public QObject {
  Q_OBJECT

 private slots:
  void serialNumbers_areFiveDigitsAtLeast_andReadBack() {
    const std::pair<int, const char16_t*> cases[] = {{0, u"00001"}, {41, u"00042"}, {99998, u"99999"}, {123455, u"123456"}};
    for (const auto& [line, serial] : cases) {
      QCOMPARE(qt(serial_number(line)), qt(serial));
      QCOMPARE(line_of_serial(serial), line);
    }
    QCOMPARE(line_of_serial(u""), -1);
    QCOMPARE(line_of_serial(u"abc"), -1);
    // A number too large for an int stops at the largest one, 0x7FFFFFFF, and subtracting one
    // gives 0x7FFFFFFE. The result therefore cannot wrap to a negative value and be taken for the
    // -1 of unreadable text.
    QCOMPARE(line_of_serial(u"99999999999999"), 0x7FFFFFFE);
  }

  void itemData_putsTheKindInTheTopByte() {
    QCOMPARE(encode_tree_item(kBookKind, 5), 0x01000005u);
    QCOMPARE(tree_item_kind(0x02000000u), int(kPartKind));
    // 0xABCDEF uses all 24 bits below the kind, so an index above 0xFFFFFF would run into the top
    // byte.
    QCOMPARE(tree_item_index(encode_tree_item(kLineKind, 0xABCDEF)), 0xABCDEF);
  }

  void textTitle_dropsTheMarkAndCatalogueNumber_andCutsAtTheDash() {
    // The C goes only when digits and then more text follow it: C12 would leave nothing and Cao
    // has no digits, so both stay whole. The number may have any length, as C7 shows, and a dash
    // in first place does not cut, since the title would be empty.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C000096鸡鸣", u"鸡鸣"},        {u"C001725守歲-卷一", u"守歲"}, {u"C12", u"C12"},
        {u"Cao經", u"Cao經"},             {u"-C001經", u"-C001經"},     {u"明月經", u"明月經"},
        {u"C7明-月", u"明"},              {u"", u""}};
    for (const auto& [in, out] : cases) QCOMPARE(qt(text_title(in)), qt(out));
  }

  void variantTable_swapsCharacterByCharacter() {
    // Both members of a pair change in one pass, so 注註 becomes 註注. Replacing one character
    // throughout and then the other would leave two alike.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"注註", u"註注"}, {u"法真", u"法眞"}, {u"略畧", u"畧略"}, {u"玄奘", u"玄奘"}, {u"", u""}};
    for (const auto& [in, out] : cases) QCOMPARE(qt(apply_author_variants(in)), qt(out));
  }

  void columnWidth_is18PixelsPerCharacterAtLeast190() {
    QCOMPARE(browser_column_width({}), 190);
    // The longest name has 12 characters, giving 216 pixels. Names of up to ten characters (180)
    // stay at the minimum of 190.
    QCOMPARE(browser_column_width({u"唐", u"十一個字的一個很長的名字"}), 18 * 12);
  }

  void sizeMarks_cutTheTextIntoSmallAndNormalRuns() {
    // ¤u begins small text and §u ends it, and neither mark is kept in a run. The last ¤u is never
    // closed, so its run stays small to the end of the text.
    const auto runs = sized_runs(u"經¤u小字§u大¤u尾");
    QCOMPARE(runs.size(), size_t(4));
    QCOMPARE(qt(runs[1].text), QStringLiteral("小字"));
    QVERIFY(!runs[0].small && runs[1].small && !runs[2].small && runs[3].small);
    QCOMPARE(qt(without_size_marks(u"經¤u小字§u大")), QStringLiteral("經小字大"));
    QCOMPARE(qt(without_size_marks(u"plain")), QStringLiteral("plain"));
  }

  // A title-author list of 20000 lines writes only the rows on screen, also
  // after scrolling to the end.
  void largeGrid_writesOnlyTheRowsDrawn() {
    auto dir = browse_test::make_temp_folder("large");
    writers::CatalogueRecord c;
    c.title = c.name = u"大";
    c.columns = {u"經名", u"著者", u"行號", u"備"};
    c.title_column = 0;
    writers::BookRecord book;
    book.name = u"全";
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
      // The second number is the line's position in c.lines, so child i and the line pushed with
      // it must stay in step.
      book.children.push_back({0, static_cast<uint32_t>(i)});
      c.lines.push_back(browse_test::line(std::u16string(u"經").append(serial_number(i)), u"著者", u"1"));
    }
    c.books = {book};
    c.parts = {{{{1, 0}}, u"大"}};
    QVERIFY(writers::write_catalogue((dir / "Big.sdd").string(), c));
    DirBase big;
    QVERIFY(big.open((dir / "Big.sdd").string()));

    TViewGridList grid;
    grid.resize(500, 300);
    grid.show();
    grid.fill_title_author_list(&big, {}, big.top());
    QCOMPARE(grid.row_count(), n);
    // grab() paints the widget at once, without waiting for the event loop, and painting is what
    // makes the model write rows.
    grid.grab();
    const int first = grid.list_model()->formatted_rows();
    QVERIFY2(first > 0 && first < 40, qPrintable(QString::number(first)));
    QVERIFY(grid.list_model()->row_formatted(0));
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.grab();
    QVERIFY(grid.list_model()->row_formatted(n - 1));
    // The scroll bar jumps straight to the end, so row 10000 is never drawn. The limit of 80 below
    // is two screens of fewer than 40 rows.
    QVERIFY(!grid.list_model()->row_formatted(n / 2));
    QVERIFY(grid.list_model()->formatted_rows() < 80);
    // Widths measured from the rows on screen, the last column taking the rest.
    const auto& widths = grid.column_widths();
    QCOMPARE(widths.size(), size_t(4));
    int sum = 0;
    for (int w : widths) sum += w;
    QCOMPARE(sum, grid.viewport()->width());
    browse_test::fs::remove_all(dir);
  }

  void columnFitting_givesWhatRemainsToTheLastColumnOrTheFirstThatDoesNotFit() {
    auto dir = browse_test::make_temp_folder("fit");
    QVERIFY(browse_test::write_corpus(dir));
    DirBase authors;
    QVERIFY(authors.open((dir / "VeltarAuthor.sdd").string()));
    TViewGridList grid;
    grid.resize(400, 200);
    grid.show();
    grid.fill_title_author_list(&authors, {50, 100, 60, 70}, authors.top());
    const int w = grid.viewport()->width();
    // The first three widths are kept and add up to 210. The last column gets the rest of the
    // viewport in place of the 70 passed in.
    QCOMPARE(grid.column_widths(), (std::vector<int>{50, 100, 60, w - 210}));
    // On screen the title column takes what the last one has beyond its
    // natural width.
    QVERIFY(grid.columnWidth(3) < w - 210);
    // column_widths() reports the fitted widths, while columnWidth() is what the view shows.
    // Pixels only move between columns 1 and 3, so their sum must not change.
    QCOMPARE(grid.columnWidth(1) + grid.columnWidth(3), 100 + w - 210);
    QCOMPARE(grid.columnWidth(2), 60);
    grid.fill_title_author_list(&authors, {50, 1000, 60}, authors.top());  // grown with a 0
    // 50 and 1000 together exceed the viewport, so the second column is cut to what is left and
    // the columns after it get 0.
    QCOMPARE(grid.column_widths(), (std::vector<int>{50, w - 50, 0, 0}));

    // Filled while hidden, the grid is fitted once it has its width.
    TViewGridList hidden;
    hidden.resize(400, 200);
    hidden.fill_title_author_list(&authors, {50, 100, 60, 70}, authors.top());
    QCOMPARE(hidden.column_widths(), (std::vector<int>{50, 100, 60, 70}));
    hidden.show();
    QCOMPARE(hidden.column_widths(), (std::vector<int>{50, 100, 60, hidden.viewport()->width() - 210}));
    browse_test::fs::remove_all(dir);
  }

  void volumeList_opensOnASecondClickForABookOfSeveralVolumes() {
    auto dir = browse_test::make_temp_folder("volumes");
    writers::CatalogueRecord c;
    c.title = c.name = u"冊";
    c.columns = {u"經名", u"著者", u"行號", u"備"};
    c.title_column = 0;
    writers::BookRecord many, one;
    many.name = u"多";
    many.children = {{0, 0}};
    // The first volume has no label and is offered by its position as 第1册, while the second shows
    // its own label, 12上. The other book has no entries and so offers no choices.
    many.entries = {{u"", u"", false, false, 0, u""}, {u"12上", u"", false, false, 0, u"b.pdf"}};
    one.name = u"一";
    one.children = {{0, 1}};
    c.books = {many, one};
    c.parts = {{{{1, 0}, {1, 1}}, u"冊"}};
    c.lines = {browse_test::line(u"多經", u"", u"1"), browse_test::line(u"一經", u"", u"1")};
    c.lines[0].book_index = 0;
    c.lines[1].book_index = 1;
    QVERIFY(writers::write_catalogue((dir / "V.sdd").string(), c));
    DirBase d;
    QVERIFY(d.open((dir / "V.sdd").string()));
    QCOMPARE(volume_choices(*d.line(0)), (std::vector<std::u16string>{u"第1册", u"12上"}));
    QVERIFY(volume_choices(*d.line(1)).empty());
    QCOMPARE(volume_number(u"12上"), 12);
    // The number is read from leading digits, so a label that begins with another character gives
    // 0.
    QCOMPARE(volume_number(u"第1册"), 0);

    TViewGridList grid;
    grid.resize(400, 200);
    grid.show();
    grid.fill_title_author_list(&d, {}, d.top());
    std::vector<int> chosen;
    QObject::connect(&grid, &CBookListCtrl::volume_chosen, [&](TLine*, int v) { chosen.push_back(v); });
    int activations = 0;
    QObject::connect(&grid, &CBookListCtrl::row_activated, [&](int, DirBase*, int) { ++activations; });
    const QPoint cell = grid.visualRect(grid.model()->index(1, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(!grid.volume_list());  // one volume: no list
    const QPoint many_cell = grid.visualRect(grid.model()->index(0, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, many_cell);
    QVERIFY(!grid.volume_list());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, many_cell);
    auto* list = qobject_cast<QComboBox*>(grid.volume_list());
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    // The signal is emitted directly in place of a pick from the popup. Position 1 is the label
    // 12上, and what reaches volume_chosen is its number 12, not the position.
    emit list->activated(1);
    QCOMPARE(chosen, (std::vector<int>{12}));
    // Four clicks on two rows give two activations, so not every click activates a row.
    QCOMPARE(activations, 2);
    browse_test::fs::remove_all(dir);
  }
};

QTEST_MAIN(RowsTest)
#include "rows_test.moc"
