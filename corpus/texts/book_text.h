#pragma once
// The text file of one book: its texts as named blocks.
//
//   u32 version | u64 table offset | blocks (UTF-16LE) |
//   table: u32 count | count x (string name, u32 offset) | string file name | u32 end
//
// A book is addressed as data folder + "/" + book name + ".sdo"; the file on
// disk carries ".sdt" instead. The data folder is the catalogue's own folder,
// passed in by the caller. Only the block table is resident: each block
// costs one read from the open file.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/base/format_version.h"
#include "text/file_reader.h"

namespace corvel {

// The one version whose book files carry the block table this reader
// knows; the older ones are not read.
inline constexpr uint32_t kBookTextVersion = 10003;
inline constexpr FormatVersions kBookTextVersions{kBookTextVersion, kBookTextVersion};

class BookText {
 public:
  BookText() = default;
  BookText(const BookText&) = delete;
  BookText& operator=(const BookText&) = delete;

  // Closes the previous book, then opens the book of that name in
  // data_folder. False, with no book open, when the file is missing, has a
  // version outside kBookTextVersions, or its table is cut short.
  bool open_book(const std::string& data_folder, const std::u16string& book_name);
  // As open_book, for a file named directly (the ".sdt" file itself).
  bool open_file(const std::string& path);
  void close();
  // Why the last open failed, in words for the user; "" after one that
  // succeeded (close() keeps it).
  const std::string& open_error() const { return open_error_; }

  bool is_open() const { return reader_.is_open(); }
  // The name open_book was given, so the caller can tell whether the book
  // it wants is the one already open; empty after open_file.
  const std::u16string& book_name() const { return book_name_; }
  const std::string& path() const { return path_; }
  const std::u16string& stored_name() const { return stored_name_; }

  int block_count() const { return static_cast<int>(blocks_.size()); }
  // "" when no book is open, i is not a block, or the block's range runs
  // backwards or past the end of the file.
  std::u16string block(int i);
  // Whether block i holds no text at all (its range is empty); false when
  // i is not a block.
  bool block_is_empty(int i) const;
  // The block's name from the table; "" when i is not a block.
  std::u16string block_name(int i) const;

 private:
  struct Block {
    std::u16string name;
    uint32_t offset = 0;
  };

  BufferedFileReader reader_;
  std::string path_;
  std::string open_error_;
  std::u16string book_name_;
  std::vector<Block> blocks_;
  std::u16string stored_name_;
  uint32_t end_ = 0;
};

// data folder + "/" + book name + ".sdo", as the catalogue names a book's text.
std::string book_text_address(const std::string& data_folder, const std::u16string& book_name);
// The address with its extension replaced by ".sdt": the file that is read.
std::string book_text_file(const std::string& data_folder, const std::u16string& book_name);

}  // namespace corvel
