#include "tools/mkdata/publish.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include "tools/mkdata/data_writer.h"

namespace fs = std::filesystem;

namespace corvel::mkdata {
namespace {

// Every entry under dir, relative to it, folders with a "/" after them.
std::set<std::string> entries_under(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.insert(fs::relative(e.path(), dir).generic_string() + (e.is_directory() ? "/" : ""));
  return out;
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What write_file_atomically leaves of `path` when its writer is killed:
// path + "." + process id + ".tmp". Gives the path, or "" for another name.
std::string temporary_of(const std::string& name) {
  if (!ends_with(name, ".tmp")) return {};
  const std::string rest = name.substr(0, name.size() - 4);
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos || dot + 1 == rest.size() ||
      rest.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return {};
  return rest.substr(0, dot);
}

// The files the program keeps in a data folder's base/ (author caches,
// scanned-edition settings), which a rebuilt folder makes again.
bool is_program_side_file(const std::string& path) {
  if (path.rfind("base/", 0) != 0 || path.find('/', 5) != std::string::npos || path.size() <= 9) return false;
  return ends_with(path, ".ide") || ends_with(path, ".sds");
}

bool is_marker(const std::string& top_level_name) {
  return top_level_name.rfind(kFolderManifestName, 0) == 0;
}

// Whether `path`, found in a folder, is accounted for by the manifest (or,
// with none, by the program's side files alone).
bool accounted_for(const std::string& path, const FolderManifest* manifest) {
  if (path.find('/') == std::string::npos && is_marker(path)) return true;
  if (path == "base/" || is_program_side_file(path)) return true;
  if (manifest && manifest->find(path)) return true;
  const std::string saved = temporary_of(path);
  return !saved.empty() && (is_program_side_file(saved) || (manifest && manifest->find(saved)));
}

enum class FolderState {
  kAbsent,
  kEmpty,
  kBuilding,   // marked as being built, without a manifest yet
  kSealed,     // its manifest is in place and lists every entry
  kSideFiles,  // nothing but the program's side files (a reader made base/)
  kForeign,    // not a folder, or files this program did not write
};

// Whether a folder without a manifest holds nothing but base/ with the
// program's side files in it: what a reader leaves when it made base/ in a
// data folder that was not there. Only these two levels are listed.
bool holds_side_files_only(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != "base" || !e.is_directory()) return false;
  }
  for (const auto& e : fs::directory_iterator(dir / "base")) {
    if (!e.is_regular_file() || !accounted_for("base/" + e.path().filename().string(), nullptr)) return false;
  }
  return true;
}

FolderState state_of(const fs::path& dir, std::string* why = nullptr) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir, ec))) return FolderState::kAbsent;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    if (why) *why = "it is not a folder";
    return FolderState::kForeign;
  }
  if (fs::is_empty(dir, ec)) return ec ? FolderState::kForeign : FolderState::kEmpty;
  FolderManifest manifest;
  std::string damage;
  const ManifestRead read = read_folder_manifest(dir.string(), manifest, &damage);
  if (read == ManifestRead::kMissing) {
    // Only a folder this program marked is listed whole: a folder named by
    // mistake (the home folder, "/") is refused without walking it.
    if (fs::exists(dir / kBuildingMarker, ec)) return FolderState::kBuilding;
    if (holds_side_files_only(dir)) return FolderState::kSideFiles;
    if (why) *why = "it holds files this program did not write";
    return FolderState::kForeign;
  }
  if (read == ManifestRead::kDamaged) {
    if (fs::exists(dir / kBuildingMarker, ec)) return FolderState::kBuilding;
    if (why) *why = "its manifest " + std::string(kFolderManifestName) + " is damaged (" + damage + ")";
    return FolderState::kForeign;
  }
  for (const std::string& p : entries_under(dir)) {
    if (accounted_for(p, &manifest)) continue;
    if (why) *why = "it holds " + p + ", which this program did not write";
    return FolderState::kForeign;
  }
  return FolderState::kSealed;
}

// A staging folder is complete only with a manifest of this program's
// current form, written after everything else.
bool is_complete_staging(const fs::path& dir) {
  FolderManifest manifest;
  return fs::is_directory(dir) && read_folder_manifest(dir.string(), manifest) == ManifestRead::kRead;
}

}  // namespace

bool stop_requested(const char* name) {
  const char* wanted = std::getenv("CORVEL_MKDATA_STOP_AT");
  return wanted && std::strcmp(wanted, name) == 0;
}

void stop_point(const char* name) {
  if (!stop_requested(name)) return;
  std::fflush(nullptr);
  ::raise(SIGKILL);
}

void remove_own_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) return;
  // Everything but the top-level markers first, so that a removal cut
  // short leaves a folder that still says whose it is.
  std::vector<fs::path> markers;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (is_marker(e.path().filename().string())) {
      markers.push_back(e.path());
      continue;
    }
    fs::remove_all(e.path());
    stop_point("removing");
  }
  for (const fs::path& m : markers) fs::remove(m);
  fs::remove(folder);
}

PublishedFolder::PublishedFolder(fs::path target)
    : target_(std::move(target)), staging_(target_.string() + ".building"), old_(target_.string() + ".old") {}

bool PublishedFolder::recover(std::string& why) {
  for (const fs::path& side : {staging_, old_}) {
    if (state_of(side, &why) == FolderState::kForeign) {
      why = "will not reuse " + side.string() + ": " + why;
      return false;
    }
  }
  std::string target_why;
  const FolderState target = state_of(target_, &target_why);
  // A target that is missing, or that a reader made by creating base/ in
  // it, takes the newest complete output there is.
  const bool target_wanting = target == FolderState::kAbsent || target == FolderState::kEmpty ||
                              target == FolderState::kSideFiles;
  if (target_wanting) {
    const bool have_new = is_complete_staging(staging_);
    const bool have_old = state_of(old_) == FolderState::kSealed;
    if (have_new || have_old) {
      remove_own_folder(target_);
      fs::rename(have_new ? staging_ : old_, target_);
    }
  }
  remove_own_folder(old_);
  remove_own_folder(staging_);
  return true;
}

bool PublishedFolder::replaceable(std::string& why) const {
  std::string reason;
  if (state_of(target_, &reason) != FolderState::kForeign) return true;
  why = reason;
  return false;
}

void PublishedFolder::begin() {
  remove_own_folder(staging_);
  fs::create_directories(staging_);
  std::ofstream(staging_ / kBuildingMarker) << "";
  if (!fs::exists(staging_ / kBuildingMarker)) throw WriteError("cannot mark " + staging_.string());
}

void PublishedFolder::seal(const std::string& builder) {
  FolderManifest manifest;
  std::string why;
  if (!make_folder_manifest(staging_.string(), builder, manifest, &why)) throw WriteError(why);
  if (!write_folder_manifest(staging_.string(), manifest))
    throw WriteError("cannot write the manifest of " + staging_.string());
  stop_point("sealed");
  fs::remove(staging_ / kBuildingMarker);
}

void PublishedFolder::publish() {
  std::error_code ec;
  const bool had_target = fs::exists(fs::symlink_status(target_, ec));
  // A test that stops between the two renames asks for them.
  if (had_target && !stop_requested("renamed-away") && exchange_names(staging_, target_)) {
    // The staging folder's name now holds the old output.
    stop_point("swapped");
    remove_own_folder(staging_);
    return;
  }
  remove_own_folder(old_);
  if (had_target) fs::rename(target_, old_);
  stop_point("renamed-away");
  try {
    fs::rename(staging_, target_);
  } catch (...) {
    if (had_target) fs::rename(old_, target_, ec);  // put the earlier output back
    throw;
  }
  stop_point("swapped");
  remove_own_folder(old_);
}

void PublishedFolder::abandon() noexcept {
  try {
    remove_own_folder(staging_);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(staging_, ec);
  }
}

}  // namespace corvel::mkdata
