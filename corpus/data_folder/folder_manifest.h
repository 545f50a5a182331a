#pragma once
// The manifest the data-folder builder writes into a folder it made, last,
// once every other file is in place: what it wrote (every file and folder),
// each file's size and the hash of its head, and the builder's version.
//
// It says two things. To the builder, that a folder holds nothing but its
// own output and may be replaced. To the program, which files were built
// together: a catalogue beside an index of another build gives the index's
// line numbers another meaning, and only a record written with both tells
// that apart from a sound pair when the counts happen to fit.
//
// The form is text, one entry a line (paths are UTF-8, relative, with "/"):
//
//   corvel-mkdata manifest 1
//   builder corvel-mkdata 0.9.0
//   head 65536
//   file SIZE HASH PATH        (HASH: XXH3-64 of the first `head` bytes, 16 hex digits)
//   folder PATH/
//   end HASH                   (XXH3-64 of every byte before this line)
//
// Earlier builders wrote the paths alone, one a line; such a manifest still
// lists what was written, but ties no file to another.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

inline constexpr const char* kFolderManifestName = ".corvel-mkdata";
// How much of each file the hash covers: enough for the header and the
// first records of every data file, little enough to stamp every file of a
// corpus at start-up.
inline constexpr uint64_t kManifestHeadBytes = 64 * 1024;
// A manifest larger than this is not one (a corpus folder has a few
// thousand entries, each well under a hundred bytes).
inline constexpr uint64_t kMaxManifestBytes = 8 * 1024 * 1024;

// What identifies one file's bytes.
struct FileStamp {
  uint64_t size = 0;
  uint64_t head_hash = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at path (opened without blocking); none
// when it is missing, not a regular file or cannot be read.
std::optional<FileStamp> stamp_file(const std::string& path);

struct ManifestEntry {
  std::string path;  // relative; a folder's ends in "/"
  std::optional<FileStamp> stamp;  // files of a manifest that has stamps
  bool is_folder() const { return !path.empty() && path.back() == '/'; }
};

struct FolderManifest {
  // "corvel-mkdata 0.9.0"; "" in the paths-only form.
  std::string builder;
  // Sorted by path.
  std::vector<ManifestEntry> entries;
  // False for the paths-only form of earlier builders.
  bool has_stamps = false;

  // The entry of that relative path; null when none.
  const ManifestEntry* find(std::string_view path) const;
};

enum class ManifestRead {
  kRead,
  kMissing,     // no manifest in the folder
  kPathsOnly,   // the earlier form: the entries carry no stamps
  kDamaged,     // unreadable, not a regular file, too large, or its own hash or a line does not check
};

// Parses a manifest's bytes; `why` says what is wrong with a damaged one,
// which leaves `out` empty.
ManifestRead parse_folder_manifest(std::string_view text, FolderManifest& out, std::string* why = nullptr);
// Reads folder + "/" + kFolderManifestName.
ManifestRead read_folder_manifest(const std::string& folder, FolderManifest& out, std::string* why = nullptr);

// The manifest of everything under folder as it stands (the manifest
// itself and its temporaries left out), each file stamped. False, with
// `why`, when a file cannot be read.
bool make_folder_manifest(const std::string& folder, const std::string& builder, FolderManifest& out,
                          std::string* why = nullptr);
std::string format_folder_manifest(const FolderManifest& manifest);
// Writes the manifest into folder atomically. False when it cannot be written.
bool write_folder_manifest(const std::string& folder, const FolderManifest& manifest);

}  // namespace corvel
