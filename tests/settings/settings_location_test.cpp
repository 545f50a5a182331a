#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "shell/settings/settings_location.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocation, BesideTheExecutable_ReplacesTheExtensionOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/corvel/corvel", "/opt/corvel/corvel.ini"},
      {"/opt/corvel/corvel.exe", "/opt/corvel/corvel.ini"},
      {"/opt/corvel/corvel.app.bin", "/opt/corvel/corvel.app.ini"},
      // A dot in a folder is no extension of the program's name.
      {"/opt/corvel-1.1.2/corvel", "/opt/corvel-1.1.2/corvel.ini"},
      {"corvel", "corvel.ini"},
      {"/opt/corvel/.corvel", "/opt/corvel/.ini"},
  };
  for (const auto& [executable, settings] : cases) EXPECT_EQ(settings_path_beside(executable), settings) << executable;
}

TEST(SettingsLocation, UserFolder_FollowsXdgConfigHomeElseHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/config/");
    EXPECT_EQ(user_settings_path(), "/srv/config/corvel/corvel.ini");
  }
  ScopedEnv home("HOME", "/home/reader");
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(user_settings_path(), "/home/reader/.config/corvel/corvel.ini") << (unusable ? unusable : "(unset)");
  }
}

TEST(SettingsLocation, Choose_TakesTheUserFolderWhenTheExecutablesCannotBeWritten) {
  const fs::path scratch = fs::temp_directory_path() / ("corvel-location-" + std::to_string(::getpid()));
  fs::create_directories(scratch / "portable");
  ScopedEnv xdg("XDG_CONFIG_HOME", (scratch / "config").c_str());
  EXPECT_EQ(choose_settings_path((scratch / "portable" / "corvel").string()),
            (scratch / "portable" / "corvel.ini").string());
  // A folder that is not there cannot be written (as root, the one kind of
  // folder that reliably cannot).
  const std::string user = (scratch / "config" / "corvel" / "corvel.ini").string();
  EXPECT_EQ(choose_settings_path("/nonexistent-corvel-folder/corvel"), user);
  if (::geteuid() != 0) {
    fs::permissions(scratch / "portable", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(choose_settings_path((scratch / "portable" / "corvel").string()), user);
    fs::permissions(scratch / "portable", fs::perms::owner_all);
  }
  // An installed program writes nothing among the programs, even where it
  // could (root running /usr/bin/corvel).
  for (const char* installed : {"usr/bin", "usr/local/bin", "opt/corvel/bin", "usr/games", "sbin"}) {
    fs::create_directories(scratch / installed);
    EXPECT_EQ(choose_settings_path((scratch / installed / "corvel").string()), user) << installed;
  }
  EXPECT_EQ(choose_settings_path("/usr/bin/corvel"), user);
  // A folder merely named like one is still the program's own.
  fs::create_directories(scratch / "binder");
  EXPECT_EQ(choose_settings_path((scratch / "binder" / "corvel").string()), (scratch / "binder" / "corvel.ini").string());

  // The user folder and its parents are made at the first save, private.
  EXPECT_TRUE(make_settings_folder(user));
  EXPECT_TRUE(fs::is_directory(scratch / "config" / "corvel"));
  struct stat st {};
  ASSERT_EQ(::stat((scratch / "config" / "corvel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(make_settings_folder(user));  // again: already there
  // A file where the folder should be is no folder.
  std::FILE* blocker = std::fopen((scratch / "file").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  EXPECT_FALSE(make_settings_folder((scratch / "file" / "corvel.ini").string()));
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace corvel
