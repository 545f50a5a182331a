#include "scans/edition_settings.h"

#include "corpus/base/checked_blocks.h"
#include "text/archive.h"
#include "text/file_bytes.h"

namespace corvel {

namespace {

// A settings file is a few kilobytes; anything much larger is not one.
constexpr uint64_t kMaxSettingsBytes = 64ull << 20;
// More volumes than any printing has; a larger count is damage.
constexpr int32_t kMaxVolumes = 100000;

bool fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// After the fields, this program writes a check of its own: a marker and
// the XXH3-64 of every byte before it (low half, then high). A reader of
// the fields alone stops before it; this one takes it as the file's end.
constexpr int32_t kCheckMarker = 0x48534453;  // "SDSH" as stored bytes
constexpr size_t kCheckBytes = 12;

void append_check(std::vector<uint8_t>& bytes) {
  const uint64_t hash = hash_bytes(bytes.data(), bytes.size());
  ArchiveWriter w;
  w.write_i32(kCheckMarker);
  w.write_i32(static_cast<int32_t>(static_cast<uint32_t>(hash)));
  w.write_i32(static_cast<int32_t>(static_cast<uint32_t>(hash >> 32)));
  const std::vector<uint8_t>& check = w.bytes();
  bytes.insert(bytes.end(), check.begin(), check.end());
}

// Whether what follows the fields at `end` is the check of the bytes
// before it, or nothing (a file written before the check was kept).
bool check_holds(std::span<const uint8_t> bytes, size_t end) {
  if (end == bytes.size()) return true;
  if (bytes.size() - end != kCheckBytes) return false;
  ArchiveReader r(bytes.subspan(end));
  int32_t marker = 0, low = 0, high = 0;
  if (!r.read_i32(marker) || !r.read_i32(low) || !r.read_i32(high) || marker != kCheckMarker) return false;
  const uint64_t stored = uint64_t{static_cast<uint32_t>(low)} | uint64_t{static_cast<uint32_t>(high)} << 32;
  return stored == hash_bytes(bytes.data(), end);
}

}  // namespace

std::vector<uint8_t> encode_edition_settings(const EditionSettings& s) {
  ArchiveWriter w;
  w.write_i32(kEditionSettingsVersion);
  w.write_string(s.collection_folder);
  if (!s.collection_folder.empty()) {
    w.write_i32(static_cast<int32_t>(s.book_files.size()));
    for (const auto& name : s.book_files) w.write_string(name);
  }
  w.write_i32(static_cast<int32_t>(s.kept_values.size()));
  for (int32_t v : s.kept_values) w.write_i32(v);
  w.write_i32(static_cast<int32_t>(s.editions.size()));
  for (const EditionInfo& e : s.editions) {
    w.write_string(e.name);
    w.write_string(e.folder);
    w.write_i32(e.volume_count);
    w.write_i32(static_cast<int32_t>(e.missing.size()));
    for (bool m : e.missing) w.write_bool(m);
    w.write_i32(static_cast<int32_t>(e.start_pages.size()));
    for (int p : e.start_pages) w.write_i32(p);
  }
  std::vector<uint8_t> bytes = w.bytes();
  append_check(bytes);
  return bytes;
}

bool decode_edition_settings(std::span<const uint8_t> bytes, EditionSettings& out, std::string* error) {
  ArchiveReader r(bytes);
  EditionSettings s;
  int32_t count = 0;
  if (!r.read_i32(s.version)) return fail(error, "the file ends before its version");
  if (!kEditionSettingsVersions.known(static_cast<uint32_t>(s.version))) return fail(error, "unknown version");
  if (!r.read_string(s.collection_folder)) return fail(error, "damaged collection folder");
  if (s.version > 10001 && !s.collection_folder.empty()) {
    if (!r.read_i32(count) || count < 0 || !r.check_count(uint32_t(count), kArchiveMinStringBytes))
      return fail(error, "damaged book list");
    s.book_files.resize(static_cast<size_t>(count));
    for (auto& name : s.book_files)
      if (!r.read_string(name)) return fail(error, "damaged book list");
  }
  if (!r.read_i32(count) || count < 0 || !r.check_count(uint32_t(count), 4)) return fail(error, "damaged kept values");
  s.kept_values.resize(static_cast<size_t>(count));
  for (auto& v : s.kept_values)
    if (!r.read_i32(v)) return fail(error, "damaged kept values");
  if (s.version <= 10000) {
    std::u16string ignored;
    if (!r.read_string(ignored)) return fail(error, "damaged old field");
  }
  // An edition needs at least two strings and three counts.
  if (!r.read_i32(count) || count < 0 || !r.check_count(uint32_t(count), 2 * kArchiveMinStringBytes + 12))
    return fail(error, "damaged edition count");
  s.editions.resize(static_cast<size_t>(count));
  for (EditionInfo& e : s.editions) {
    int32_t n = 0;
    if (!r.read_string(e.name) || !r.read_string(e.folder) || !r.read_i32(e.volume_count))
      return fail(error, "damaged edition");
    if (e.volume_count < 0 || e.volume_count > kMaxVolumes) return fail(error, "impossible volume count");
    if (!r.read_i32(n) || n < 0 || !r.check_count(uint32_t(n), 1)) return fail(error, "damaged missing flags");
    e.missing.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < e.missing.size(); ++i) {
      bool m = false;
      if (!r.read_bool(m)) return fail(error, "damaged missing flags");
      e.missing[i] = m;
    }
    if (!r.read_i32(n) || n < 0 || !r.check_count(uint32_t(n), 4)) return fail(error, "damaged start pages");
    e.start_pages.resize(static_cast<size_t>(n));
    for (int& p : e.start_pages)
      if (!r.read_i32(p)) return fail(error, "damaged start pages");
  }
  // A byte changed inside a string or a count that still parses would
  // otherwise name another folder or another page in silence.
  if (!check_holds(bytes, r.position())) return fail(error, "its check does not match its bytes");
  out = std::move(s);
  return true;
}

bool read_edition_settings(const std::string& path, EditionSettings& out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, kMaxSettingsBytes)) return fail(error, "cannot read the file");
  return decode_edition_settings(bytes, out, error);
}

bool write_edition_settings(const std::string& path, const EditionSettings& settings) {
  return write_file_atomically(path, encode_edition_settings(settings));
}

}  // namespace corvel
