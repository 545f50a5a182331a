#pragma once
// Units as the comparisons of this folder see them: the searchable-text
// store's codes (searchable_text_store.h), one number per unit, equal for
// equal folded units. A query unit the store does not know (no text holds
// it) gets a number of its own above every code, so that it equals nothing
// but itself.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/index/searchable_text_store.h"

namespace corvel {

std::vector<uint32_t> query_codes(const SearchableTextStore& store, const std::vector<std::u16string>& units);

// Units [begin, end) of a stored text as codes, into out (replacing it).
void copy_codes(const UnitCodes& units, size_t begin, size_t end, std::vector<uint32_t>& out);

}  // namespace corvel
