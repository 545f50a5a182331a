#include "corpus/catalogue/catalogue_head.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "corpus/base/byte_cursor.h"
#include "corpus/catalogue/catalogue_format.h"
#include "text/regular_file.h"

namespace corvel {
namespace {

using namespace catalogue_bytes;

// The head is read in growing pieces: a fraction of a large file, and the
// loader's window of megabytes would cost more to fill than the walk.
constexpr size_t kFirstPieceBytes = 64 * 1024;

enum class Walk { kHead, kNotACatalogue, kNeedsMore };

// The walk over the records before the lines, with the loader's checks
// (catalogue_read.cpp): the version, and every count against the bytes
// left in the file. It runs over the bytes read so far; a read that meets
// their end while the file goes on asks for more rather than failing.
class HeadWalk {
 public:
  HeadWalk(std::span<const uint8_t> bytes, uint64_t file_size) : c_(bytes), file_size_(file_size) {}

  Walk walk(CatalogueHead& out) {
    if (!walk_fields(out)) return result_;
    return Walk::kHead;
  }

 private:
  bool walk_fields(CatalogueHead& out) {
    uint64_t trailer = 0;
    bool keep = false;
    if (!got(c_.read_u32(out.version))) return false;
    if (!kCatalogueVersions.known(out.version)) return refuse();
    if (!got(c_.read_u64(trailer)) || !string()) return false;
    if (out.version >= kKeepSettingsVersion && !got(c_.read_bool(keep))) return false;
    uint32_t modes[7];
    for (uint32_t& m : modes)
      if (!got(c_.read_u32(m))) return false;
    out.kind = static_cast<int32_t>(modes[3]);
    if (!count(kUnit, out.columns)) return false;
    for (uint32_t c = 0; c < out.columns; ++c)
      if (!string()) return false;
    if (!string() || !u32s(5)) return false;
    if (out.version < kKeepSettingsVersion && !u32s(3)) return false;
    if (!u32s(1)) return false;
    // Parts, then books.
    uint32_t n = 0;
    if (!count(kElementRecord, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!element()) return false;
    if (!count(book_record(out.kind), n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t entries = 0;
      if (!element() || !u32s(2) || !count(entry_record(out.version), entries)) return false;
      for (uint32_t e = 0; e < entries; ++e) {
        bool b = false;
        if (!string() || !string() || !got(c_.read_bool(b)) || !got(c_.read_bool(b)) || !u32s(1)) return false;
        if (out.version >= kEntryFileVersion && !string()) return false;
      }
      if (out.kind == kTextChapter && (!string() || !string())) return false;
    }
    return count(line_record(out.version, out.kind), out.lines);
  }

  // A read that failed at the end of the bytes read so far.
  bool got(bool read) {
    if (!read) result_ = c_.size() < file_size_ ? Walk::kNeedsMore : Walk::kNotACatalogue;
    return read;
  }
  bool refuse() {
    result_ = Walk::kNotACatalogue;
    return false;
  }
  bool string() { return got(c_.skip_string()); }
  bool u32s(int n) { return got(c_.skip(4 * static_cast<uint64_t>(n))); }
  // A count of records of at least min_bytes each, checked against the
  // bytes left in the file (not just those read so far).
  bool count(uint64_t min_bytes, uint32_t& n) {
    if (!got(c_.read_u32(n))) return false;
    const uint64_t left = file_size_ - c_.position();
    if (min_bytes > 0 && n > left / min_bytes) return refuse();
    return true;
  }
  bool element() {
    uint32_t n = 0;
    return count(kChildPair, n) && got(c_.skip(uint64_t{n} * kChildPair)) && string();
  }

  ByteCursor c_;
  const uint64_t file_size_;
  Walk result_ = Walk::kNotACatalogue;
};

// Reads [bytes.size(), want) of the file onto the end of bytes.
bool read_more(int fd, std::vector<uint8_t>& bytes, size_t want) {
  size_t got = bytes.size();
  bytes.resize(want);
  while (got < want) {
    const ssize_t n = ::pread(fd, bytes.data() + got, want - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool read_catalogue_head(const std::string& path, CatalogueHead& out) {
  out = CatalogueHead();
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> bytes;
  Walk result = Walk::kNeedsMore;
  CatalogueHead head;
  for (uint64_t want = kFirstPieceBytes; result == Walk::kNeedsMore; want *= 2) {
    if (!read_more(fd, bytes, static_cast<size_t>(std::min(want, size)))) break;
    head = CatalogueHead();
    result = HeadWalk(bytes, size).walk(head);
  }
  ::close(fd);
  if (result != Walk::kHead) return false;
  out = head;
  return true;
}

}  // namespace corvel
