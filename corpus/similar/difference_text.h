#pragma once
// The differences of a similar match or an aligned passage as a reader is
// shown them: each query unit against the text unit that stands for it,
// with kGapMark where one side has nothing ("說→悅", "之→－", "－→也").
// Units are the store's, folded as the index holds them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corpus/similar/window_match.h"

namespace corvel {

class SearchableTextStore;

// Stands for the missing side of an insertion or a deletion.
inline constexpr char16_t kGapMark = u'－';

// (query unit, text unit) per difference; "" for the missing side.
std::vector<std::pair<std::u16string, std::u16string>> difference_pairs(const std::vector<std::u16string>& query,
                                                                       const SearchableTextStore& store, uint32_t text,
                                                                       const std::vector<Difference>& differences);

// The pairs as "說→悅，之→－"; "" for none.
std::u16string difference_summary(const std::vector<std::pair<std::u16string, std::u16string>>& pairs);

// Units [begin, end) of a text as the store holds them; "" when it cannot
// be read.
std::u16string stored_units(const SearchableTextStore& store, uint32_t text, uint32_t begin, uint32_t end);

}  // namespace corvel
