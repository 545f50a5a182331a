#pragma once
// Tells, without a system call per file, whether the files a process keeps
// open may have been replaced or changed since it last asked: the folder
// of each file and every folder above it are watched (inotify), and any
// change there — a file written, renamed, removed, a folder renamed or
// removed — is an answer of "maybe". A caller then compares the files with
// what it opened (device, inode, size, times), as it would on every use
// without the watch.
//
// Asking costs one read of the watch's queue (about a quarter of a
// microsecond, against a microsecond per stat of a long path). A watch
// that could not be set up (no inotify, its limits reached) says "maybe"
// every time. A folder on a file system that does not report its changes
// (a network share) is seen as unchanged: its owner also compares now and
// then. Not thread-safe: its owner asks under its own lock.
#include <string>

namespace corvel {

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Adds the folders from the file's own up to the root (again after a
  // change: a folder put in the place of another is watched anew). False
  // when they cannot all be watched: every later changed() is then true.
  bool watch(const std::string& file);
  // True when anything changed in a watched folder since the last call, or
  // when the watch is not working. Takes every change reported so far; a
  // caller watches a file before it compares it with what it opened, so
  // that a change after the comparison is seen at the next call.
  bool changed();

 private:
  int fd_ = -1;
  bool broken_ = false;
};

}  // namespace corvel
