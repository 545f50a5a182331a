/*
 * Gathers what for_each_unit visits as spans, strings or a count, so all three agree unit for unit
 * on one text.
 */
#include "text/index_unit.h"

namespace corvel {

std::vector<UnitSpan> cut_units(std::u16string_view s) {
  std::vector<UnitSpan> out;
  for_each_unit(s, [&](size_t b, size_t len) { out.push_back({b, len}); });
  return out;
}

std::vector<std::u16string> unit_strings(std::u16string_view s) {
  std::vector<std::u16string> out;
  for_each_unit(s, [&](size_t b, size_t len) { out.emplace_back(s.substr(b, len)); });
  return out;
}

size_t unit_count(std::u16string_view s) {
  size_t n = 0;
  // Markup runs never reach this visitor, so a\x\[bc] counts 2.
  for_each_unit(s, [&](size_t, size_t) { ++n; });
  return n;
}

}  // namespace corvel
