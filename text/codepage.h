#pragma once
// Code pages 936 and 950 through ICU's Windows-compatible converters.
#include <string>
#include <string_view>

namespace corvel {

// Bytes in code page 936 or 950 to UTF-16; malformed bytes become U+FFFD.
std::u16string decode_codepage(int codepage, std::string_view bytes);

// One character (a code unit or a surrogate pair) to code page 936 or 950.
// False when the code page has no exact mapping for it: no best-fit
// substitute is ever taken.
bool encode_codepage_char(int codepage, std::u16string_view one_char, std::string& out);

}  // namespace corvel
