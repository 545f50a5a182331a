// Book text files (.sdt): the block table and every block.
#include "corpus/texts/book_text.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = corvel::fuzz::write_input("T0001.sdt", data, size);
  corvel::BookText book;
  if (book.open_file(path)) {
    for (int i = 0; i < book.block_count() && i < 4096; ++i) {
      (void)book.block(i);
      (void)book.block_name(i);
    }
  }
  return 0;
}
