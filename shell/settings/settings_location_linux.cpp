/*
 * Works out which path the settings file has and makes its folder. The path beside the executable
 * is tried first, then the one in the user's configuration folder, which depends on the
 * environment and the password entry. Choosing creates nothing; make_settings_folder has to run
 * before the file is written.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shell/settings/settings_location.h"

namespace corvel {
namespace {

// "a.ini" gives ".", "/a.ini" gives "/", and "/opt/x/a.ini" gives "/opt/x".
std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // A session started without HOME still has a password entry.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return {};
}

}  // namespace

std::string settings_path_beside(const std::string& executable_path) {
  const size_t slash = executable_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // The last dot counts only inside the file name: "/opt/reader.bin" becomes "/opt/reader.ini",
  // but "/opt/app.d/reader" becomes "/opt/app.d/reader.ini".
  const size_t dot = executable_path.rfind('.');
  if (dot == std::string::npos || dot < name_start) return executable_path + ".ini";
  return executable_path.substr(0, dot) + ".ini";
}

std::string user_settings_path() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The base directory specification ignores a relative value.
  if (xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const std::string home = home_folder();
    if (home.empty()) return {};
    config = home + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return config + "/corvel/corvel.ini";
}

// Compares the last component only. A trailing slash would leave it empty and the answer false.
bool is_installed_program_folder(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return last == "bin" || last == "sbin" || last == "games";
}

std::string choose_settings_path(const std::string& executable_path) {
  const std::string beside = settings_path_beside(executable_path);
  const std::string folder = folder_part(beside);
  if (!executable_path.empty() && !is_installed_program_folder(folder) && ::access(folder.c_str(), W_OK) == 0)
    return beside;
  const std::string user = user_settings_path();
  // Without a home folder the path beside the executable is returned although it was passed over
  // above, so the result is never empty, but saving there may fail.
  return user.empty() ? beside : user;
}

bool make_settings_folder(const std::string& path) {
  const std::string folder = folder_part(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Parents first; each one that is missing is made private to the user,
  // as the base directory specification asks of the configuration folder.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = slash == std::string::npos ? folder : folder.substr(0, slash);
    // EEXIST is expected for parents already there. It does not say that the thing is a folder, so
    // the stat at the end decides.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace corvel
