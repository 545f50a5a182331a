/*
 * Builds, writes, reads and checks the manifest that lists a data folder's contents, with a size
 * and head hash for each file. make_folder_manifest walks the folder into sorted entries, and
 * format_folder_manifest turns them into lines closed by a hash of the text before it. Reading
 * goes the other way: the closing hash is checked before the entries are parsed, and a damaged
 * manifest yields no entries. An earlier form holding just paths is accepted too, but gives no
 * stamps. Lookup is a binary search, so entries must stay sorted by path.
 */
#include "corpus/data_folder/folder_manifest.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "corpus/base/checked_blocks.h"
#include "text/file_bytes.h"
#include "text/regular_file.h"

namespace corvel {
namespace {

constexpr std::string_view kFirstLine = "corvel-mkdata manifest 1";

// Zero-padded to a fixed width, which parse_hex16 insists on: 42 becomes "000000000000002a". The
// buffer holds 16 digits and the terminator.
std::string hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Sixteen hex digits always fit in 64 bits, so the length test rules out overflow. Comparing end
// with the text's end refuses a value such as "12ab" followed by other characters, where
// from_chars would stop early and still report success.
bool parse_hex16(std::string_view text, uint64_t& out) {
  if (text.size() != 16) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// A value past 64 bits, such as "18446744073709551616", passes the digit test but is refused
// through the error from_chars returns.
bool parse_size(std::string_view text, uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// The first word of `line` and what follows the space after it.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

// A relative path as the builder writes it: no empty, "." or ".." part, no
// leading "/", no control character.
bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // One closing slash is taken off because folder entries end in one. "base/" passes, while
  // "base//" and "a//b" still leave an empty part and are refused.
  std::string_view rest = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

// Gives callers the reason and the result in one return statement; why may be null.
ManifestRead damaged(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return ManifestRead::kDamaged;
}

bool is_manifest_file(const std::string& name) {
  // The manifest, its temporaries and the builder's other markers.
  return name.rfind(kFolderManifestName, 0) == 0;
}

}  // namespace

// The size covers the whole file, but the hash covers at most its first kManifestHeadBytes bytes,
// so large files are stamped cheaply. A shorter file is hashed whole. Gives nullopt when the file
// cannot be opened or its head cannot be read in full.
std::optional<FileStamp> stamp_file(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return std::nullopt;
  FileStamp stamp;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  std::vector<uint8_t> head;
  bool ok = end >= 0;
  if (ok) {
    stamp.size = static_cast<uint64_t>(end);
    head.resize(static_cast<size_t>(std::min<uint64_t>(stamp.size, kManifestHeadBytes)));
    size_t got = 0;
    // pread may return fewer bytes than asked, so it is repeated from the offset reached. Zero
    // before the head is full means the file shrank after it was measured, and no stamp is given.
    // Explicit offsets make the position left by lseek irrelevant.
    while (ok && got < head.size()) {
      const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
      if (n <= 0) ok = false;
      else got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  stamp.head_hash = hash_bytes(head.data(), head.size());
  return stamp;
}

// Requires entries sorted by path. Folder paths keep their closing slash, so "base" does not find
// "base/". The pointer refers into entries and is lost when that vector changes.
const ManifestEntry* FolderManifest::find(std::string_view path) const {
  const auto it = std::lower_bound(entries.begin(), entries.end(), path,
                                   [](const ManifestEntry& e, std::string_view p) { return e.path < p; });
  return it != entries.end() && it->path == path ? &*it : nullptr;
}

namespace {

ManifestRead parse_manifest_lines(std::string_view text, FolderManifest& out, std::string* why) {
  if (text.size() > kMaxManifestBytes) return damaged(why, "too large to be a manifest");
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t newline = text.find('\n', at);
    // Each line, the last included, must end in a newline, so a text cut off in mid-line is
    // refused. The collected lines are views into text.
    if (newline == std::string_view::npos) return damaged(why, "its last line is cut short");
    lines.push_back(text.substr(at, newline - at));
    at = newline + 1;
  }
  if (lines.empty() || lines.front() != kFirstLine) {
    // A manifest of this form whose first line was damaged is no list of
    // paths: taken for one, it would list none of the files it names.
    if (lines.size() >= 2 && (lines[1].rfind("builder ", 0) == 0 || lines.back().rfind("end ", 0) == 0))
      return damaged(why, "its first line is damaged");
    // The earlier form: one path a line, nothing else.
    for (std::string_view line : lines) {
      if (line.empty()) continue;
      if (!is_plain_relative_path(line)) return damaged(why, "a line is no path: " + std::string(line.substr(0, 80)));
      // Without a stamp an entry can tell that a path was listed, but not whether the file has
      // changed. An empty text also takes this branch and gives kPathsOnly with no entries.
      out.entries.push_back({std::string(line), std::nullopt});
    }
    std::sort(out.entries.begin(), out.entries.end(),
              [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    return ManifestRead::kPathsOnly;
  }
  // The last line closes the manifest with the hash of everything before it.
  const auto [end_word, end_hash] = split_word(lines.back());
  uint64_t stored = 0;
  if (end_word != "end" || !parse_hex16(end_hash, stored)) return damaged(why, "it does not end with its hash");
  // Leaves out the end line and its newline, the part added after hashing. A valid end line has 20
  // characters, so a text of 300 bytes is hashed over its first 279.
  const size_t body = text.size() - lines.back().size() - 1;
  if (hash_bytes(text.data(), body) != stored) return damaged(why, "its own hash does not match its text");
  // Stays 0 when no head line is found, which the comparison after the loop then refuses.
  uint64_t head = 0;
  // The first and last lines are already checked and are skipped. Messages use i + 1 because
  // people count lines from 1.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const auto [word, rest] = split_word(lines[i]);
    if (word == "builder") {
      out.builder = std::string(rest);
    } else if (word == "head") {
      if (!parse_size(rest, head)) return damaged(why, "its head size is no number");
    } else if (word == "file") {
      const auto [size_text, after_size] = split_word(rest);
      // Only the size and hash are split off; the rest of the line is the path, so a name with
      // spaces such as "my book.txt" stays whole.
      const auto [hash_text, path] = split_word(after_size);
      FileStamp stamp;
      if (!parse_size(size_text, stamp.size) || !parse_hex16(hash_text, stamp.head_hash) ||
          !is_plain_relative_path(path) || path.back() == '/')
        return damaged(why, "line " + std::to_string(i + 1) + " is no file entry");
      out.entries.push_back({std::string(path), stamp});
    } else if (word == "folder") {
      // The closing slash is what marks a folder: required here and refused for a file entry, so
      // the two kinds cannot be confused.
      if (!is_plain_relative_path(rest) || rest.back() != '/')
        return damaged(why, "line " + std::to_string(i + 1) + " is no folder entry");
      out.entries.push_back({std::string(rest), std::nullopt});
    } else {
      return damaged(why, "line " + std::to_string(i + 1) + " is of no known kind");
    }
  }
  // Stamps of another head size would compare unlike with unlike.
  if (head != kManifestHeadBytes) return damaged(why, "its head size is not " + std::to_string(kManifestHeadBytes));
  // Sorting serves find() and also puts equal paths side by side, so the loop below needs to
  // compare neighbours only. A path listed twice could carry two different stamps.
  std::sort(out.entries.begin(), out.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  for (size_t i = 1; i < out.entries.size(); ++i)
    if (out.entries[i].path == out.entries[i - 1].path) return damaged(why, "it lists " + out.entries[i].path + " twice");
  out.has_stamps = true;
  return ManifestRead::kRead;
}

}  // namespace

ManifestRead parse_folder_manifest(std::string_view text, FolderManifest& out, std::string* why) {
  out = FolderManifest();
  const ManifestRead read = parse_manifest_lines(text, out, why);
  // Nothing of a damaged manifest is kept: the lines before the damage
  // are no more to be trusted than the rest.
  if (read == ManifestRead::kDamaged) out = FolderManifest();
  return read;
}

ManifestRead read_folder_manifest(const std::string& folder, FolderManifest& out, std::string* why) {
  // Cleared before opening, so a missing manifest leaves nothing from an earlier read in out.
  out = FolderManifest();
  const std::string path = folder + "/" + kFolderManifestName;
  FileOpenFailure failure = FileOpenFailure::kNone;
  const int fd = open_regular_file(path, &failure);
  if (fd < 0) {
    // A missing manifest is a result of its own and sets no reason; any other failure to open
    // counts as damage. This first open exists to tell the two apart, and the bytes are then read
    // by path.
    if (failure == FileOpenFailure::kMissing) return ManifestRead::kMissing;
    return damaged(why, file_open_failure_text(failure));
  }
  ::close(fd);
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, kMaxManifestBytes)) return damaged(why, "cannot be read, or too large to be a manifest");
  return parse_folder_manifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, why);
}

bool make_folder_manifest(const std::string& folder, const std::string& builder, FolderManifest& out,
                          std::string* why) {
  namespace fs = std::filesystem;
  out = FolderManifest();
  out.builder = builder;
  out.has_stamps = true;
  std::error_code ec;
  // Folders are listed as well as files, so empty ones are recorded too. Links to folders are not
  // descended into, the iterator's default.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
    if (ec) break;
    // Skipped at the top level only, since the manifest cannot hold its own stamp; a file of the
    // same name in a subfolder is listed.
    if (relative.find('/') == std::string::npos && is_manifest_file(relative)) continue;
    if (it->is_directory(ec)) {
      out.entries.push_back({relative + "/", std::nullopt});
      continue;
    }
    const std::optional<FileStamp> stamp = stamp_file(it->path().string());
    // One unreadable file fails the whole manifest. After false, out may hold the entries gathered
    // so far and must not be used.
    if (!stamp) {
      if (why) *why = "cannot read " + it->path().string();
      return false;
    }
    out.entries.push_back({relative, stamp});
  }
  // A listing error ends the loop just as reaching the end does, so without this test a partial
  // list would pass for a complete one.
  if (ec) {
    if (why) *why = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified. Sorting makes find() work and gives the same text for the same
  // contents and builder.
  std::sort(out.entries.begin(), out.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  return true;
}

// Writes the first line, the builder, the head size, one line per entry and the end line, the form
// parse_manifest_lines reads back. The builder string must hold no newline, or its remainder would
// be parsed as a line of its own.
std::string format_folder_manifest(const FolderManifest& manifest) {
  std::string text(kFirstLine);
  text += "\nbuilder " + manifest.builder + "\nhead " + std::to_string(kManifestHeadBytes) + "\n";
  for (const ManifestEntry& e : manifest.entries) {
    if (e.is_folder() || !e.stamp) {
      text += "folder " + e.path + "\n";
    } else {
      text += "file " + std::to_string(e.stamp->size) + " " + hex16(e.stamp->head_hash) + " " + e.path + "\n";
    }
  }
  // The hash is computed before the end line is appended, over exactly the bytes the parser hashes
  // again.
  text += "end " + hex16(hash_bytes(text.data(), text.size())) + "\n";
  return text;
}

bool write_folder_manifest(const std::string& folder, const FolderManifest& manifest) {
  // Kept in a named variable because the span passed below only views its bytes.
  const std::string text = format_folder_manifest(manifest);
  return write_file_atomically(folder + "/" + kFolderManifestName,
                               std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace corvel
