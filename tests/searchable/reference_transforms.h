/*
 * Turns a stored text into the string that is searched, in three passes over whole strings. strip
 * resolves the markup, calling itself on the content it keeps; reduce then keeps line markers,
 * some bracketed groups and the characters of two code ranges; replace_line_markers shortens each
 * "¤L" left to one "\". searchable runs them in that order, which matters: reduce knows a line
 * marker by its "¤L" and would filter out a lone "\".
 */
#pragma once
// The searchable-text transforms written the slow, literal way, on strings:
// the oracle the position map must agree with.
#include <algorithm>
#include <string>

namespace corvel::reference {

inline constexpr char16_t kOpen = u'\u00A4';
inline constexpr char16_t kClose = u'\u00A7';

inline std::u16string strip(std::u16string w) {
  constexpr auto npos = std::u16string::npos;
  std::u16string r;
  size_t k = 0, i = 0;
  while (i < w.size()) {
    if (w[i] != kOpen || i + 1 >= w.size()) {
      ++i;
      continue;
    }
    const char16_t c = w[i + 1];
    // Drops the text since the last mark handled, not what is already in r: 甲¤^乙¤~丙 gives 甲丙.
    if (c == u'~') {
      k = i + 2;
      i += 2;
      continue;
    }
    if (std::u16string_view(u"|^@lg#%X&Gs").find(c) == npos) {
      ++i;
      continue;
    }
    r += w.substr(k, i - k);
    const std::u16string open{kOpen, c}, close{kClose, c};
    const size_t from = i + 2;
    size_t end_marker = npos;
    switch (c) {
      case u'#': {
        end_marker = w.find(close, from);
        // A label stops at the note's end even when its "#" is the one of "§#".
        const size_t hash = std::min(w.find(u'#', from), end_marker);
        const std::u16string label = w.substr(from, hash == npos ? npos : hash - from);
        if (!label.empty() && label[0] != u'[') r += strip(label);
        break;
      }
      case u'|': case u'@': case u'%': {
        size_t o = w.find(open, from), cl = w.find(close, from);
        // Every opener found before the current closer moves the end on by one closer: in
        // ¤|乙¤|丙§|丁§| the second §| ends the outer span.
        while (o != npos && (cl == npos || o < cl)) {
          o = w.find(open, o + 2);
          if (cl != npos) cl = w.find(close, cl + 2);
        }
        r += strip(w.substr(from, cl == npos ? npos : cl - from));
        end_marker = cl;
        break;
      }
      case u'g': case u'l':
        end_marker = w.find(close, from);
        r += strip(w.substr(from, end_marker == npos ? npos : end_marker - from));
        break;
      case u'X': {
        end_marker = w.find(close, from);
        const size_t stop = end_marker == npos ? w.size() : end_marker;
        const size_t gt = w.find(u'>', from);
        if (gt != npos && gt < stop) r += strip(w.substr(gt + 1, stop - gt - 1));
        break;
      }
      case u'G': case u's':
        end_marker = w.find(close, from);
        break;
      default:  // "^", "&"
        end_marker = i;
        break;
    }
    // A span without a closer uses up the rest of the text. For "^" and "&" end_marker is the mark
    // itself, so just its two code units go.
    w = end_marker == npos ? std::u16string() : w.substr(end_marker + 2);
    i = k = 0;
  }
  r += w.substr(k);
  return r;
}

inline std::u16string reduce(const std::u16string& s) {
  constexpr auto npos = std::u16string::npos;
  std::u16string r;
  for (size_t j = 0; j < s.size();) {
    if (s.compare(j, 2, u"\u00A4L") == 0) {
      const size_t close = s.find(u"\u00A4L", j + 2);
      if (close == npos) {
        ++j;
        continue;
      }
      r += s.substr(j, close + 2 - j);
      j = close + 2;
      continue;
    }
    const char16_t u = s[j];
    if (u == u'[') {
      const size_t close = s.find(u']', j + 1);
      if (close == npos) {
        ++j;
        continue;
      }
      const std::u16string g = s.substr(j, close + 1 - j);
      // [Nos.1-2] stays, as it has a "-" and "Nos." does not contain "No."; [a-b] goes because of
      // its "a".
      bool keep = g.find_first_of(u"*/@-+") != npos;
      for (const char16_t* word : {u"No.", u"cf.", u"a"})
        if (g.find(word) != npos) keep = false;
      if (keep) r += g;
      j = close + 1;
      continue;
    }
    // Surrogates lie in the second range, so both halves of a pair pass; "、" (U+3001) and "，"
    // (U+FF0C) do not.
    if ((u > 0x2E80 && u < 0x2FF0) || (u > 0x31BF && u < 0xFF00)) r += u;
    ++j;
  }
  return r;
}

inline std::u16string replace_line_markers(const std::u16string& s) {
  std::u16string r;
  for (size_t j = 0; j < s.size(); ++j) {
    if (s.compare(j, 2, u"\u00A4L") == 0) {
      r += u'\\';
      ++j;
    } else {
      r += s[j];
    }
  }
  return r;
}

inline std::u16string searchable(const std::u16string& stored) {
  return replace_line_markers(reduce(strip(stored)));
}

}  // namespace corvel::reference
