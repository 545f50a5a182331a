#pragma once
// The two-phrase questions of query_bench, asked of every engine alike:
// both phrases in one text, either, the first without the second, or the
// two within n units of each other in either order (two occurrences that do
// not overlap, at most n units between them: Corvel's NEAR/n). Phrases are
// as the export holds them, one code point a unit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peers/searchable_export.h"

namespace corvel::bench {

struct PairQuestion {
  enum class Kind { kAnd, kOr, kNot, kNear };
  Kind kind = Kind::kAnd;
  std::u16string a, b;
  uint32_t distance = 0;  // kNear
};

// The first units of every occurrence of `phrase` in `text` (code points),
// overlapping ones included.
std::vector<uint32_t> occurrences_in(std::u32string_view text, std::u32string_view phrase);

// Whether some occurrence of a and some of b, not overlapping, have at most
// n units between them.
bool near_in(std::u32string_view text, std::u32string_view a, std::u32string_view b, uint32_t n);

// The ground truth: the texts (export indices) that answer the question, by
// plain string search over the export.
std::vector<uint32_t> texts_answering(const SearchableExport& texts, const PairQuestion& q);

}  // namespace corvel::bench
