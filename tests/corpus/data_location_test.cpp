// Where the program looks for its corpus: beside the executable, then the
// desktop's user and system data folders, first match wins.
#include "corpus/data_folder/data_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
      // The system folders the sample-data script and the package fill come
      // last, also when the desktop's list leaves them out.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d/home"}, {"XDG_DATA_DIRS", "/a:/b/"}},
       {"/opt/app", "/d/home/corvel", "/a/corvel", "/b/corvel", "/usr/local/share/corvel", "/usr/share/corvel"}},
      {{{"XDG_DATA_DIRS", "/usr/share:/a"}},
       {"/opt/app", "/usr/share/corvel", "/a/corvel", "/usr/local/share/corvel"}},
      // Relative entries are ignored; an empty list means the defaults.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", "rel::/c"}},
       {"/opt/app", "/home/u/.local/share/corvel", "/c/corvel", "/usr/local/share/corvel", "/usr/share/corvel"}},
      {{{"XDG_DATA_DIRS", ""}}, {"/opt/app", "/usr/local/share/corvel", "/usr/share/corvel"}},
      // The same folder twice is tried once.
      {{{"XDG_DATA_HOME", "/x"}, {"XDG_DATA_DIRS", "/x:/x/"}},
       {"/opt/app", "/x/corvel", "/usr/local/share/corvel", "/usr/share/corvel"}},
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
  ASSERT_EQ(none.looked_in.size(), 5u);
  EXPECT_EQ(none.looked_in[0], beside + "/data");
  EXPECT_EQ(none.looked_in[4], "/usr/share/corvel/data");
  const std::string message = data_not_found_message(none, "/usr/share/corvel/install-sample-data.sh");
  EXPECT_NE(message.find(system + "/corvel/data"), std::string::npos);
  EXPECT_NE(message.find("/usr/share/corvel/install-sample-data.sh builds"), std::string::npos);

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

// Something else in the catalogue's place (a folder, a FIFO, a link to
// nothing) still marks the data folder meant: opening it then says what is
// wrong, where "no data folder found" would send the user elsewhere.
TEST_F(DataLocationTest, SomethingInTheCataloguesPlace_MarksTheFolderMeant) {
  const std::string beside = folder("bin");
  env_ = {{"XDG_DATA_HOME", folder("h")}, {"XDG_DATA_DIRS", folder("s")}};
  put_catalogue(folder("h") + "/corvel");  // a sound folder further down the list
  const fs::path catalogue = fs::path(beside) / "data" / "Veltar.sdc";
  fs::create_directories(catalogue);
  EXPECT_EQ(find_data_location(beside, fake_env).root, beside);
  fs::remove(catalogue);
  ASSERT_EQ(::mkfifo(catalogue.c_str(), 0600), 0);
  EXPECT_EQ(find_data_location(beside, fake_env).root, beside);
  fs::remove(catalogue);
  fs::create_symlink(catalogue.string() + ".gone", catalogue);
  EXPECT_EQ(find_data_location(beside, fake_env).root, beside);
  fs::remove(catalogue);
  EXPECT_EQ(find_data_location(beside, fake_env).root, folder("h") + "/corvel");
}

// corvel --data DIR: the folder named, whatever its name, with font/ beside it.
TEST_F(DataLocationTest, ANamedDataFolderIsTakenAsItIs) {
  const std::string corpus = folder("lab/corpus-2027");
  EXPECT_FALSE(data_location_of(corpus).found());
  EXPECT_EQ(data_location_of(corpus).looked_in, std::vector<std::string>{corpus});
  std::ofstream(fs::path(corpus) / "Veltar.sdc") << "x";
  const DataLocation named = data_location_of(corpus + "/");
  ASSERT_TRUE(named.found());
  EXPECT_EQ(named.catalogue_path(), corpus + "/Veltar.sdc");
  EXPECT_EQ(named.glyph_font_path(), folder("lab") + "/font/VTBZ.ttf");
}

// The message names the script the user can run: the installed one beside
// an installed program, the source tree's for a program in its build tree.
TEST_F(DataLocationTest, TheSampleDataScriptIsTheOneBesideTheProgram) {
  const std::string prefix = folder("usr");
  const std::string script = prefix + "/share/corvel/install-sample-data.sh";
  fs::create_directories(prefix + "/share/corvel");
  std::ofstream(script) << "#!/bin/sh\n";
  EXPECT_EQ(sample_data_script(prefix + "/bin"), script);
  const std::string elsewhere = sample_data_script(folder("build/shell"));
  EXPECT_TRUE(fs::is_regular_file(elsewhere)) << elsewhere;
  EXPECT_NE(elsewhere, script);
}

}  // namespace
}  // namespace corvel
