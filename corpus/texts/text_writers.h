#pragma once
// The writers of the catalogue text stores (.sdt, TO.sdt) and the book text
// files, beside their readers. Used by the data-folder builder, the tests
// and the benchmarks; the program itself only reads these files.
//
// Each file is first described in memory, then encoded (encode_*) or written
// (write_*). Writing goes to a temporary file beside the target, which is
// flushed and renamed over it, so a failed write never leaves half a file.
// The write_* functions return false (with a message in *error when given)
// when the file cannot be written; encoding never fails.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/base/byte_writer.h"
#include "corpus/texts/book_text.h"

namespace corvel::writers {

struct BlockRecord {
  std::u16string name;
  std::u16string text;
};

struct BookTextRecord {
  uint32_t version = kBookTextVersion;
  std::vector<BlockRecord> blocks;
  std::u16string file_name;  // stored after the table's entries
};

Bytes encode_book_text(const BookTextRecord& b);
bool write_book_text(const std::string& path, const BookTextRecord& b, std::string* error = nullptr);

// Offset-table layout: count, one offset per text, end offset, texts.
Bytes encode_text_store(const std::vector<std::u16string>& texts);
bool write_text_store(const std::string& path, const std::vector<std::u16string>& texts,
                      std::string* error = nullptr);

}  // namespace corvel::writers
