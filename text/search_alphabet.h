#pragma once
// The search alphabet: the characters that a query and the indexed text are
// reduced to before they meet (the second step of the searchable text,
// searchable_text.h).
//
// Kept:
//  - code units in U+2E81..U+2FEF and U+31C0..U+FEFF (ideographs, their
//    extensions as surrogate pairs, compatibility ideographs, private use);
//  - bracketed groups "[" ... next "]" that describe a composed character:
//    holding one of "*", "/", "@", "-", "+" and none of "No.", "cf." nor the
//    letter "a"; other groups are dropped whole, and a "[" with no "]" after
//    it is dropped by itself. (A group such as "[Nos.1-2]" holds none of
//    the three, so it is kept: the index files hold it so.)
//  - spans from "¤L" to the next "¤L", with both marks (line markers); a
//    "¤L" with no partner is no span and is dropped like other markup.
// Everything else is dropped.
#include <cstddef>
#include <string>
#include <string_view>

#include "text/markup_vocabulary.h"

namespace corvel {

inline bool in_search_alphabet(char16_t c) { return (c > 0x2E80 && c < 0x2FF0) || (c > 0x31BF && c < 0xFF00); }

// Whether a bracketed group, "[" to "]" inclusive, describes a composed
// character.
bool describes_composition(std::u16string_view group);

// The reduction, linear in the length of s.
std::u16string reduce_to_search_alphabet(std::u16string_view s);

// What the search bar hands to a search, and what the indexes hold: folding,
// then the reduction above. A term of punctuation only becomes "".
std::u16string normalise_query(std::u16string_view term);

// The reduction over any sequence of n characters, ch(j) giving the j-th:
// kept(j, c) is called for every character j kept, in order, with the
// character to write, which is ch(j) except that, when replace_line_markers
// is set, each "¤L" becomes one "\" (kept(j, '\\') for its "¤", nothing for
// its "L"), inside a kept group too. dropped(j) is called for every other
// character. Next "]" and next "¤L" are found forward and remembered, so
// that a run of unclosed "[" or a lone "¤L" is searched once rather than
// once per character.
template <typename Char, typename Kept, typename Dropped>
void reduce_to_search_alphabet(size_t n, Char ch, bool replace_line_markers, Kept kept, Dropped dropped) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  auto line_mark_at = [&](size_t j) { return j + 1 < n && ch(j) == kMarkerOpen && ch(j + 1) == kLineCode; };
  struct Found {
    size_t from = kNone;
    size_t at = kNone;
  };
  auto find_forward = [&](Found& f, size_t from, auto is_it) {
    if (f.from <= from && (f.at == kNone || f.at >= from)) return f.at;
    size_t t = from;
    while (t < n && !is_it(t)) ++t;
    f.from = from;
    f.at = t < n ? t : kNone;
    return f.at;
  };
  Found bracket, mark;
  auto keep_range = [&](size_t from, size_t to) {
    for (size_t t = from; t < to; ++t) {
      if (replace_line_markers && t + 1 < to && line_mark_at(t)) {
        kept(t, u'\\');
        dropped(++t);
      } else {
        kept(t, ch(t));
      }
    }
  };
  std::u16string group;
  for (size_t j = 0; j < n;) {
    const char16_t u = ch(j);
    if (line_mark_at(j)) {
      const size_t close = find_forward(mark, j + 2, line_mark_at);
      if (close != kNone) {
        keep_range(j, close + 2);
        j = close + 2;
        continue;
      }
    } else if (u == u'[') {
      const size_t close = find_forward(bracket, j + 1, [&](size_t t) { return ch(t) == u']'; });
      if (close != kNone) {
        group.clear();
        for (size_t t = j; t <= close; ++t) group.push_back(ch(t));
        if (describes_composition(group)) {
          keep_range(j, close + 1);
        } else {
          for (size_t t = j; t <= close; ++t) dropped(t);
        }
        j = close + 1;
        continue;
      }
    } else if (in_search_alphabet(u)) {
      kept(j, u);
      ++j;
      continue;
    }
    dropped(j);
    ++j;
  }
}

}  // namespace corvel
