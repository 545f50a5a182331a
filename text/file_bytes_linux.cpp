/*
 * Reads a whole file into memory, and replaces a file's content by way of a temporary next to it.
 * The one-call writer and AtomicFileWriter take the same path: clear leftover temporaries, open
 * their own, write, fsync, close, rename, sync the folder. That order matters, since a rename
 * before the fsync could publish a name whose data is not on disk. Write errors are gathered in a
 * flag, so the descriptor is closed in either case and one place at the end chooses between rename
 * and unlink.
 */
#include "file_bytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "regular_file.h"

namespace corvel {

namespace {

// Owns one descriptor, which is negative after a failed open; callers test get() before using it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a deferred write may only show here.
  bool close() {
    int fd = fd_;
    // Forgotten before the close, so that the destructor cannot close the same number again once
    // another open has received it.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // write() may take fewer bytes than asked: of 10000 bytes with 4096 taken, the next pass
    // offers the other 5904.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder's entry is on disk too.
void sync_folder(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

bool process_is_running(long pid) {
  // kill() reads 0 and negative numbers as process groups, so they must not reach it.
  if (pid <= 0 || pid > 0x3FFFFFFF) return false;
  // Signal 0 only tests for existence; EPERM means that the process exists but belongs to another
  // user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_part(path);
  const size_t slash = path.rfind('/');
  // The closing dot keeps longer names apart: "a.cat" gives "a.cat.", which "a.cat2.77.tmp" does
  // not start with.
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // Requiring a character between prefix and suffix also keeps the length passed to substr()
    // below from wrapping round.
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    // A file with this process's own id counts as stale too, so the removal has to run before the
    // process opens its temporary, as both writers do.
    if (pid != ::getpid() && process_is_running(pid)) continue;
    // Deleted only after the listing is closed, so the folder does not change under readdir().
    stale.push_back(folder + "/" + name);
  }
  ::closedir(listing);
  int removed = 0;
  for (const std::string& file : stale) {
    struct stat st {};
    // Only plain files: a folder or link of that name is not ours to delete.
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(file.c_str()) == 0) ++removed;
  }
  return removed;
}

bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out, uint64_t max_bytes) {
  FileDescriptor fd(open_regular_file(path));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  // Read to the end rather than trusting the size: the file may change.
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    // The limit applies to the bytes really read as well, for a file that grew after fstat().
    if (bytes.size() + static_cast<size_t>(n) > max_bytes) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  out = std::move(bytes);
  return true;
}

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), temporary_(path_ + "." + std::to_string(::getpid()) + ".tmp") {
  remove_stale_temporaries(path_);
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // A failed open is not reported here: write() then does nothing and commit() returns false.
  ok_ = fd_ >= 0;
}

AtomicFileWriter::~AtomicFileWriter() {
  // Still open means that commit() has not run; it resets fd_, so a published file is not touched
  // here.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::write(std::span<const uint8_t> bytes) {
  if (ok_) ok_ = write_all(fd_, bytes.data(), bytes.size());
}

void AtomicFileWriter::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
  const uint8_t* data = bytes.data();
  size_t size = bytes.size();
  while (ok_ && size > 0) {
    // pwrite() leaves the file offset alone, which is why write() can go on at the end afterwards.
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, since the loop would make no progress on it.
    if (n <= 0) {
      ok_ = false;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

bool AtomicFileWriter::commit() {
  if (fd_ < 0) return false;
  bool ok = ok_ && ::fsync(fd_) == 0;
  // The close stands first in the expression so that it runs even after a failed write or fsync.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) == 0) {
    sync_folder(folder_part(path_));
    return true;
  }
  ::unlink(temporary_.c_str());
  return false;
}

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes) {
  // Named after the process so two running copies never share a temporary.
  remove_stale_temporaries(path);
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  bool ok = write_all(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
    sync_folder(folder_part(path));
    return true;
  }
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace corvel
