/*
 * Serves ranges of one open file through positioned reads, which leave no shared file position to
 * disturb. A range is checked against the size recorded at open, then copied until it is full or
 * fails; word reads add a byte swap on big-endian hosts.
 */
#include "corpus/index/posting_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>

#include "text/regular_file.h"

namespace corvel {
namespace {

bool read_fully(int fd, uint64_t offset, unsigned char* dst, size_t n) {
  while (n > 0) {
    const ssize_t got = pread(fd, dst, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file now ends before the range does, so a partly filled buffer is reported as
    // failure.
    if (got <= 0) return false;
    dst += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

bool PostingFile::open(const std::string& path) {
  close();
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void PostingFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool PostingFile::read_bytes(uint64_t byte_offset, size_t count, void* dst) const {
  // Subtracting avoids a wrapping sum: size 100, offset 96, count 8 gives 8 > 4, refused.
  if (fd_ < 0 || count == 0 || byte_offset > size_ || count > size_ - byte_offset) return false;
  return read_fully(fd_, byte_offset, static_cast<unsigned char*>(dst), count);
}

bool PostingFile::read(uint64_t byte_offset, size_t word_count, uint32_t* dst) const {
  if (word_count > SIZE_MAX / 4 || !read_bytes(byte_offset, word_count * 4, dst)) return false;
  if constexpr (std::endian::native == std::endian::big)
    for (size_t i = 0; i < word_count; ++i) {
      const uint32_t v = dst[i];
      dst[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
  return true;
}

}  // namespace corvel
