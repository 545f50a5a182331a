#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "corpus/index/folder_watch.h"

namespace corvel {
namespace {

// What replaces or changes a file in a folder, or the folder itself: in
// the file's own folder every write too, in the folders above it only
// what moves or removes a name.
constexpr uint32_t kAbove =
    IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_MASK_ADD;
constexpr uint32_t kOwn = kAbove | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

}  // namespace

FolderWatch::FolderWatch() {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  broken_ = fd_ < 0;
}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::watch(const std::string& file) {
  if (broken_) return false;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(file, error).lexically_normal().parent_path();
  if (error) {
    broken_ = true;
    return false;
  }
  // Every folder on the path, each time: a folder that took the place of
  // one moved away is another folder, watched anew (the same one keeps its
  // watch).
  for (bool own = true;; own = false) {
    if (inotify_add_watch(fd_, folder.c_str(), own ? kOwn : kAbove) < 0) {
      broken_ = true;
      return false;
    }
    if (folder == folder.root_path() || !folder.has_parent_path()) break;
    folder = folder.parent_path();
  }
  return true;
}

bool FolderWatch::changed() {
  if (broken_) return true;
  bool any = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
  }
  return any;
}

}  // namespace corvel
