// The rules of the two settings dialogs, on their plain models.
#include <gtest/gtest.h>

#include "scans/edition_info.h"
#include "shell/scans/folder_settings_model.h"
#include "shell/scans/reader_setup_model.h"

using namespace corvel;

namespace {

std::vector<bool> presence(const FolderSettingsModel& m) {
  std::vector<bool> p;
  for (int r = 0; r < m.row_count(); ++r) p.push_back(m.present(r));
  return p;
}

TEST(FolderSettingsModel, ListsTheDefaultEditionsWithTheirLabels) {
  FolderSettingsModel m(default_editions());
  ASSERT_EQ(m.edition_count(), 3);
  EXPECT_EQ(m.row_count(), 48);
  EXPECT_EQ(m.row_label(0), u"00");
  EXPECT_EQ(m.row_label(47), u"47");
  EXPECT_EQ(m.start_page(0), 29);
  EXPECT_EQ(m.start_page(1), 4);
  m.select_edition(1);
  EXPECT_EQ(m.row_count(), 1120);
  EXPECT_EQ(m.row_label(7), u"0007");  // more than 1000 volumes: four digits
  m.select_edition(5);                 // out of range: stays
  EXPECT_EQ(m.current_edition(), 1);
  EXPECT_EQ(m.counts().total, 1120);
  EXPECT_EQ(m.counts().missing, 0);
}

TEST(FolderSettingsModel, ACheckBoxActsOnEverySelectedRowWhenItIsOneOfThem) {
  struct Case {
    int clicked;
    std::vector<int> selected;
    std::vector<int> changed;
  };
  const Case cases[] = {
      {2, {}, {2}},            // no selection: the row alone
      {2, {2}, {2}},           // only itself selected
      {2, {1, 2, 4}, {1, 2, 4}},  // one of several: all of them
      {3, {1, 2, 4}, {3}},     // outside the selection: the row alone
      {99, {1, 2}, {}},        // no such row
  };
  for (const Case& c : cases) {
    FolderSettingsModel m(default_editions());
    m.select_edition(2);
    EXPECT_EQ(m.toggle(c.clicked, c.selected), c.changed) << c.clicked;
    for (int r : c.changed) EXPECT_FALSE(m.present(r));
    EXPECT_EQ(m.counts().missing, static_cast<int>(c.changed.size()));
    EXPECT_EQ(m.counts().present, 36 - static_cast<int>(c.changed.size()));
  }
  // The selected rows take the clicked row's new state, whatever theirs was.
  FolderSettingsModel m(default_editions());
  m.toggle(1, {});
  EXPECT_EQ(m.toggle(2, {1, 2, 3}), (std::vector<int>{2, 3}));
  EXPECT_FALSE(m.present(1));
  EXPECT_FALSE(m.present(3));
  EXPECT_EQ(m.toggle(3, {1, 2, 3}), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(presence(m)[1] && presence(m)[2] && presence(m)[3]);
}

TEST(FolderSettingsModel, StartPagesForOneRowOrTheSelection) {
  FolderSettingsModel m(default_editions());
  EXPECT_EQ(FolderSettingsModel::rows_acted_on(0, {0, 1}), (std::vector<int>{0, 1}));
  EXPECT_EQ(FolderSettingsModel::rows_acted_on(5, {0, 1}), (std::vector<int>{5}));
  EXPECT_EQ(m.start_page_prefill({0}), 29);
  EXPECT_EQ(m.start_page_prefill({1, 2}), 4);   // common value
  EXPECT_EQ(m.start_page_prefill({0, 1}), 1);   // they differ
  EXPECT_EQ(m.start_page_prefill({}), 1);
  m.set_start_page({1, 2}, 12);
  EXPECT_EQ(m.start_page(1), 12);
  EXPECT_EQ(m.start_page(2), 12);
  EXPECT_EQ(m.start_page(3), 4);
  m.set_start_page({3}, -5);  // kept within the range
  EXPECT_EQ(m.start_page(3), kMinStartPage);
}

TEST(FolderSettingsModel, FoldersStayWithTheirEditionAndApplyBack) {
  std::vector<EditionInfo> editions = default_editions();
  editions[2].volume_count = 3;  // lists shorter than the count are sized up
  editions[2].missing.clear();
  editions[2].start_pages = {44};
  FolderSettingsModel m(editions);
  m.set_folder(u"/scans/中華");
  m.select_edition(2);
  EXPECT_EQ(m.folder(), u"");
  EXPECT_EQ(m.row_count(), 3);
  EXPECT_EQ(m.start_page(2), 1);
  m.set_folder(u"/scans/Ashgrove");
  m.toggle(1, {});
  m.select_edition(0);
  EXPECT_EQ(m.folder(), u"/scans/中華");
  m.apply_to(editions);
  EXPECT_EQ(editions[0].folder, u"/scans/中華");
  EXPECT_EQ(editions[1].folder, u"");
  EXPECT_EQ(editions[2].folder, u"/scans/Ashgrove");
  EXPECT_EQ(editions[2].missing, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(editions[2].start_pages, (std::vector<int>{44, 1, 1}));
}

TEST(FolderSettingsModel, NoEditionsStillGivesAnEmptyList) {
  FolderSettingsModel m({});
  EXPECT_EQ(m.edition_count(), 1);
  EXPECT_EQ(m.row_count(), 0);
  EXPECT_EQ(m.toggle(0, {}), std::vector<int>{});
  std::vector<EditionInfo> none;
  m.apply_to(none);
  EXPECT_TRUE(none.empty());
}

ReaderConfig sample_config() {
  ReaderConfig c;
  c.default_paths[0] = "/usr/bin/atril";
  c.default_templates[0] = "--page-index=<page> <file>";
  c.reader_lists[0] = {{"/usr/bin/zathura", "-P <page> <file>"}, {"/usr/bin/mupdf", "<file> <page>"}};
  c.selected_indexes[0] = 1;
  c.reader_lists[3] = {{"/opt/caj/CAJViewer.exe", "<file>page=<page>"}};  // no default reader
  c.selected_indexes[3] = -1;
  return c;
}

TEST(ReaderSetupModel, TheDefaultReaderComesFirst) {
  ReaderSetupModel m(sample_config());
  const std::vector<ReaderRow> rows = m.rows(ReaderFamily::kPdf);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].is_default);
  EXPECT_EQ(rows[0].path, "/usr/bin/atril");
  EXPECT_EQ(rows[2].second_field, "<file> <page>");
  EXPECT_EQ(m.selected_row(ReaderFamily::kPdf), 2);
  // Without a default path the list is the user's readers alone, and the
  // default reader (-1) has no row to show selected.
  EXPECT_EQ(m.row_count(ReaderFamily::kCaj), 1);
  EXPECT_EQ(m.selected_row(ReaderFamily::kCaj), -1);
  EXPECT_EQ(m.row_count(ReaderFamily::kDjvu), 0);
  EXPECT_EQ(m.selected_row(ReaderFamily::kDjvu), -1);
}

TEST(ReaderSetupModel, SelectingARowSetsTheSelectedIndex) {
  struct Case {
    ReaderFamily family;
    int row;
    int index;
  };
  const Case cases[] = {
      {ReaderFamily::kPdf, 0, -1},   // the default row
      {ReaderFamily::kPdf, 1, 0},    // the list, one row down
      {ReaderFamily::kPdf, 2, 1},
      {ReaderFamily::kPdf, 3, 1},    // no such row: unchanged
      {ReaderFamily::kCaj, 0, 0},    // no default row
  };
  for (const Case& c : cases) {
    ReaderSetupModel m(sample_config());
    m.select_row(c.family, c.row);
    EXPECT_EQ(m.config().selected_indexes[family_index(c.family)], c.index) << c.row;
  }
}

TEST(ReaderSetupModel, AddRemoveAndEditRows) {
  ReaderSetupModel m(sample_config());
  EXPECT_FALSE(m.add_reader(ReaderFamily::kPdf, {"", "<file>"}));  // no path: not added
  EXPECT_TRUE(m.add_reader(ReaderFamily::kPdf, {"/usr/bin/qpdfview", "<file>#<page>"}));
  EXPECT_EQ(m.row_count(ReaderFamily::kPdf), 4);
  EXPECT_EQ(m.config().reader_lists[0].back().path, "/usr/bin/qpdfview");
  // Removing the selected last row keeps the index, which now points past
  // the list and is shown (and used) as the last row.
  m.select_row(ReaderFamily::kPdf, 3);
  EXPECT_FALSE(m.can_remove(ReaderFamily::kPdf, 0));  // the default row stays
  EXPECT_TRUE(m.can_remove(ReaderFamily::kPdf, 3));
  m.remove_row(ReaderFamily::kPdf, 3);
  EXPECT_EQ(m.config().selected_indexes[0], 2);
  EXPECT_EQ(m.selected_row(ReaderFamily::kPdf), 2);
  m.remove_row(ReaderFamily::kPdf, 0);  // ignored
  EXPECT_EQ(m.row_count(ReaderFamily::kPdf), 3);
  // The default row takes a new template but keeps the desktop's path.
  m.update_row(ReaderFamily::kPdf, 0, {"/elsewhere/reader", "-p <page> <file>"});
  EXPECT_EQ(m.config().default_paths[0], "/usr/bin/atril");
  EXPECT_EQ(m.config().default_templates[0], "-p <page> <file>");
  m.update_row(ReaderFamily::kPdf, 1, {"/usr/bin/evince", "-i <page> <file>"});
  EXPECT_EQ(m.config().reader_lists[0][0], (ReaderEntry{"/usr/bin/evince", "-i <page> <file>"}));
}

TEST(ReaderSetupModel, EmbeddedChoiceForPdfAndDjvuOnly) {
  ReaderSetupModel m(sample_config());
  m.set_embedded(ReaderFamily::kPdf, false);
  m.set_embedded(ReaderFamily::kDjvu, true);
  m.set_embedded(ReaderFamily::kCaj, true);  // cannot be embedded: ignored
  m.set_embedded_template(ReaderFamily::kPdf, "<file>#page=<page>");
  m.set_embedded_template(ReaderFamily::kImageBooks, "ignored");
  EXPECT_TRUE(m.config().djvu_embedded);
  EXPECT_FALSE(m.config().pdf_embedded);
  EXPECT_EQ(m.config().embedded_templates[0], "<file>#page=<page>");
  EXPECT_EQ(m.config().embedded_templates[2], "");
  EXPECT_FALSE(m.embedded(ReaderFamily::kCaj));
}

}  // namespace
