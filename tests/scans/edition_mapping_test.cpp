// edition_page and book_page on a small catalogue with three edition folders.
#include <gtest/gtest.h>

#include "scans/catalogue_editions.h"
#include "scans/open_page.h"
#include "scan_fixture.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using namespace scan_test;

std::vector<FixtureLine> fixture_lines() {
  return {
      {u"序", u"1", u"1/10,天一5,1/3", true, {1, 2}},  // 0
      {u"一", u"7", u"", false, {}},                    // 1: takes its parent's
      {u"二", u"3*12", u"2/10,地二7,2/3", false, {}},   // 2
      {u"三", u"", u"3/5,,4/1", false, {}},            // 3: volume 3 of edition 0
      {u"四", u"", u"", true, {5}},                     // 4: takes its first child's
      {u"五", u"9", u",,5/12", false, {}},              // 5
      {u"六", u"", u"1/,天一,1/", false, {}},           // 6: no page
      {u"-封面-", u"2", u"x/3,XX9,/4", false, {}},      // 7: no volume, unknown code
      {u"八", u"", u"4/2", false, {}},                 // 8
      {u"九", u"", u"2/abc,天一12,99/1", false, {}},    // 9
  };
}

std::vector<FixtureBook> fixture_books() {
  return {{u"甲經", {0, 3}, false, 10, u"甲.pdf"}, {u"乙經", {4, 6, 7}, false, 0, u"乙.uvz"},
          {u"丙經", {8, 9}, true, 0, u"丙.pdf"}};
}

class EditionMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(catalogue_.open(write_fixture_catalogue(dir_.path(), fixture_books(), fixture_lines())));
    for (int v = 1; v <= 10; ++v) touch(dir_ / ("e0/卷" + std::to_string(v) + ".pdf"));
    touch(dir_ / "e1/a/001.pdf");
    touch(dir_ / "e1/a/002.pdf");
    touch(dir_ / "e1/b/003.pdf");
    touch(dir_ / "e2/第01册/000001.pdg");
    for (int v = 2; v <= 5; ++v) touch(dir_ / ("e2/第0" + std::to_string(v) + "册.djvu"));
    {
      std::ofstream list(dir_ / "BrindleVeltar目錄.txt", std::ios::binary);
      list << "\xEF\xBB\xBF" << "0001天一\r\n0002地二\r\n0003玄三\r\n";
    }
    editions_.ensure_default_editions();
    for (int e = 0; e < 3; ++e) editions_.editions()[size_t(e)].folder = from_utf8(dir_ / ("e" + std::to_string(e)));
    editions_.editions()[0].missing[2] = true;  // volume 3
    ASSERT_EQ(editions_.read_volume_list(dir_ / "BrindleVeltar目錄.txt"), 3);
  }

  TempFolder dir_;
  DDir catalogue_;
  CatalogueEditions editions_{catalogue_};
};

struct MappingCase {
  int line, edition;
  const char* file;  // relative to the temporary folder; nullptr = fails
  const char* page;
};

TEST_F(EditionMapping, EditionPage_TableOfReferences) {
  const WalkOutcome walk = editions_.walk_folders();
  ASSERT_TRUE(walk.ok);
  EXPECT_EQ(walk.editions_walked, 3);
  const MappingCase cases[] = {
      {0, 0, "e0/卷1.pdf", "38"},   // page 10 of volume 1: 10 + 29 - 1
      {1, 0, "e0/卷1.pdf", "38"},   // climbs to its parent's reference
      {2, 0, "e0/卷2.pdf", "13"},   // volume 2 starts at page 4
      {3, 0, nullptr, nullptr},     // volume 3 is missing
      {8, 0, "e0/卷3.pdf", "5"},    // so volume 4 has the third file
      {6, 0, nullptr, nullptr},     // "1/" has no page
      {7, 0, nullptr, nullptr},     // "x/3" has no volume number
      {9, 0, nullptr, nullptr},     // "2/abc" has no page number
      {5, 0, nullptr, nullptr},     // no reference up or down
      {0, 1, "e1/a/001.pdf", "5"},  // code 天一
      {2, 1, "e1/a/002.pdf", "7"},
      {9, 1, "e1/a/001.pdf", "12"},
      {6, 1, nullptr, nullptr},     // a code without a page
      {7, 1, nullptr, nullptr},     // XX is not in the volume list
      {0, 2, "e2/第01册._pdg", "3"},  // image books keep the printed page
      {4, 2, "e2/第05册.djvu", "15"},  // descends to its first child: 12 + 4 - 1
      {7, 2, nullptr, nullptr},     // "/4": the volume number is missing
      {9, 2, nullptr, nullptr},     // volume 99 is beyond the edition
      {99, 0, nullptr, nullptr},    // no such line
      {0, 3, nullptr, nullptr},     // no such edition
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " edition " + std::to_string(c.edition));
    const PageLookup r = editions_.edition_page(c.line, c.edition);
    ASSERT_EQ(r.ok, c.file != nullptr) << r.reason;
    EXPECT_TRUE(r.message.empty());  // mapping failures are silent
    if (!c.file) continue;
    EXPECT_EQ(r.file, dir_ / c.file);
    EXPECT_EQ(r.page, c.page);
  }
}

TEST_F(EditionMapping, EditionPage_PdgBook_OpensNumberedPageFile) {
  editions_.walk_folders();
  const PageLookup r = editions_.edition_page(0, 2);
  ASSERT_TRUE(r.ok);
  ReaderConfig config;
  config.default_paths[family_index(ReaderFamily::kImageBooks)] = "/usr/bin/pdgreader";
  const OpenPagePlan plan = plan_open_page(config, r.file, r.page);
  EXPECT_EQ(plan.action, OpenPagePlan::Action::kStartReader);
  EXPECT_EQ(plan.arguments, std::vector<std::string>{dir_ / "e2/第01册/000003.pdg"});
}

TEST_F(EditionMapping, EditionPage_BeforeAnyWalk_Fails) {
  EXPECT_FALSE(editions_.edition_page(0, 0).ok);
}

TEST_F(EditionMapping, WalkFolders_FolderThatCannotBeEntered_StopsWithMessage) {
  editions_.editions()[1].folder = from_utf8(dir_ / "nowhere");
  const WalkOutcome walk = editions_.walk_folders();
  EXPECT_FALSE(walk.ok);
  EXPECT_EQ(walk.failed_edition, 1);
  EXPECT_EQ(walk.message, kInvalidEditionFolderMessage);
  EXPECT_FALSE(catalogue_.found());
  EXPECT_FALSE(catalogue_.busy());
  EXPECT_FALSE(fs::exists(dir_ / "base/Veltar.sds"));  // only a complete walk writes the settings
  EXPECT_TRUE(editions_.edition_page(0, 0).ok);     // edition 0 was walked before the stop
  EXPECT_FALSE(editions_.edition_page(0, 2).ok);
}

TEST_F(EditionMapping, WalkFolders_Complete_SetsFoundAndWritesSettings) {
  const WalkOutcome walk = editions_.walk_folders();
  EXPECT_TRUE(walk.settings_written);
  EXPECT_TRUE(catalogue_.found());
  EXPECT_FALSE(catalogue_.busy());
  EXPECT_EQ(catalogue_.collection_folder(), from_utf8(dir_ / "e2"));  // the last folder walked
  DDir reopened;
  ASSERT_TRUE(reopened.open(dir_ / "Veltar.sdc"));
  CatalogueEditions again(reopened);
  again.read_volume_list(dir_ / "BrindleVeltar目錄.txt");
  const WalkOutcome second = again.open_settings();
  EXPECT_TRUE(second.ok);
  ASSERT_EQ(again.editions().size(), 3u);
  EXPECT_TRUE(again.editions()[0].missing[2]);
  const PageLookup r = again.edition_page(8, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.file, dir_ / "e0/卷3.pdf");
}

TEST_F(EditionMapping, EditionsMenu_ListsOnlyEditionsWithFolders) {
  editions_.editions()[1].folder.clear();
  const auto menu = editions_.menu_entries();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].command, 45011);
  EXPECT_EQ(menu[0].caption, u"打開中華Veltar");
  EXPECT_EQ(menu[1].command, 45013);
  EXPECT_EQ(menu[1].caption, u"打開Ashgrove版Veltar");
}

TEST_F(EditionMapping, AuthorLine_MapsThroughColumnTwo) {
  editions_.walk_folders();
  TempFolder other;
  writers::CatalogueRecord a;
  a.title = a.name = u"著者";
  a.columns = {u"經名", u"著者", u"目錄行"};
  a.parts.push_back({{{0, 0}}, a.name});
  writers::LineRecord l;
  l.values = {u"二", u"", u"2"};
  a.lines.push_back(l);
  writers::write_catalogue(other / "a.sdd", a);
  DDir authors;
  ASSERT_TRUE(authors.open(other / "a.sdd"));
  const PageLookup r = editions_.edition_page_of_author_line(authors, 0, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.file, dir_ / "e0/卷2.pdf");
}

// ---- the collection mapping ----

TEST_F(EditionMapping, BookPage_CollectionFolderUnsetOrNotFound_GivesMessages) {
  PageLookup r = editions_.book_page(0, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kNoCollectionFolderMessage);
  catalogue_.set_collection_folder(u"/books");
  r = editions_.book_page(0, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kCollectionFolderNotFoundMessage);
}

TEST_F(EditionMapping, BookPage_TableOfLinesAndBooks) {
  catalogue_.set_collection_folder(u"/books");
  catalogue_.set_found(true);
  struct Case {
    int kind, index;
    const char* file;
    const char* page;
  } cases[] = {
      {0, 1, "/books/甲.pdf", "17"},           // page 7 + offset 10
      {0, 2, "/books/甲.pdf", "22"},           // "3*12": the text after "*"
      {0, 3, "/books/甲.pdf", "11"},           // no page: "1"
      {0, 4, "/books/乙.uvz", "9"},            // a heading takes its first child's page
      {0, 7, "/books/乙.uvz", "-封面-2"},      // image books carry the front-matter marker
      {1, 0, "/books/甲.pdf", ""},             // a book opens at its start
      {0, 8, nullptr, nullptr},                // the book is missing
      {1, 2, nullptr, nullptr},
      {1, 9, nullptr, nullptr},                // no such book
      {2, 0, nullptr, nullptr},                // not a line or a book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " index " + std::to_string(c.index));
    const PageLookup r = editions_.book_page(c.kind, c.index);
    ASSERT_EQ(r.ok, c.file != nullptr) << r.reason;
    if (!c.file) continue;
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.page, c.page);
  }
}

}  // namespace
}  // namespace corvel
