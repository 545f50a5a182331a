// Catalogue text stores (.sdt with an offset table): every text.
#include "corpus/texts/text_store.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = corvel::fuzz::write_input("VeltarTO.sdt", data, size);
  corvel::TextStore store;
  if (store.open_store(path)) {
    for (int i = -1; i <= store.text_count() && i < 4096; ++i) (void)store.text(i);
  }
  return 0;
}
