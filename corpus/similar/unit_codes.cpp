/*
 * Turns query units and stretches of stored text into plain 32-bit numbers, so that matching
 * compares integers and not strings.
 */
#include "corpus/similar/unit_codes.h"

#include <algorithm>

namespace corvel {

std::vector<uint32_t> query_codes(const SearchableTextStore& store, const std::vector<std::u16string>& units) {
  std::vector<uint32_t> codes;
  codes.reserve(units.size());
  std::vector<std::u16string> strangers;
  for (const std::u16string& unit : units) {
    if (const std::optional<uint32_t> code = store.code_of(unit)) {
      codes.push_back(*code);
      continue;
    }
    const auto known = std::find(strangers.begin(), strangers.end(), unit);
    if (known == strangers.end()) strangers.push_back(unit);
    codes.push_back(store.code_count() + static_cast<uint32_t>(known - strangers.begin()));
  }
  return codes;
}

void copy_codes(const UnitCodes& units, size_t begin, size_t end, std::vector<uint32_t>& out) {
  // An end past the text is cut back: of 10 units, [8, 15) gives two codes.
  end = std::min(end, units.size());
  // Cleared before the early return, so that an empty range leaves nothing of an earlier text in
  // out.
  out.clear();
  // This also keeps begin within the size, as subspan requires.
  if (begin >= end) return;
  out.reserve(end - begin);
  if (!units.narrow().empty()) {
    const auto narrow = units.narrow().subspan(begin, end - begin);
    out.assign(narrow.begin(), narrow.end());
  } else {
    const auto wide = units.wide().subspan(begin, end - begin);
    out.assign(wide.begin(), wide.end());
  }
}

}  // namespace corvel
