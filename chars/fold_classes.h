#pragma once
// The characters the index folds together (fold.h), looked up from either
// side: every code unit of U+4E00..U+9FFF that folds to the same unit as a
// given one. The table is worked out once per process from the fold table.
#include <span>

namespace corvel {

// The units that fold to c's unit, c among them, in ascending order;
// empty for a c outside the folded block, which folds with nothing.
std::span<const char16_t> folded_together(char16_t c);

}  // namespace corvel
