#pragma once
// The index unit: what counts as one character, for the index contents and
// for queries alike.
//
//  - "\" opens a markup run that ends at the next "\"; the run yields no
//    unit. A "\" with no closing "\" is skipped by itself.
//  - "[" up to the next "]" is one unit (a composed character with no code
//    point), unless that "]" follows at once or another "[" comes first; then
//    "[" alone is a unit.
//  - A high surrogate followed by a low surrogate is one unit.
//  - Any other code unit is one unit (an unpaired surrogate included).
//
// Cutting runs in time linear in the string's length whatever it holds.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

struct UnitSpan {
  size_t begin = 0;
  size_t length = 0;
};

// Calls visit(begin, length) for every unit of s, in order, and
// markup(begin, length, closed) for every markup run: both "\" and what lies
// between them when closed, the lone "\" when not.
template <typename Visit, typename Markup>
void for_each_unit(std::u16string_view s, Visit&& visit, Markup&& markup) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = s[i];
    if (c == u'\\') {
      size_t close = s.find(u'\\', i + 1);
      const bool closed = close != std::u16string_view::npos;
      const size_t end = closed ? close + 1 : i + 1;
      markup(i, end - i, closed);
      i = end;
      continue;
    }
    size_t length = 1;
    if (c == u'[') {
      // The first bracket after this one decides: a "]" that is not adjacent
      // closes a group; a "[" (or nothing) leaves this "[" on its own.
      size_t next = s.find_first_of(u"[]", i + 1);
      if (next != std::u16string_view::npos && s[next] == u']' && next != i + 1) length = next + 1 - i;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      length = 2;
    }
    visit(i, length);
    i += length;
  }
}

template <typename Visit>
void for_each_unit(std::u16string_view s, Visit&& visit) {
  for_each_unit(s, visit, [](size_t, size_t, bool) {});
}

std::vector<UnitSpan> cut_units(std::u16string_view s);
// The units themselves, in order.
std::vector<std::u16string> unit_strings(std::u16string_view s);
// A bracketed group and a surrogate pair count 1, a markup run 0.
size_t unit_count(std::u16string_view s);

}  // namespace corvel
