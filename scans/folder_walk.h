#pragma once
// The walk of one edition folder: every scan file under it, in the order a
// file manager shows them, and the matching of that list to the volumes.
//
// Scan files are "pdf", "djv", "djvu", "uvz", "zip" and "caj" files (case
// ignored). A folder that holds a "pdg" file is a book of page images: it
// is one entry, its path followed by "._pdg", and is not walked further.
// Each folder's entries are sorted together, names compared as a file
// manager does (digits by value: 卷2 before 卷10).
//
// The walk always ends: a folder reached twice (a symbolic-link loop, by
// device and inode) is walked once, a subfolder that cannot be read is
// skipped, and the walk stops after kMaxWalkEntries entries or below
// kMaxWalkDepth levels.
#include <cstddef>
#include <string>
#include <vector>

#include "scans/edition_info.h"

namespace corvel {

inline constexpr std::size_t kMaxWalkEntries = 1'000'000;
inline constexpr int kMaxWalkDepth = 64;

struct FolderWalk {
  bool entered = false;      // false: the folder could not be read at all
  bool truncated = false;    // stopped at a limit
  std::vector<std::u16string> files;  // relative to the folder, "/" separated
  std::size_t skipped_folders = 0;     // unreadable or already visited
};

FolderWalk walk_edition_folder(const std::string& folder);

// Sorts names the way a file manager shows them (ICU collation, numeric).
void sort_like_file_manager(std::vector<std::u16string>& names);

// Assigns the files to the volumes in order: a volume flagged missing gets
// "", every other volume the next file; when the files run out the rest get "".
void match_volumes(EditionInfo& edition, const std::vector<std::u16string>& files);

}  // namespace corvel
