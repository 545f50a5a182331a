/*
 * Reads just enough of a catalogue file to learn its version, kind, column count and line count.
 * HeadReader goes through the fields in file order and throws most of them away, because strings
 * and lists of varying length stand before the line count. Which fields are expected depends on
 * the version and kind read earlier, so one read too many or too few shifts everything after it.
 * The lines themselves are not read.
 */
#include "catalogue_head.h"

#include "corpus/dir_base.h"
#include "text/file_reader.h"

namespace corvel {
namespace {

// As the loader (catalogue_read.cpp) reads them.
constexpr uint32_t kKeepSettingsVersion = 10003;
constexpr uint32_t kEntryFileVersion = 10003;
constexpr uint64_t kU32 = 4;
constexpr uint64_t kUnit = 2;
constexpr uint64_t kChildPair = 8;
constexpr uint64_t kElementRecord = kU32 + kUnit;

class HeadReader {
 public:
  explicit HeadReader(BufferedFileReader& r) : r_(r) {}

  bool read(CatalogueHead& out) {
    uint64_t trailer = 0;
    bool keep = false;
    if (!r_.read_u32(out.version) || out.version < kOldestCatalogueVersion) return false;
    if (!r_.read_u64(trailer) || !string()) return false;
    if (out.version >= kKeepSettingsVersion && !r_.read_bool(keep)) return false;
    uint32_t modes[7];
    for (uint32_t& m : modes)
      if (!r_.read_u32(m)) return false;
    out.kind = static_cast<int32_t>(modes[3]);
    if (!count(kUnit, out.columns)) return false;
    for (uint32_t c = 0; c < out.columns; ++c)
      if (!string()) return false;
    if (!string() || !u32s(5)) return false;
    // Older files carry three more numbers here and lack the flag read above.
    if (out.version < kKeepSettingsVersion && !u32s(3)) return false;
    if (!u32s(1)) return false;
    // Parts, then books.
    uint32_t n = 0;
    if (!count(kElementRecord, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!element()) return false;
    if (!count(kElementRecord + 3 * kU32 + (out.kind == kTextChapter ? 2 * kUnit : 0), n)) return false;
    const uint64_t entry = 4 * kUnit + kU32 + (out.version >= kEntryFileVersion ? kUnit : 0);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t entries = 0;
      if (!element() || !u32s(2) || !count(entry, entries)) return false;
      for (uint32_t e = 0; e < entries; ++e) {
        bool b = false;
        if (!string() || !string() || !r_.read_bool(b) || !r_.read_bool(b) || !u32s(1)) return false;
        if (out.version >= kEntryFileVersion && !string()) return false;
      }
      if (out.kind == kTextChapter && (!string() || !string())) return false;
    }
    // The least a line can take: from version 10002 on 6 + 4 + 2 + 4 = 16 bytes, 20 for kTextShow
    // and 18 for kTextChapter.
    uint64_t line = kElementRecord + kU32 + kUnit + (out.version >= 10002 ? kU32 : 0);
    if (out.kind == kTextShow) line += kU32;
    if (out.kind == kTextChapter) line += kUnit;
    return count(line, out.lines);
  }

 private:
  bool string() { return r_.read_string(scratch_); }
  bool u32s(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      if (!r_.read_u32(v)) return false;
    return true;
  }
  // Reads a count and refuses one whose records could not fit in what remains: with 20 bytes left
  // and a minimum of 8, 2 passes and 3 fails. Multiplying in 64 bits keeps a huge count from
  // wrapping round to a small product.
  bool count(uint64_t min_bytes, uint32_t& n) {
    return r_.read_u32(n) && uint64_t{n} * min_bytes <= r_.bytes_remaining();
  }
  bool element() {
    uint32_t n = 0;
    if (!count(kChildPair, n)) return false;
    return u32s(static_cast<int>(0)) && skip_pairs(n) && string();
  }
  bool skip_pairs(uint32_t n) {
    uint32_t v = 0;
    for (uint64_t i = 0; i < uint64_t{n} * 2; ++i)
      if (!r_.read_u32(v)) return false;
    return true;
  }

  BufferedFileReader& r_;
  std::u16string scratch_;
};

}  // namespace

// Reads into a local head, so a file that fails halfway leaves out at its defaults and not half
// filled.
bool read_catalogue_head(const std::string& path, CatalogueHead& out) {
  out = CatalogueHead();
  BufferedFileReader reader;
  if (!reader.open_binary(path)) return false;
  CatalogueHead head;
  if (!HeadReader(reader).read(head)) return false;
  out = head;
  return true;
}

}  // namespace corvel
