#include "corpus/catalogue/catalogue_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "corpus/catalogue/catalogue_format.h"

namespace corvel {
namespace {

using namespace catalogue_bytes;

// The file's units read in small pieces as they are walked: the head is a
// fraction of the file, and the loader's window of megabytes would cost
// more to fill than the walk.
class UnitReader {
 public:
  ~UnitReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t bytes_remaining() const { return size_ - position_; }
  bool read_u32(uint32_t& out) {
    char16_t u[2];
    if (!unit(u[0]) || !unit(u[1])) return false;
    out = uint32_t{u[0]} | uint32_t{u[1]} << 16;
    return true;
  }
  bool read_u64(uint64_t& out) {
    uint32_t lo = 0, hi = 0;
    if (!read_u32(lo) || !read_u32(hi)) return false;
    out = uint64_t{lo} | uint64_t{hi} << 32;
    return true;
  }
  bool read_bool(bool& out) {
    char16_t u = 0;
    if (!unit(u)) return false;
    out = u != 0;
    return true;
  }
  // A string: units up to a 0 unit.
  bool skip_string() {
    for (char16_t u = 1; u != 0;)
      if (!unit(u)) return false;
    return true;
  }

 private:
  static constexpr size_t kPieceBytes = 64 * 1024;
  bool unit(char16_t& out) {
    if (at_ + 2 > buffer_.size() && !fill()) return false;
    out = static_cast<char16_t>(buffer_[at_] | buffer_[at_ + 1] << 8);
    at_ += 2;
    position_ += 2;
    return true;
  }
  bool fill() {
    if (size_ - position_ < 2) return false;
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, size_ - position_)));
    size_t got = 0;
    while (got < buffer_.size()) {
      const ssize_t n = pread(fd_, buffer_.data() + got, buffer_.size() - got, static_cast<off_t>(position_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    at_ = 0;
    return buffer_.size() >= 2;
  }

  int fd_ = -1;
  uint64_t size_ = 0, position_ = 0;
  std::vector<unsigned char> buffer_;
  size_t at_ = 0;
};

class HeadReader {
 public:
  explicit HeadReader(UnitReader& r) : r_(r) {}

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
    if (out.version < kKeepSettingsVersion && !u32s(3)) return false;
    if (!u32s(1)) return false;
    // Parts, then books.
    uint32_t n = 0;
    if (!count(kElementRecord, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!element()) return false;
    if (!count(book_record(out.kind), n)) return false;
    const uint64_t entry = entry_record(out.version);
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
    return count(line_record(out.version, out.kind), out.lines);
  }

 private:
  bool string() { return r_.skip_string(); }
  bool u32s(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      if (!r_.read_u32(v)) return false;
    return true;
  }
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

  UnitReader& r_;
};

}  // namespace

bool read_catalogue_head(const std::string& path, CatalogueHead& out) {
  out = CatalogueHead();
  UnitReader reader;
  if (!reader.open(path)) return false;
  CatalogueHead head;
  if (!HeadReader(reader).read(head)) return false;
  out = head;
  return true;
}

}  // namespace corvel
