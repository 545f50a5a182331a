#pragma once
// The fixed dynasty data of the two years modes: the name table that folds
// the many spellings of a dynasty into one, and the display order of the
// author table.
#include <span>
#include <string_view>

#include "corpus/authors/author_parse.h"

namespace corvel {

struct DynastyAlias {
  std::u16string_view input;
  std::u16string_view output;
};

// The name table of `mode`, one row per accepted input, in table order.
std::span<const DynastyAlias> dynasty_table(YearsMode mode);

// The dynasties of `mode` in the order the author table lists them.
std::span<const std::u16string_view> seeded_dynasties(YearsMode mode);

}  // namespace corvel
