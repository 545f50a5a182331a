// Where the program looks for its corpus: beside the executable, then the
// desktop's user and system data folders, first match wins.
#include "corpus/data_folder/data_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace corvel {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string>* g_env = nullptr;
const char* fake_env(const char* name) {
  auto it = g_env->find(name);
  return it == g_env->end() ? nullptr : it->second.c_str();
}

class DataLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvel-location-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    g_env = &env_;
  }
  void TearDown() override {
    g_env = nullptr;
    fs::remove_all(root_);
  }
  std::string folder(const std::string& name) {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }
  void put_catalogue(const std::string& corvel_root) {
    fs::create_directories(fs::path(corvel_root) / "data");
    std::ofstream(fs::path(corvel_root) / "data" / "Veltar.sdc") << "x";
  }
  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(DataLocationTest, CandidatesFollowTheDesktopRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}},
       {"/opt/app", "/home/u/.local/share/corvel", "/usr/local/share/corvel", "/usr/share/corvel"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d/home"}, {"XDG_DATA_DIRS", "/a:/b/"}},
       {"/opt/app", "/d/home/corvel", "/a/corvel", "/b/corvel"}},
      // Relative entries are ignored; an empty list means the defaults.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", "rel::/c"}},
       {"/opt/app", "/home/u/.local/share/corvel", "/c/corvel"}},
      {{{"XDG_DATA_DIRS", ""}}, {"/opt/app", "/usr/local/share/corvel", "/usr/share/corvel"}},
      // The same folder twice is tried once.
      {{{"XDG_DATA_HOME", "/x"}, {"XDG_DATA_DIRS", "/x:/x/"}}, {"/opt/app", "/x/corvel"}},
  };
  for (const Case& c : cases) {
    env_ = c.env;
    EXPECT_EQ(data_root_candidates("/opt/app/", fake_env), c.expected);
  }
}

TEST_F(DataLocationTest, FirstFolderWithACatalogueWins) {
  const std::string beside = folder("bin");
  const std::string home = folder("home-share");
  const std::string system = folder("system-share");
  env_ = {{"XDG_DATA_HOME", home}, {"XDG_DATA_DIRS", system}};

  DataLocation none = find_data_location(beside, fake_env);
  EXPECT_FALSE(none.found());
  ASSERT_EQ(none.looked_in.size(), 3u);
  EXPECT_EQ(none.looked_in[0], beside + "/data");
  EXPECT_NE(data_not_found_message(none).find(system + "/corvel/data"), std::string::npos);

  put_catalogue(system + "/corvel");
  EXPECT_EQ(find_data_location(beside, fake_env).root, system + "/corvel");
  EXPECT_EQ(find_data_location(beside, fake_env).glyph_font_path(), system + "/corvel/font/VTBZ.ttf");

  put_catalogue(home + "/corvel");
  EXPECT_EQ(find_data_location(beside, fake_env).root, home + "/corvel");

  put_catalogue(beside);
  const DataLocation found = find_data_location(beside, fake_env);
  EXPECT_EQ(found.root, beside);
  EXPECT_EQ(found.catalogue_path(), beside + "/data/Veltar.sdc");
  EXPECT_EQ(found.looked_in.size(), 1u);
}

TEST_F(DataLocationTest, AFolderNamedLikeTheCatalogueIsNotOne) {
  const std::string beside = folder("bin");
  fs::create_directories(fs::path(beside) / "data" / "Veltar.sdc");
  env_ = {{"XDG_DATA_HOME", folder("h")}, {"XDG_DATA_DIRS", folder("s")}};
  EXPECT_FALSE(find_data_location(beside, fake_env).found());
}

}  // namespace
}  // namespace corvel
