/*
 * Turns the positions in a list of differences into readable units, and stretches of a stored text
 * back into characters. difference_summary takes the pairs that difference_pairs returns, while
 * stored_units stands apart from both.
 */
#include "corpus/similar/difference_text.h"

#include "corpus/index/searchable_text_store.h"

namespace corvel {

std::vector<std::pair<std::u16string, std::u16string>> difference_pairs(const std::vector<std::u16string>& query,
                                                                       const SearchableTextStore& store, uint32_t text,
                                                                       const std::vector<Difference>& differences) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  const std::optional<UnitCodes> units = store.units(text);
  // Each difference gives exactly one pair, in order. A negative position, one past the end or an
  // unreadable text leaves that side empty.
  for (const Difference& d : differences) {
    std::u16string from, to;
    if (d.query_at >= 0 && static_cast<size_t>(d.query_at) < query.size()) from = query[static_cast<size_t>(d.query_at)];
    if (d.text_at >= 0 && units && static_cast<size_t>(d.text_at) < units->size())
      to = std::u16string(store.unit_of((*units)[static_cast<size_t>(d.text_at)]));
    out.emplace_back(std::move(from), std::move(to));
  }
  return out;
}

std::u16string difference_summary(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  std::u16string out;
  for (const auto& [from, to] : pairs) {
    if (!out.empty()) out += u'，';
    out += from.empty() ? std::u16string(1, kGapMark) : from;
    out += u'→';
    out += to.empty() ? std::u16string(1, kGapMark) : to;
  }
  return out;
}

std::u16string stored_units(const SearchableTextStore& store, uint32_t text, uint32_t begin, uint32_t end) {
  std::u16string out;
  const std::optional<UnitCodes> units = store.units(text);
  if (!units) return out;
  // Stops at the end of the text, so an `end` beyond it shortens the result and a `begin` beyond
  // it gives "".
  for (size_t p = begin; p < end && p < units->size(); ++p) out += store.unit_of((*units)[p]);
  return out;
}

}  // namespace corvel
