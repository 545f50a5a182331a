#pragma once
// The posting file of an open index: read at the ranges a search asks for.
// Copying a range out of the page cache costs less than mapping it (setting
// up and tearing down the page tables of a few megabytes takes longer than
// the copy), and a copy cannot fault if the file shrinks meanwhile.
//
// The bytes of a range are untrusted: whoever walks them checks every count
// against the range's length.
#include <cstddef>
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

  // Reads the words of [byte_offset, byte_offset + word_count * 4), which
  // must lie inside the file, into dst as native words. Safe to call from
  // several threads at once.
  bool read(uint64_t byte_offset, size_t word_count, uint32_t* dst) const;
  // The same for bytes as they lie (the word file is read with this too).
  bool read_bytes(uint64_t byte_offset, size_t count, void* dst) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace corvel
