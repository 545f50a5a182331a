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
#include <string_view>
#include <vector>

#include "corpus/base/byte_writer.h"
#include "corpus/texts/book_text.h"
#include "text/file_bytes.h"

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

// The same file for a writer that does not hold every text at once: the
// count is given first, the texts one by one, and the offset table, kept
// in memory meanwhile, is written when the last one is in. Until finish()
// succeeds, `path` keeps its old content.
class TextStoreWriter {
 public:
  TextStoreWriter(const std::string& path, uint32_t text_count);
  // False, adding nothing, when all `text_count` texts are in already or
  // the store would pass the 4 GiB its offsets can address.
  bool add(std::u16string_view text);
  // False (with a message) when fewer texts were added than announced or a
  // write failed; the file is then left as it was.
  bool finish(std::string* error = nullptr);

 private:
  void flush(size_t above);
  std::string path_;
  AtomicFileWriter file_;
  std::vector<uint32_t> offsets_;
  uint32_t text_count_;
  uint64_t at_;
  std::vector<uint8_t> piece_;
};

}  // namespace corvel::writers
