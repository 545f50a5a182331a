// History, bookmarks and the places file, without a window.
#include "shell/research/reading_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvel {
namespace {

namespace fs = std::filesystem;

// The third field is made up from the first two: at(3, 1, 40) is {3, 1, 31, 40}.
ReadingPlace at(int text, int part, int position = 0) { return {text, part, text * 10 + part, position}; }

TEST(ReadingHistory, GoesBackAndForwardAsABrowserDoes) {
  ReadingHistory h;
  EXPECT_FALSE(h.back(at(0, 0)));
  h.leave(at(0, 0, 5));
  h.leave(at(1, 0, 7));
  // On part (2, 0) now.
  EXPECT_EQ(h.back(at(2, 0)), at(1, 0, 7));
  // back is handed the place being left and keeps it for forward: the position on this part has
  // moved from 7 to 8 since it was returned.
  EXPECT_EQ(h.back(at(1, 0, 8)), at(0, 0, 5));
  EXPECT_FALSE(h.can_back());
  EXPECT_EQ(h.forward(at(0, 0, 5)), at(1, 0, 8));  // the position it was left at
  EXPECT_EQ(h.forward(at(1, 0)), at(2, 0));
  EXPECT_FALSE(h.can_forward());
  // Puts (2, 0) on the forward list again, so that the next call has something to drop.
  h.back(at(2, 0));
  h.leave(at(1, 0));  // opening another part drops the forward list
  EXPECT_FALSE(h.can_forward());
  // With the two places already held this would make 502; the count stops at the limit instead.
  for (int i = 0; i < 500; ++i) h.leave(at(i, 1));
  EXPECT_EQ(h.back_count(), ReadingHistory::kLimit);
}

class ReadingPlacesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvel-places-" + std::to_string(::getpid()));
    // A process id can come round again, and the first test counts on finding no file. path_ lies
    // in a subfolder that does not exist yet, so save has to create it.
    fs::remove_all(dir_);
    path_ = (dir_ / "corvel" / "reading.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(ReadingPlacesFile, BookmarksAndTheLastPlaceSurviveAWriteAndARead) {
  ReadingPlaces written;
  // Name and line count together identify the catalogue. They are set before load, which weighs
  // them against what the file says.
  written.set_catalogue("古典詩文", 120);
  EXPECT_EQ(written.load(path_), "");  // no file yet: an empty store
  written.add_bookmark({at(3, 1, 40), "關雎", "0001a02", "興也，\"雎鳩\"", "2026-12-31T14:00:00Z"});
  written.add_bookmark({at(4, 0), "葛覃", "", "", "2026-12-31T14:01:00Z"});
  written.set_last_place(at(4, 0, 12));
  ASSERT_TRUE(written.save(path_));

  ReadingPlaces read;
  read.set_catalogue("古典詩文", 120);
  EXPECT_EQ(read.load(path_), "");
  ASSERT_EQ(read.bookmarks().size(), 2u);
  EXPECT_EQ(read.bookmarks()[0].place, at(3, 1, 40));
  EXPECT_EQ(read.bookmarks()[0].note, "興也，\"雎鳩\"");
  EXPECT_EQ(read.bookmarks()[0].label, "0001a02");
  EXPECT_EQ(read.last_place(), at(4, 0, 12));

  // Written for another data folder: the bookmarks are listed, the last
  // place is not restored into a catalogue it does not belong to.
  ReadingPlaces other;
  // One line more under the same name is enough to make it another catalogue.
  other.set_catalogue("古典詩文", 121);
  other.load(path_);
  EXPECT_EQ(other.bookmarks().size(), 2u);
  EXPECT_FALSE(other.last_place());
}

TEST_F(ReadingPlacesFile, ADamagedFileIsSetAsideWithAMessage) {
  // The first and last do not parse; the second parses but has a number for the catalogue and an
  // object for the bookmarks; the third has the right shape but version 9.
  const std::pair<const char*, const char*> damaged[] = {
      {"truncated", "{\"version\": 1, \"bookmarks\": [{\"text\""},
      {"wrong shape", "{\"version\": 1, \"catalogue\": 3, \"lines\": 1, \"last\": null, \"bookmarks\": {}}"},
      {"unknown version", "{\"version\": 9, \"catalogue\": \"x\", \"lines\": 1, \"last\": null, \"bookmarks\": []}"},
      {"not JSON", "\xff\xfe garbage"},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    // Clears the .damaged file of the case before, which would otherwise satisfy the check below.
    fs::remove_all(dir_);
    fs::create_directories(fs::path(path_).parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before load reads them.
    std::ofstream(path_) << bytes;
    ReadingPlaces places;
    const std::string message = places.load(path_);
    EXPECT_NE(message.find(path_), std::string::npos);
    EXPECT_TRUE(places.bookmarks().empty());
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    // The store goes on working and writes a good file.
    places.add_bookmark({at(1, 0), "t", "", "", "2026-12-31T00:00:00Z"});
    EXPECT_TRUE(places.save(path_));
    ReadingPlaces again;
    EXPECT_EQ(again.load(path_), "");
    EXPECT_EQ(again.bookmarks().size(), 1u);
  }
}

TEST(ReadingPlacesPath, FollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied, because setenv may invalidate what getenv returned.
  const std::string keep = saved ? saved : "";
  const char* home = std::getenv("HOME");
  const std::string keep_home = home ? home : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(reading_places_path(), "/srv/data/corvel/reading.json");
  setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored, as the base directory rules say
  setenv("HOME", "/home/reader", 1);
  EXPECT_EQ(reading_places_path(), "/home/reader/.local/share/corvel/reading.json");
  if (saved) {
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    // An unset variable differs from an empty one, so it is removed, not set to the empty copy.
    unsetenv("XDG_DATA_HOME");
  }
  if (home) setenv("HOME", keep_home.c_str(), 1);
}

}  // namespace
}  // namespace corvel
