/*
 * Checks the author table of a whole catalogue opened from disk: it starts as the table stored in
 * the file, and can be rebuilt from the lines or taken from the cache. The fixture writes a real
 * catalogue file, and each DirBase must open it before building or loading.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "author_fixture.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/utf16.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using testing_support::render;

// An author catalogue whose stored author table is not the one its lines
// give, so that every outcome can be told apart.
class DirBaseAuthorsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvel-dirbase-authors-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "base");
    path_ = (dir_ / "VeltarAuthor.sdd").string();
    alias_first_ = AuthorAliasMap().entries()[0].first;
    alias_second_ = AuthorAliasMap().entries()[0].second;
    built_ = to_utf8(u"十六國_後秦(姚秦)[乙:0 甲:0] 唐[" + alias_first_ + u":1] 宋[" + alias_second_ + u":2]");

    writers::CatalogueRecord c;
    c.title = c.name = u"著者";
    c.years_mode = 1;   // "MUL_YEARS"
    c.author_mode = 1;  // "AB_AUTHOR"
    c.columns = {u"經號", u"經名", u"行號", u"著者"};
    // Counts from 0 and must match the place of the author text in both the column names and the
    // values of each line.
    c.author_column = 3;
    c.parts = {{{{1, 0}}, u"著者"}};
    writers::BookRecord book;
    book.name = u"經名著者表";
    const std::u16string fields[] = {u"【姚秦】甲共乙", u"【唐】" + alias_first_, u"【宋】" + alias_second_};
    for (uint32_t i = 0; i < 3; ++i) {
      writers::LineRecord l;
      l.values = {u"1", u"題", u"0", fields[i]};
      // Refers to line i, which works because the lines are added in the same order.
      book.children.push_back({0, i});
      c.lines.push_back(l);
    }
    c.books.push_back(book);
    c.authors = {{u"存", {{u"存者", {{0, 2}, {0, 9}}}}}};
    std::string error;
    ASSERT_TRUE(writers::write_catalogue(path_, c, &error)) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string shown(const DirBase& d) const { return to_utf8(render(d.author_table())); }

  fs::path dir_;
  std::string path_;
  std::u16string alias_first_, alias_second_;
  std::string built_;  // the table the lines give
};

TEST_F(DirBaseAuthorsTest, Open_KeepsTheStoredTable_BuildReplacesIt) {
  DirBase d;
  ASSERT_TRUE(d.open(path_));
  EXPECT_EQ(shown(d), "存[存者:2,-]");
  d.build_author_table();
  EXPECT_EQ(shown(d), built_);
  // Each name lists its own line first and then that of its alias, hence the reversed order for
  // the second name.
  EXPECT_EQ(render(d.lines_of_author(alias_first_)), u"1,2");
  EXPECT_EQ(render(d.lines_of_author(alias_second_)), u"2,1");
  EXPECT_EQ(render(d.lines_of_author(u"甲")), u"0");
}

TEST_F(DirBaseAuthorsTest, LoadOrBuild_WritesTheCacheThenLoadsIt) {
  const std::string cache = author_cache_file(path_);
  ASSERT_EQ(cache, (dir_ / "base" / "VeltarAuthor.ide").string());
  {
    DirBase d;
    ASSERT_TRUE(d.open(path_));
    EXPECT_EQ(d.load_or_build(), AuthorTableOrigin::kBuiltAndCached);
    EXPECT_EQ(shown(d), built_);
  }
  ASSERT_TRUE(fs::exists(cache));
  // Both files may have been written within the same clock tick, and an equal time would not count
  // as newer.
  fs::last_write_time(cache, fs::last_write_time(path_) + std::chrono::seconds(5));
  // A fresh object, created after the first is gone, can get the table from the files alone.
  DirBase d;
  ASSERT_TRUE(d.open(path_));
  EXPECT_EQ(d.load_or_build(), AuthorTableOrigin::kLoadedFromCache);
  EXPECT_EQ(shown(d), built_);
  // The alias lookup must also work after a load, when no build has filled it.
  EXPECT_EQ(render(d.lines_of_author(alias_second_)), u"2,1");
}

}  // namespace
}  // namespace corvel
