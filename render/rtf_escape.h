#pragma once
// Turning UTF-16 text into the 8-bit text of an RTF document.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

// Escapes text for an RTF run or a font-table face name, converting on code
// page 936 or 950 (any other value is taken as 936):
//   line feed -> "\par " followed by the byte 0x0A; tab -> "\tab ";
//   "{", "}", "\" and every character from U+0080 -> the code-page bytes as
//   "\'hh" (lower-case hex), or, when the code page has no form for the
//   character, "\u<unit>\'3f" for each of its UTF-16 units (unsigned decimal);
//   any other character below U+0080 -> itself.
// A surrogate pair is one character; an unpaired surrogate is one of its own.
// The empty string gives the empty string.
std::string escape_run_text(std::u16string_view text, int codepage);

// Appends the bytes as lower-case hex digits, two per byte, nothing between.
void append_hex(std::string& out, std::string_view bytes);

}  // namespace corvel
