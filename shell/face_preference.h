#pragma once
// The order in which this desktop prefers its Chinese faces for a Song
// (serif) face of one language: what stands for the enumeration order of
// the faces of a charset, so that the first face found is one made for
// setting text in that language rather than whichever sorts first by name.
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

// Family names, most preferred first, for charset 134 (Simplified Chinese)
// or 136 (Traditional Chinese); empty for any other charset or when the
// desktop cannot say.
std::vector<std::u16string> preferred_serif_faces(uint8_t charset);

}  // namespace corvel
