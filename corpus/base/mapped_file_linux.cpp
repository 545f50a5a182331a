#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corpus/base/mapped_file.h"
#include "text/regular_file.h"

namespace corvel {

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const std::string& path) {
  close();
  // As every data file is opened: a FIFO in the file's place is refused,
  // never waited on.
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  size_ = static_cast<size_t>(info.st_size);
  if (size_ == 0) {
    ::close(fd);
    return true;
  }
  void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    size_ = 0;
    return false;
  }
  data_ = static_cast<const unsigned char*>(p);
  mapped_ = true;
  return true;
}

void MappedFile::release_pages() {
  // The pages stay in the page cache; the next touch maps them again.
  if (mapped_) madvise(const_cast<unsigned char*>(data_), size_, MADV_DONTNEED);
}

void MappedFile::close() {
  if (mapped_) munmap(const_cast<unsigned char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace corvel
