/*
 * Opens a path, then judges the descriptor itself, folding each failed step into one
 * FileOpenFailure. The stream opener wraps the descriptor opener, and the last function words the
 * reason.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvel {

int open_regular_file(const std::string& path, FileOpenFailure* failure) {
  FileOpenFailure reason = FileOpenFailure::kNone;
  // O_NONBLOCK makes open() return at once on a FIFO without a writer; on a
  // regular file it changes nothing and is cleared again below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // ELOOP counts as missing because a circular link leads nowhere; ENXIO is what open() gives
    // for a socket.
    reason = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? FileOpenFailure::kMissing
             : errno == ENXIO                                      ? FileOpenFailure::kNotRegular
                                                                   : FileOpenFailure::kUnreadable;
  } else {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      reason = FileOpenFailure::kUnreadable;
    } else if (!S_ISREG(st.st_mode)) {
      reason = FileOpenFailure::kNotRegular;
    } else {
      const int flags = ::fcntl(fd, F_GETFL);
      // F_SETFL replaces the whole set of status flags, so the current ones are read first and
      // only O_NONBLOCK is masked out.
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) reason = FileOpenFailure::kUnreadable;
    }
    if (reason != FileOpenFailure::kNone) {
      ::close(fd);
      fd = -1;
    }
  }
  if (failure) *failure = reason;
  return fd;
}

std::FILE* open_regular_stream(const std::string& path, FileOpenFailure* failure) {
  const int fd = open_regular_file(path, failure);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  // A failed fdopen() leaves the descriptor open; after success fclose() closes it.
  if (!stream) {
    ::close(fd);
    // Replaces the kNone that the successful open stored.
    if (failure) *failure = FileOpenFailure::kUnreadable;
  }
  return stream;
}

const char* file_open_failure_text(FileOpenFailure failure) {
  switch (failure) {
    case FileOpenFailure::kNone: return "";
    case FileOpenFailure::kMissing: return "文件不存在";
    case FileOpenFailure::kNotRegular: return "不是普通檔案（資料夾、管道或裝置）";
    case FileOpenFailure::kUnreadable: return "文件无法打开";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace corvel
