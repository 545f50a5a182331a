#pragma once
// The posting file of an open index: read at the ranges a search asks for,
// each range mapped read-only from the page cache (no copy, no fresh pages
// to fault in), or read into memory of its own when a mapping cannot serve.
//
// The bytes of a range are untrusted: whoever walks them checks every count
// against the range's length. A mapping relies on the file staying as it is
// while a search runs (the index files of a data folder are never written
// by this program).
#include <cstdint>
#include <memory>
#include <string>

namespace corvel {

class PostingFile {
 public:
  PostingFile() = default;
  PostingFile(const PostingFile&) = delete;
  PostingFile& operator=(const PostingFile&) = delete;
  ~PostingFile() { close(); }

  // False (and closed) when the file cannot be opened or is empty.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  uint64_t file_size() const { return size_; }

  // The words of [byte_offset, byte_offset + word_count * 4), which must lie
  // inside the file, little-endian words in native order. The returned
  // owner keeps them alive (also past close()); null when the range cannot
  // be read.
  std::shared_ptr<const void> words(uint64_t byte_offset, size_t word_count, const uint32_t*& out) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace corvel
