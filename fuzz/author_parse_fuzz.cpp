// The author parser on any author field, in every mode.
#include "corpus/authors/author_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An odd last byte is dropped: 5 bytes give 2 units, and 0 or 1 byte gives an empty field, which
  // is still parsed.
  std::u16string field(size / 2, u'\0');
  // Low byte first: 0x34 0x12 becomes 0x1234.
  for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (corvel::AuthorMode author : {corvel::kDefaultAuthor, corvel::kAbAuthor}) {
    for (corvel::YearsMode years : {corvel::kSimpleYears, corvel::kMulYears}) {
      (void)corvel::parse_author_field(field, author, years);
    }
  }
  return 0;
}
