#pragma once
// Character folding: traditional forms of U+4E00..U+9FFF are replaced by
// their simplified forms before text is indexed, searched or matched, so a
// query in either form finds text in either form. Folding maps one code unit
// to one code unit, so positions in folded and unfolded text agree, and
// folding twice gives the same string as folding once.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr char16_t kFoldFirst = 0x4E00;
inline constexpr char16_t kFoldLast = 0x9FFF;
inline constexpr size_t kFoldTableSize = 20992;  // kFoldLast - kFoldFirst + 1

// The table, indexed by code unit - kFoldFirst.
extern const char16_t kFoldTable[kFoldTableSize];

inline char16_t fold_unit(char16_t c) {
  return (c >= kFoldFirst && c <= kFoldLast) ? kFoldTable[c - kFoldFirst] : c;
}

std::u16string fold(std::u16string_view s);
void fold_in_place(std::u16string& s);

}  // namespace corvel
