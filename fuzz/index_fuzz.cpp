// The index pair (.wdx, .ndx): the first four bytes give the word file's
// length, the rest of the input is split there into the two files. The
// search runs for units found in the word file itself and for fixed terms.
#include <cstring>

#include "corpus/index/index_search.h"
#include "corpus/index/text_index.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t word_bytes;
  std::memcpy(&word_bytes, data, 4);
  data += 4;
  size -= 4;
  word_bytes = static_cast<uint32_t>(word_bytes % (size + 1));
  const std::string words = corvel::fuzz::write_input("index/Veltar.wdx", data, word_bytes);
  const std::string postings = corvel::fuzz::write_input("index/Veltar.ndx", data + word_bytes, size - word_bytes);
  corvel::TextIndex index;
  if (index.open(words, postings) == corvel::IndexStatus::Ok) {
    // Units that the word file may hold: its first keys sit right after the header.
    std::u16string probe;
    for (size_t at = 8; at + 1 < word_bytes && probe.size() < 3; at += 2) {
      const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
      if (unit >= 0x4E00) probe += unit;
    }
    for (std::u16string_view term : {std::u16string_view(probe), std::u16string_view(u"天"),
                                     std::u16string_view(u"天地"), std::u16string_view(u"一一一")}) {
      if (term.empty()) continue;
      (void)index.search(term);
      corvel::SearchHits hits;
      (void)index.search_counts(term, hits);
      (void)index.posting_bytes(term);
    }
  }
  (void)corvel::search_index_files(words, postings, u"天地");
  return 0;
}
