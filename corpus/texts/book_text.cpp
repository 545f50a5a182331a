#include "corpus/texts/book_text.h"

#include "corpus/base/catalogue_paths.h"
#include "text/utf16.h"

namespace corvel {
namespace {
// A table entry holds at least an empty name (one unit) and an offset.
constexpr uint64_t kMinEntryBytes = 2 + 4;
// The first block follows the version and the table offset.
constexpr uint64_t kBlocksStart = 4 + 8;
}  // namespace

std::string book_text_address(const std::string& data_folder, const std::u16string& book_name) {
  return join_path(data_folder, book_name + u".sdo");
}

std::string book_text_file(const std::string& data_folder, const std::u16string& book_name) {
  return without_extension(book_text_address(data_folder, book_name)) + ".sdt";
}

void BookText::close() {
  reader_.close();
  path_.clear();
  book_name_.clear();
  std::vector<Block>().swap(blocks_);
  stored_name_.clear();
  end_ = 0;
}

bool BookText::open_book(const std::string& data_folder, const std::u16string& book_name) {
  if (!open_file(book_text_file(data_folder, book_name))) return false;
  book_name_ = book_name;
  return true;
}

bool BookText::open_file(const std::string& path) {
  close();
  open_error_ = "文本檔已損壞：區段表不完整，或區段的位置與檔案不符";
  auto fail = [this] {
    close();
    return false;
  };
  if (!reader_.open_binary(path)) {
    open_error_ = reader_.open_failure_text();
    return fail();
  }
  uint32_t version = 0;
  uint64_t table = 0;
  if (!reader_.read_u32(version)) return fail();
  if (!kBookTextVersions.known(version)) {
    open_error_ = "版本 " + std::to_string(version) + " 不是文本檔的版本";
    return fail();
  }
  if (!reader_.read_u64(table) || !reader_.seek(table)) return fail();
  uint32_t count = 0;
  if (!reader_.read_u32(count) || count * kMinEntryBytes > reader_.bytes_remaining()) return fail();
  blocks_.resize(count);
  for (Block& b : blocks_) {
    if (!reader_.read_string(b.name) || !reader_.read_u32(b.offset)) return fail();
  }
  if (!reader_.read_string(stored_name_) || !reader_.read_u32(end_)) return fail();
  // The blocks lie between the header and the table, the last one ending
  // where the table starts, and the table ends the file. Another file of this program put in a book
  // file's place (a catalogue has the same version and u64 up front) fails
  // these checks rather than being shown as text.
  if (end_ != table || table < kBlocksStart || reader_.bytes_remaining() != 0) return fail();
  // The first block starts right after the header and each starts where
  // the one before ends, a whole number of units on: an offset changed or
  // moved would otherwise cut the texts at the wrong places.
  uint64_t previous = kBlocksStart;
  for (const Block& b : blocks_) {
    if (b.offset < previous || b.offset > end_ || (b.offset - previous) % 2 != 0) return fail();
    previous = b.offset;
  }
  if (!blocks_.empty() && blocks_.front().offset != kBlocksStart) return fail();
  reader_.release_window();
  path_ = path;
  open_error_.clear();
  return true;
}

std::u16string BookText::block(int i) {
  if (!is_open() || i < 0 || i >= block_count()) return {};
  uint64_t begin = blocks_[static_cast<size_t>(i)].offset;
  uint64_t end = i + 1 < block_count() ? blocks_[static_cast<size_t>(i) + 1].offset : end_;
  if (begin >= end || end > reader_.file_size()) return {};
  return reader_.read_block(begin, end - begin);
}

bool BookText::block_is_empty(int i) const {
  if (!is_open() || i < 0 || i >= block_count()) return false;
  const uint64_t begin = blocks_[static_cast<size_t>(i)].offset;
  const uint64_t end = i + 1 < block_count() ? blocks_[static_cast<size_t>(i) + 1].offset : end_;
  return begin >= end;
}

std::u16string BookText::block_name(int i) const {
  if (i < 0 || i >= block_count()) return {};
  return blocks_[static_cast<size_t>(i)].name;
}

}  // namespace corvel
