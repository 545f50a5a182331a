#pragma once
// A whole file mapped read-only into memory.
//
// Pages are read in when first touched and count towards the process's
// resident memory only then, so a catalogue can keep its column values in
// the file and the lines nobody shows cost nothing. The files mapped are
// written by renaming a finished file over the old one: a mapping keeps the
// old file's bytes until it is closed.
//
// A file cut short in place while it is mapped (truncated by hand, or
// rewritten by a tool that does not rename) would make every later read of
// a page past its new end kill the process with SIGBUS. The mapping is
// guarded against that: such a read finds zeros instead (the pages from
// there to the mapping's end are replaced by empty ones), and
// changed_underneath() turns true, so that the reader's owner can offer to
// read the file again. Bytes changed in place within the file's length are
// seen as they are now; changed_since_open() tells that case too.
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel {

// What tells one state of a file from another without reading it: the file
// (device and inode), its size and its modification and change times.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path now; all zero when it cannot be
// examined.
FileIdentity identity_of(const std::string& path);

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False, leaving the object closed, when the file cannot be opened or
  // mapped (an empty file maps as zero bytes and succeeds).
  bool open(const std::string& path);
  void close();
  // Drops the pages read so far from the process (a file read through
  // once need not stay resident); the bytes stay as they were.
  void release_pages() const;
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

  // True once a read met a page the file no longer has (it was cut short
  // after the open); the pages from there on read as zeros.
  bool changed_underneath() const;
  // True when the file at the opened path is no longer the one mapped, or
  // has been written since (another size or time stamp), or a read met a
  // page it no longer has. False for a closed object.
  bool changed_since_open() const;
  // The identity the file had when it was opened.
  const FileIdentity& identity() const { return identity_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  int guard_slot_ = -1;  // the mapping's place among the guarded ones; -1 none
  std::string path_;
  FileIdentity identity_;
};

}  // namespace corvel
