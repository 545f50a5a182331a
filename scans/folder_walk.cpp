#include "scans/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <set>
#include <utility>

#include "text/utf16.h"

namespace corvel {

namespace {

std::string lower_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool is_scan_extension(const std::string& ext) {
  return ext == "pdf" || ext == "djv" || ext == "djvu" || ext == "uvz" || ext == "zip" || ext == "caj";
}

struct Entry {
  std::string name;        // as the file system holds it
  std::u16string display;  // what the user sees, for sorting
  bool folder = false;
};

// The collator a file manager sorts with: locale order, digits by value.
class NameCollator {
 public:
  NameCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("zh", &status);
    if (U_FAILURE(status)) {
      collator_ = nullptr;
      return;
    }
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  }
  ~NameCollator() {
    if (collator_) ucol_close(collator_);
  }
  NameCollator(const NameCollator&) = delete;
  NameCollator& operator=(const NameCollator&) = delete;

  std::string key(const std::u16string& name) const {
    if (!collator_) return {};
    const auto* text = reinterpret_cast<const UChar*>(name.data());
    const int32_t length = static_cast<int32_t>(name.size());
    std::string key(64, '\0');
    int32_t needed = ucol_getSortKey(collator_, text, length, reinterpret_cast<uint8_t*>(key.data()),
                                     static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
      key.resize(static_cast<size_t>(needed));
      needed = ucol_getSortKey(collator_, text, length, reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    key.resize(needed > 0 ? static_cast<size_t>(needed) : 0);
    return key;
  }

 private:
  UCollator* collator_ = nullptr;
};

const NameCollator& name_collator() {
  static const NameCollator collator;
  return collator;
}

// Sorted by collation key, ties (names the collator calls equal) by their
// code units, so the order never depends on the listing.
template <typename T, typename NameOf>
void sort_by_name(std::vector<T>& items, NameOf name_of) {
  const NameCollator& collator = name_collator();
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(collator.key(name_of(items[i])), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return name_of(items[a.second]) < name_of(items[b.second]);
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keys) sorted.push_back(std::move(items[k.second]));
  items = std::move(sorted);
}

class Walker {
 public:
  explicit Walker(FolderWalk& out) : out_(out) {}

  // Walks `path` (shown as `relative`). Returns true when the folder is a
  // book of page images, which the caller lists as one entry.
  bool walk(const std::string& path, const std::u16string& relative, int depth) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!visited_.insert({st.st_dev, st.st_ino}).second) {
      ++out_.skipped_folders;
      return false;
    }
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
      if (depth > 0) ++out_.skipped_folders;
      return false;
    }
    if (depth == 0) out_.entered = true;
    std::vector<Entry> entries;
    bool page_images = false;
    while (const dirent* d = ::readdir(dir)) {
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      if (++entries_seen_ > kMaxWalkEntries) {
        out_.truncated = true;
        break;
      }
      Entry e;
      e.name = name;
      if (d->d_type == DT_DIR) {
        e.folder = true;
      } else if (d->d_type == DT_REG) {
        e.folder = false;
      } else {
        // Links and file systems that do not say: ask, following links.
        struct stat est;
        if (::fstatat(::dirfd(dir), d->d_name, &est, 0) != 0) continue;
        if (S_ISDIR(est.st_mode)) e.folder = true;
        else if (!S_ISREG(est.st_mode)) continue;
      }
      if (!e.folder) {
        const std::string ext = lower_extension(name);
        if (ext == "pdg") page_images = true;
        if (!is_scan_extension(ext)) continue;
      }
      e.display = from_utf8(name);
      // A name that is not UTF-8 could not be named again from its UTF-16
      // form; such a file cannot be matched to a volume.
      if (to_utf8(e.display) != name) continue;
      entries.push_back(std::move(e));
    }
    ::closedir(dir);
    if (page_images) return true;
    sort_by_name(entries, [](const Entry& e) -> const std::u16string& { return e.display; });
    for (const Entry& e : entries) {
      if (out_.truncated && entries_seen_ > kMaxWalkEntries) break;
      const std::u16string child = relative.empty() ? e.display : relative + u"/" + e.display;
      if (!e.folder) {
        out_.files.push_back(child);
        continue;
      }
      if (depth + 1 >= kMaxWalkDepth) {
        out_.truncated = true;
        continue;
      }
      if (walk(path + "/" + e.name, child, depth + 1)) out_.files.push_back(child + u"._pdg");
    }
    return false;
  }

 private:
  FolderWalk& out_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  size_t entries_seen_ = 0;
};

}  // namespace

FolderWalk walk_edition_folder(const std::string& folder) {
  FolderWalk out;
  Walker walker(out);
  if (folder.empty()) return out;
  // A top folder of page images is a single volume.
  if (walker.walk(folder, u"", 0)) out.files.push_back(u"._pdg");
  return out;
}

void sort_like_file_manager(std::vector<std::u16string>& names) {
  sort_by_name(names, [](const std::u16string& n) -> const std::u16string& { return n; });
}

void match_volumes(EditionInfo& edition, const std::vector<std::u16string>& files) {
  normalise_volume_lists(edition);
  edition.volume_files.assign(static_cast<size_t>(edition.volume_count), std::u16string());
  size_t next = 0;
  for (size_t v = 0; v < edition.volume_files.size(); ++v) {
    if (edition.missing[v]) continue;
    if (next >= files.size()) break;
    edition.volume_files[v] = files[next++];
  }
}

}  // namespace corvel
