#pragma once
// Catalogue columns that hold numbers are read as atoi would read them.
#include <string_view>

namespace corvel {

// Leading blanks, an optional sign, then digits; 0 when there are none.
// Saturates far beyond any count the corpus has instead of overflowing.
long long decimal_value(std::u16string_view s);

// decimal_value clamped to the range of int.
int decimal_int(std::u16string_view s);

}  // namespace corvel
