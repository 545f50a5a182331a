/*
 * Saves author tables to a cache file, reads them back, and checks when start-up may use that file
 * instead of building from the lines. The cache holds line indices, which loading turns back into
 * pointers into the line list it is given. load_or_build first looks at the file times and reads
 * the cache if it is newer than the catalogue; the outcome of that read then decides between using
 * it, rebuilding and rewriting it, or leaving everything alone. Tests therefore write the cache
 * first and set its time last, since a write would reset the time.
 */
#include "corpus/authors/author_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "author_fixture.h"
#include "text/archive.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using testing_support::AuthorLines;
using testing_support::render;
using Bytes = std::vector<uint8_t>;

std::string shown(const AuthorTable& table) { return to_utf8(render(table)); }

// A table the build would never produce from the fixture's lines, so that
// a load is told apart from a build.
AuthorTable sentinel_table() {
  AuthorTable t;
  t.dynasties.push_back(DynastyEntry{u"守", {AuthorEntry{u"守者", {}}}});
  return t;
}

// Gives each test a folder of its own, named after the test, so that tests running side by side do
// not touch each other's files. The catalogue file is a dummy that supplies a file time; the lines
// come from lines_.
class AuthorCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvel-authors-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "base");
    catalogue_ = (dir_ / "VeltarAuthor.sdd").string();
    cache_ = (dir_ / "base" / "VeltarAuthor.ide").string();
    std::ofstream(catalogue_) << "catalogue";
    lines_.add(u"【唐】甲");        // 0
    lines_.add(u"【宋】乙共丙");    // 1
    lines_.add(u"【唐】甲_【某朝】丁");  // 2
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Moves the cache's time against the catalogue's.
  void age_cache(std::chrono::seconds offset) {
    fs::last_write_time(cache_, fs::last_write_time(catalogue_) + offset);
  }
  // Uses EXPECT because the fatal ASSERT macros need a function that returns void. A failed read
  // is reported and the test goes on with whatever bytes were read.
  Bytes cache_bytes() const {
    Bytes b;
    EXPECT_TRUE(read_file_bytes(cache_, b));
    return b;
  }
  void write_cache(const Bytes& bytes) {
    std::ofstream out(cache_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs in joint-author mode, so a stamp or table meant to agree with it must come from
  // lines_.source(kAbAuthor) as well.
  AuthorTableOrigin run(AuthorTable& table) {
    return load_or_build(lines_.source(kAbAuthor), catalogue_, cache_, table, aliases_);
  }

  fs::path dir_;
  std::string catalogue_, cache_;
  AuthorLines lines_;
  AuthorAliasMap aliases_;
  static constexpr const char* kBuilt = "唐[甲:0,2] 宋[丙:1 乙:1] 某朝[丁:2]";
};

TEST_F(AuthorCacheTest, SaveThenLoad_GivesTheSameTableAndLines) {
  AuthorTable table;
  build_author_table(lines_.source(kAbAuthor), table, aliases_);
  ASSERT_EQ(shown(table), kBuilt);
  ASSERT_TRUE(save_author_cache(cache_, table));
  AuthorTable back;
  ASSERT_EQ(load_author_cache(cache_, lines_.lines(), back), AuthorCacheRead::kLoaded);
  EXPECT_EQ(shown(back), kBuilt);
  // Loading must give the very line object of the list, not a copy, so the pointers are compared.
  EXPECT_EQ(back.dynasties[0].authors[0].lines[1], lines_.line(2));

  const Bytes bytes = cache_bytes();
  ArchiveReader in(bytes);
  int32_t version;
  ASSERT_TRUE(in.read_i32(version));
  EXPECT_EQ(version, 10003);
}

TEST_F(AuthorCacheTest, Load_ReferencesBeyondTheLinesOrNotToLinesResolveToNone) {
  ArchiveWriter w;
  w.write_i32(10003);
  w.write_i32(1);
  w.write_string(u"唐");
  w.write_i32(1);
  w.write_i32(4);
  for (auto [kind, index] : {std::pair{0, 1}, {0, 3}, {1, 0}, {0, -1}}) {
    w.write_i32(kind);
    w.write_i32(index);
  }
  w.write_string(u"甲");
  ASSERT_TRUE(w.save(cache_));
  AuthorTable table;
  ASSERT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kLoaded);
  EXPECT_EQ(shown(table), "唐[甲:1,-,-,-]");
}

TEST_F(AuthorCacheTest, Load_OlderVersionMissingFileAndFolder_LeaveTheTableAlone) {
  ArchiveWriter w;
  w.write_i32(10002);
  w.write_i32(0);
  ASSERT_TRUE(w.save(cache_));
  AuthorTable table = sentinel_table();
  EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kOldVersion);
  EXPECT_EQ(load_author_cache(cache_ + ".none", lines_.lines(), table), AuthorCacheRead::kCannotOpen);
  // A folder exists but cannot be read as a file, and counts as unopenable just like a missing
  // one.
  EXPECT_EQ(load_author_cache(dir_.string(), lines_.lines(), table), AuthorCacheRead::kCannotOpen);
  EXPECT_EQ(shown(table), shown(sentinel_table()));
}

// The table is saved without a stamp on purpose: a stamped file cut right after the table would be
// a complete unstamped cache and would load. Cut 0 is the empty file, which opens and is corrupt
// rather than unopenable.
TEST_F(AuthorCacheTest, Load_CutAtEveryByte_IsCorruptAndLeavesTheTableAlone) {
  AuthorTable built;
  build_author_table(lines_.source(kAbAuthor), built, aliases_);
  ASSERT_TRUE(save_author_cache(cache_, built));
  const Bytes full = cache_bytes();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    write_cache(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    AuthorTable table = sentinel_table();
    EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kCorrupt) << "cut " << cut;
    EXPECT_EQ(shown(table), shown(sentinel_table())) << "cut " << cut;
  }
}

// Counts that no file of this size could back, or that are negative.
TEST_F(AuthorCacheTest, Load_ImpossibleCounts_AreCorrupt) {
  const int32_t huge = 0x7FFFFFFF;
  struct Case {
    const char* what;
    int32_t dynasties, authors, lines;
  };
  // The counts ahead of the tested one are valid, so reading gets as far as that field before it
  // fails. For example, "lines" passes one dynasty and one author and then meets 0x7FFFFFFF line
  // references in a file of a few dozen bytes.
  for (const Case& c : {Case{"dynasties", huge, 0, 0}, Case{"authors", 1, huge, 0}, Case{"lines", 1, 1, huge},
                        Case{"negative dynasties", -1, 0, 0}, Case{"negative authors", 1, -5, 0},
                        Case{"negative lines", 1, 1, -1}}) {
    ArchiveWriter w;
    w.write_i32(10003);
    w.write_i32(c.dynasties);
    w.write_string(u"唐");
    w.write_i32(c.authors);
    w.write_i32(c.lines);
    w.write_i32(0);
    w.write_i32(0);
    w.write_string(u"甲");
    ASSERT_TRUE(w.save(cache_));
    AuthorTable table;
    EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kCorrupt) << c.what;
    EXPECT_TRUE(table.dynasties.empty()) << c.what;
  }
}

TEST_F(AuthorCacheTest, Load_NarrowStringIsCorrupt) {
  // Little-endian 0x2713 is version 10003, followed by one dynasty, a length byte 2 with two
  // single-byte characters, and an author count of 0. The file would be complete if that string
  // form were accepted, so the string alone makes it corrupt.
  const Bytes bytes = {0x13, 0x27, 0, 0, 1, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0};
  write_cache(bytes);
  AuthorTable table;
  EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kCorrupt);
}

TEST_F(AuthorCacheTest, LoadOrBuild_NoCache_BuildsAndWritesIt) {
  AuthorTable table;
  EXPECT_EQ(run(table), AuthorTableOrigin::kBuiltAndCached);
  EXPECT_EQ(shown(table), kBuilt);
  AuthorTable back;
  // The cache written by load_or_build carries a stamp, but without a stamp to compare the load
  // accepts it.
  ASSERT_EQ(load_author_cache(cache_, lines_.lines(), back), AuthorCacheRead::kLoaded);
  EXPECT_EQ(shown(back), kBuilt);
}

TEST_F(AuthorCacheTest, LoadOrBuild_NewerCache_IsLoadedAndTheAliasesRebuilt) {
  AuthorTable cached = sentinel_table();
  const std::u16string alias_second = aliases_.entries()[0].second;
  cached.dynasties.push_back(DynastyEntry{u"唐", {AuthorEntry{alias_second, {lines_.line(1)}}}});
  const AuthorCacheStamp stamp = author_cache_stamp(lines_.source(kAbAuthor));
  ASSERT_TRUE(save_author_cache(cache_, cached, &stamp));
  age_cache(std::chrono::seconds(10));
  AuthorTable table;
  EXPECT_EQ(run(table), AuthorTableOrigin::kLoadedFromCache);
  EXPECT_EQ(shown(table), shown(cached));
  EXPECT_EQ(render(aliases_.entries()[0].lines), u"1");
}

// An equal time ends in a rebuild just as an older one does, and the sentinel is overwritten in
// both rounds.
TEST_F(AuthorCacheTest, LoadOrBuild_CacheNotNewer_IsRebuiltAndRewritten) {
  for (auto offset : {std::chrono::seconds(-10), std::chrono::seconds(0)}) {
    ASSERT_TRUE(save_author_cache(cache_, sentinel_table()));
    age_cache(offset);
    AuthorTable table;
    EXPECT_EQ(run(table), AuthorTableOrigin::kBuiltAndCached) << offset.count();
    EXPECT_EQ(shown(table), kBuilt);
    AuthorTable back;
    ASSERT_EQ(load_author_cache(cache_, lines_.lines(), back), AuthorCacheRead::kLoaded);
    EXPECT_EQ(shown(back), kBuilt);
  }
}

// An older version is the case where a readable but unusable cache is neither replaced nor made up
// for by a build: the caller's table and the file's bytes both stay. Newer versions, by contrast,
// are rebuilt.
TEST_F(AuthorCacheTest, LoadOrBuild_NewerOldVersionCache_LeavesAllAsItWas) {
  ArchiveWriter w;
  w.write_i32(10002);
  w.write_i32(0);
  ASSERT_TRUE(w.save(cache_));
  age_cache(std::chrono::seconds(10));
  AuthorTable table = sentinel_table();
  EXPECT_EQ(run(table), AuthorTableOrigin::kLeftUnchanged);
  EXPECT_EQ(shown(table), shown(sentinel_table()));
  EXPECT_EQ(cache_bytes(), w.bytes());
}

TEST_F(AuthorCacheTest, LoadOrBuild_NewerCacheThatCannotBeOpened_LeavesAllAsItWas) {
  // A folder in the cache's place has a file time that can be made newer, yet opening it fails.
  fs::create_directory(cache_);
  age_cache(std::chrono::seconds(10));
  AuthorTable table;
  EXPECT_EQ(run(table), AuthorTableOrigin::kLeftUnchanged);
  EXPECT_TRUE(table.dynasties.empty());
  EXPECT_TRUE(fs::is_directory(cache_));
}

TEST_F(AuthorCacheTest, LoadOrBuild_NewerCorruptCache_IsReplaced) {
  // A valid version followed by one byte of the four-byte dynasty count.
  write_cache(Bytes{0x13, 0x27, 0, 0, 9});
  age_cache(std::chrono::seconds(10));
  AuthorTable table;
  EXPECT_EQ(run(table), AuthorTableOrigin::kBuiltAndCached);
  EXPECT_EQ(shown(table), kBuilt);
  AuthorTable back;
  EXPECT_EQ(load_author_cache(cache_, lines_.lines(), back), AuthorCacheRead::kLoaded);
}

// What the file times cannot tell: a cache that is newer but wrong.
TEST_F(AuthorCacheTest, Load_WrongButNewerCaches_AreRefused) {
  AuthorTable built;
  build_author_table(lines_.source(kAbAuthor), built, aliases_);
  const AuthorCacheStamp stamp = author_cache_stamp(lines_.source(kAbAuthor));
  ASSERT_TRUE(save_author_cache(cache_, built, &stamp));
  const Bytes sound = cache_bytes();
  // Another data folder's catalogue: one author field differs.
  AuthorLines other;
  other.add(u"【唐】甲");
  other.add(u"【宋】乙共丙");
  other.add(u"【唐】甲_【某朝】戊");
  const AuthorCacheStamp other_stamp = author_cache_stamp(other.source(kAbAuthor));
  // Guards the setup: with equal stamps the foreign case below would test nothing.
  ASSERT_FALSE(other_stamp == stamp);
  ASSERT_TRUE(save_author_cache(cache_, built, &other_stamp));
  const Bytes foreign = cache_bytes();
  ASSERT_TRUE(save_author_cache(cache_, built));
  const Bytes unstamped = cache_bytes();

  // Overwrites bytes of the valid cache in place and keeps its length, so the fields after them
  // stay where they were. The position plus the new values must fit inside the file.
  auto with = [&](size_t at, std::initializer_list<uint8_t> values) {
    Bytes b = sound;
    std::copy(values.begin(), values.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  Bytes trailing = sound;
  trailing.push_back(0);
  Bytes after_table = unstamped;
  after_table.insert(after_table.end(), {1, 0, 0, 0});
  struct Case {
    const char* what;
    Bytes bytes;
    AuthorCacheRead expected;
  };
  // The positions depend on the file layout. Position 4 is the dynasty count, which is really 3,
  // so 0 or 1 leaves data unread. Position 26 is the first line index; changing 0 to 2 still names
  // an existing line, so the table alone could not reveal it. The author's name is counted back
  // from the end, past the stamp, and that 30 must change if the stamp's size does.
  const Case cases[] = {
      {"version 10004", with(0, {0x14, 0x27}), AuthorCacheRead::kNewerVersion},
      {"version 0x7FFFFFFF", with(0, {0xFF, 0xFF, 0xFF, 0x7F}), AuthorCacheRead::kNewerVersion},
      {"a byte after the stamp", trailing, AuthorCacheRead::kCorrupt},
      {"four bytes after the table", after_table, AuthorCacheRead::kCorrupt},
      {"dynasty count 0", with(4, {0, 0, 0, 0}), AuthorCacheRead::kCorrupt},
      {"dynasty count 1", with(4, {1, 0, 0, 0}), AuthorCacheRead::kCorrupt},
      {"stamped for another catalogue", foreign, AuthorCacheRead::kForeign},
      {"unstamped", unstamped, AuthorCacheRead::kForeign},
      {"an author's name changed", with(sound.size() - 30, {0x42}), AuthorCacheRead::kCorrupt},
      {"a line index changed", with(26, {2}), AuthorCacheRead::kCorrupt},
      {"sound", sound, AuthorCacheRead::kLoaded},
  };
  for (const Case& c : cases) {
    write_cache(c.bytes);
    AuthorTable table = sentinel_table();
    EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table, &stamp), c.expected) << c.what;
    if (c.expected != AuthorCacheRead::kLoaded) {
      EXPECT_EQ(shown(table), shown(sentinel_table())) << c.what;
    }
    // At start-up each is rebuilt from the lines and written anew.
    age_cache(std::chrono::seconds(10));
    AuthorTable started;
    EXPECT_EQ(run(started), c.expected == AuthorCacheRead::kLoaded ? AuthorTableOrigin::kLoadedFromCache
                                                                   : AuthorTableOrigin::kBuiltAndCached)
        << c.what;
    EXPECT_EQ(shown(started), kBuilt) << c.what;
    // A rebuild must reproduce the valid file byte for byte, so the written form may depend on
    // nothing but the lines and modes.
    EXPECT_EQ(cache_bytes(), sound) << c.what;
  }
  // Read without a stamp to compare, an unstamped cache is the Part's fields alone.
  write_cache(unstamped);
  AuthorTable table;
  EXPECT_EQ(load_author_cache(cache_, lines_.lines(), table), AuthorCacheRead::kLoaded);
}

// Without a catalogue there is no time to compare, and the existing cache is rebuilt. The
// catalogue is then put back so that the second half fails for the missing folder alone; saving
// does not create it, but the table is still delivered.
TEST_F(AuthorCacheTest, LoadOrBuild_NoCatalogueFileOrNoBaseFolder_StillBuilds) {
  fs::remove(catalogue_);
  ASSERT_TRUE(save_author_cache(cache_, sentinel_table()));
  AuthorTable table;
  EXPECT_EQ(run(table), AuthorTableOrigin::kBuiltAndCached);
  EXPECT_EQ(shown(table), kBuilt);

  std::ofstream(catalogue_) << "catalogue";
  fs::remove_all(dir_ / "base");
  AuthorTable again;
  EXPECT_EQ(run(again), AuthorTableOrigin::kBuiltCacheNotWritten);
  EXPECT_EQ(shown(again), kBuilt);
}

}  // namespace
}  // namespace corvel
