/*
 * Opens a regular file and serves ranges of its 32-bit words through shared owners. A request is
 * checked against the size taken at open, then either mapped or copied into a heap buffer, and the
 * caller gets a pointer plus an owner that frees whichever was used. Since neither owner refers to
 * the descriptor, words stay readable after it is closed.
 */
#include "posting_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>

namespace corvel {
namespace {

// base stays null until mmap succeeds, so a failed attempt unmaps nothing.
struct Mapping {
  void* base = nullptr;
  size_t length = 0;
  ~Mapping() {
    if (base) munmap(base, length);
  }
};

// Ranges below this are read: a mapping's set-up and tear-down cost more
// than copying a few pages.
constexpr size_t kMapFrom = 64 * 1024;

// pread may return fewer bytes than asked, so the loop advances until n is used up; end of file
// before that counts as failure.
bool read_fully(int fd, uint64_t offset, unsigned char* dst, size_t n) {
  while (n > 0) {
    const ssize_t got = pread(fd, dst, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

std::shared_ptr<const void> PostingFile::words(uint64_t byte_offset, size_t word_count, const uint32_t*& out) const {
  out = nullptr;
  const uint64_t bytes = uint64_t{word_count} * 4;
  // Comparing with size_ - byte_offset, after byte_offset is known not to exceed size_, keeps the
  // subtraction from wrapping.
  if (fd_ < 0 || word_count == 0 || byte_offset > size_ || bytes > size_ - byte_offset) return nullptr;
  // A mapped word must be aligned, and the file's little-endian words must
  // be the machine's.
  if (bytes >= kMapFrom && byte_offset % 4 == 0 && std::endian::native == std::endian::little) {
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // mmap takes only page-aligned offsets: with 4096-byte pages, offset 10000 maps from 8192 and
    // out points 1808 bytes in.
    const uint64_t start = byte_offset - byte_offset % page;
    auto m = std::make_shared<Mapping>();
    m->length = static_cast<size_t>(byte_offset - start + bytes);
    void* p = mmap(nullptr, m->length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(start));
    if (p != MAP_FAILED) {
      m->base = p;
      out = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(p) + (byte_offset - start));
      return m;
    }
  }
  // A failed mmap also ends up here.
  std::shared_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[word_count]);
  if (!buffer || !read_fully(fd_, byte_offset, reinterpret_cast<unsigned char*>(buffer.get()), static_cast<size_t>(bytes)))
    return nullptr;
  if constexpr (std::endian::native == std::endian::big)
    for (size_t i = 0; i < word_count; ++i) {
      const uint32_t v = buffer[i];
      buffer[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
  out = buffer.get();
  return buffer;
}

}  // namespace corvel
