/*
 * Wraps the header's reduction template for whole strings and decides which bracketed groups
 * survive it.
 */
#include "text/search_alphabet.h"

#include "text/fold.h"

namespace corvel {

bool describes_composition(std::u16string_view group) {
  constexpr size_t npos = std::u16string_view::npos;
  if (group.find_first_of(u"*/@-+") == npos) return false;
  // An operator alone is not enough: "[cf.1-2]" has "-" but is rejected for its "cf.".
  return group.find(u"No.") == npos && group.find(u"cf.") == npos && group.find(u'a') == npos;
}

std::u16string reduce_to_search_alphabet(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  // Passing false keeps "¤L" as two characters.
  reduce_to_search_alphabet(
      s.size(), [&](size_t j) { return s[j]; }, false, [&](size_t, char16_t c) { out += c; }, [](size_t) {});
  return out;
}

std::u16string normalise_query(std::u16string_view term) { return reduce_to_search_alphabet(fold(term)); }

}  // namespace corvel
