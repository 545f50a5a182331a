/*
 * Finds the data folder by trying a list of roots in order and taking the first whose data folder
 * has something at Veltar.sdc, or by testing one folder the user named. Both ways return a
 * DataLocation that also records the folders tried, which data_not_found_message prints when root
 * stays empty. A root serves two purposes, since the glyph font path is built on it as well as the
 * default data folder. The environment is read through a function pointer, and nothing is kept
 * between calls.
 */
#include "corpus/data_folder/data_location.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "corpus/base/catalogue_paths.h"

namespace corvel {
namespace {

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// A null get_env, an unset variable and an empty one all come back as "", so callers test one
// case. The value is copied at once because the pointer getenv returns may not survive a later
// change to the environment.
std::string env_or_empty(EnvLookup get_env, const char* name) {
  const char* value = get_env ? get_env(name) : nullptr;
  return value ? std::string(value) : std::string();
}

// Trailing slashes are dropped before comparing, so "/srv/corvel/" and "/srv/corvel" count as one
// root, while "/" itself stays whole. The comparison is by text: two links to one folder remain
// two roots.
void add_unique(std::vector<std::string>& roots, std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const std::string& known : roots)
    if (known == root) return;
  roots.push_back(std::move(root));
}

bool is_regular_file(const std::string& path) {
  // stat follows links, so a link to a script counts as a file here, unlike the lstat in
  // anything_at.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether anything at all stands at path (a link that leads nowhere too):
// a data folder with something in the catalogue's place is the one meant,
// and opening it then says what is wrong, rather than the window saying
// that no data folder was found.
bool anything_at(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

// The named folder must win over root + "/data": its own name may be something else, and root's
// "data" could then be another folder.
std::string DataLocation::data_folder() const {
  return named_data_folder.empty() ? in_folder(root, "data") : named_data_folder;
}
std::string DataLocation::catalogue_path() const { return in_folder(data_folder(), "Veltar.sdc"); }
std::string DataLocation::glyph_font_path() const { return in_folder(in_folder(root, "font"), "VTBZ.ttf"); }

std::vector<std::string> data_root_candidates(const std::string& first_root, EnvLookup get_env) {
  std::vector<std::string> roots;
  if (!first_root.empty()) add_unique(roots, first_root);

  std::string data_home = env_or_empty(get_env, "XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share; without an absolute
  // HOME either, the per-user root is left out.
  if (!is_absolute(data_home)) {
    const std::string home = env_or_empty(get_env, "HOME");
    data_home = is_absolute(home) ? in_folder(in_folder(home, ".local"), "share") : std::string();
  }
  if (!data_home.empty()) add_unique(roots, in_folder(data_home, "corvel"));

  std::string data_dirs = env_or_empty(get_env, "XDG_DATA_DIRS");
  if (data_dirs.empty()) data_dirs = "/usr/local/share/:/usr/share/";
  // rest views data_dirs, which must stay unchanged during the loop. With
  // "/opt/share::rel:/srv/share" the empty and relative entries are skipped, leaving
  // "/opt/share/corvel" and "/srv/share/corvel" in that order.
  std::string_view rest = data_dirs;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (is_absolute(entry)) add_unique(roots, in_folder(std::string(entry), "corvel"));
  }
  // Where the sample-data script and the corvel-data package put the folder
  // for every account, also for a session whose XDG_DATA_DIRS leaves them out.
  for (const char* system_root : {"/usr/local/share/corvel", "/usr/share/corvel"}) add_unique(roots, system_root);
  return roots;
}

DataLocation find_data_location(const std::string& first_root, EnvLookup get_env) {
  DataLocation location;
  for (const std::string& root : data_root_candidates(first_root, get_env)) {
    const std::string data = in_folder(root, "data");
    // Recorded before the test, so the list is complete whether or not the search succeeds.
    location.looked_in.push_back(data);
    if (anything_at(in_folder(data, "Veltar.sdc"))) {
      location.root = root;
      break;
    }
  }
  return location;
}

DataLocation find_data_location(const std::string& first_root) {
  return find_data_location(first_root, [](const char* name) -> const char* { return std::getenv(name); });
}

DataLocation data_location_of(const std::string& data_folder) {
  DataLocation location;
  std::string folder = data_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  location.looked_in.push_back(folder);
  // On failure root stays empty, so found() is false, and looked_in still names the folder for the
  // message.
  if (!anything_at(in_folder(folder, "Veltar.sdc"))) return location;
  const size_t slash = folder.rfind('/');
  // "/srv/lab/data" gives root "/srv/lab", "/data" gives "/", and a bare "data" gives ".". Root
  // must not be empty here, because found() would then report failure.
  location.root = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  location.named_data_folder = folder;
  return location;
}

std::string sample_data_script(const std::string& executable_folder) {
  // An installed program: PREFIX/bin/corvel beside PREFIX/share/corvel.
  const size_t slash = executable_folder.rfind('/');
  const std::string prefix = slash == std::string::npos ? "." : executable_folder.substr(0, slash);
  const std::string installed = prefix + "/share/corvel/install-sample-data.sh";
  if (is_regular_file(installed)) return installed;
#ifdef CORVEL_SOURCE_DIR
  // A program run from its build tree.
  const std::string in_source = std::string(CORVEL_SOURCE_DIR) + "/scripts/install-sample-data.sh";
  if (is_regular_file(in_source)) return in_source;
#endif
  // Returned without a test, so the message has a path to name even when neither script above
  // exists.
  return "/usr/share/corvel/install-sample-data.sh";
}

std::string data_not_found_message(const DataLocation& location, const std::string& script) {
  std::string message = "No corpus data folder (data/Veltar.sdc) was found. Looked in:\n";
  for (const std::string& folder : location.looked_in) message += "  " + folder + "\n";
  message += "To make one: " + script +
             " builds the sample data folder into ~/.local/share/corvel (or, as root, "
             "/usr/local/share/corvel for every account); or run corvel-cli with --data DIR.";
  return message;
}

}  // namespace corvel
