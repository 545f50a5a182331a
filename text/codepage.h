#pragma once
// Code pages 936 and 950 through ICU's Windows-compatible converters, and
// the font charsets that select them.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr int kCodePageGbk = 936;   // simplified Chinese
inline constexpr int kCodePageBig5 = 950;  // traditional Chinese

// Font charsets as fonts and RTF font tables carry them.
inline constexpr uint8_t kCharsetGb2312 = 134;
inline constexpr uint8_t kCharsetBig5 = 136;

// The code page a font of this charset encodes its text in: 950 for Big5,
// 936 for GB2312, and `other` for any other charset (the RTF writer and the
// reading pane's document pass 936; the RTF reader passes the document's
// \ansicpg).
constexpr int codepage_for_charset(unsigned charset, int other = kCodePageGbk) {
  return charset == kCharsetBig5 ? kCodePageBig5 : charset == kCharsetGb2312 ? kCodePageGbk : other;
}

// Bytes in code page 936 or 950 to UTF-16; malformed bytes become U+FFFD.
std::u16string decode_codepage(int codepage, std::string_view bytes);

// One character (a code unit or a surrogate pair) to code page 936 or 950.
// False when the code page has no exact mapping for it: no best-fit
// substitute is ever taken.
bool encode_codepage_char(int codepage, std::u16string_view one_char, std::string& out);

}  // namespace corvel
