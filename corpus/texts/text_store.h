#pragma once
// The catalogue-wide text store of a full-text catalogue: an offset table
// followed by the texts, UTF-16LE without terminators.
//
//   u32 N | N x u32 offset | u32 end | texts...
//
// Only the offset table is resident; a text is read from the open file when
// it is asked for. The store keeps its file open until it is closed or
// destroyed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/file_reader.h"

namespace corvel {

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // Closes what was open, then reads the offset table of the file at path.
  // False, with the store left empty, when the file is missing, empty, too
  // short for the table its count announces, or not laid out as a store is:
  // the first text right after the table, the offsets ascending by whole
  // units, and the end offset at the end of the file.
  bool open_store(const std::string& path);
  void close();

  bool is_open() const { return reader_.is_open(); }
  int text_count() const { return static_cast<int>(offsets_.size()); }

  // None when a is not a text of the store (also for an empty store). ""
  // when the text's range runs backwards or past the end of the file.
  std::optional<std::u16string> text(int a);

 private:
  bool texts_fill_the_file() const;
  BufferedFileReader reader_;
  std::vector<uint32_t> offsets_;
  uint32_t end_ = 0;
};

}  // namespace corvel
