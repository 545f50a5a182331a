// The text-mode reader (byte-order marks, code page 936, UTF-8, UTF-16 both
// ways, line ends across windows), and the code-page decoders on the same
// bytes.
#include "fuzz_file.h"
#include "text/codepage.h"
#include "text/file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = corvel::fuzz::write_input("volumes.txt", data, size);
  corvel::BufferedFileReader reader;
  if (reader.open_text(path)) {
    while (reader.read_line()) {
    }
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int codepage : {936, 950, 65001}) {
    const std::u16string text = corvel::decode_codepage(codepage, bytes);
    std::string back;
    for (size_t i = 0; i < text.size() && i < 256; ++i) {
      (void)corvel::encode_codepage_char(codepage, std::u16string_view(text).substr(i, 1), back);
    }
  }
  return 0;
}
