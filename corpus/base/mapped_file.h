#pragma once
// A whole file mapped read-only into memory.
//
// Pages are read in when first touched and count towards the process's
// resident memory only then, so a catalogue can keep its column values in
// the file and the lines nobody shows cost nothing. The files mapped are
// written by renaming a finished file over the old one: a mapping keeps the
// old file's bytes until it is closed.
#include <cstddef>
#include <string>

namespace corvel {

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
  void release_pages();
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace corvel
