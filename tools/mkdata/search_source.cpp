/*
 * Turns stored text and titles into strings for searching. Full text takes four passes in a fixed
 * order: markup is stripped, the rest is cut to the search alphabet, line markers are shortened
 * and characters are folded. The filter knows line markers by their two-character form and would
 * drop a bare backslash, so shortening must follow it. Titles only lose parenthesised parts before
 * the same folding.
 */
#include "tools/mkdata/search_source.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>

namespace corvel::mkdata {
namespace {

constexpr char16_t kOpen = u'\u00A4';
constexpr char16_t kClose = u'\u00A7';

size_t find_marker(const std::u16string& w, char16_t mark, char16_t code, size_t from) {
  for (size_t i = from; i + 1 < w.size(); ++i)
    if (w[i] == mark && w[i + 1] == code) return i;
  return std::u16string::npos;
}

// The closing marker that matches an opening one at `from`, skipping nested pairs.
size_t matching_close(const std::u16string& w, char16_t code, size_t from) {
  // Both searches advance in step, one close per nested open: in ¤|a¤|b§|c§| the nested open is at
  // 3 and the closes at 6 and 9, so 9 is returned.
  size_t open = find_marker(w, kOpen, code, from + 2);
  size_t close = find_marker(w, kClose, code, from + 2);
  while (open != std::u16string::npos && close != std::u16string::npos && open < close) {
    open = find_marker(w, kOpen, code, open + 2);
    close = find_marker(w, kClose, code, close + 2);
  }
  return close;
}

// Filled once, even under concurrent first calls. A character maps to itself when the
// transliterator fails to load or yields anything but one character in the range, so folding keeps
// lengths.
const std::array<char16_t, 0x9FFF - 0x4E00 + 1>& folding_table() {
  static std::array<char16_t, 0x9FFF - 0x4E00 + 1> table;
  static std::once_flag once;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c) {
      char16_t mapped = c;
      if (U_SUCCESS(status) && t) {
        icu::UnicodeString s(c);
        t->transliterate(s);
        if (s.length() == 1 && s[0] >= 0x4E00 && s[0] <= 0x9FFF) mapped = s[0];
      }
      table[c - 0x4E00] = mapped;
      if (c == 0x9FFF) break;
    }
  });
  return table;
}

}  // namespace

std::u16string strip_markup(const std::u16string& input) {
  std::u16string w = input, r;
  // Text from k up to i is plain and pending. It moves to r before a construct is handled; then
  // the front of w is cut off and both indexes restart at 0.
  size_t k = 0, i = 0;
  while (i < w.size()) {
    if (w[i] != kOpen || i + 1 >= w.size()) {
      ++i;
      continue;
    }
    const char16_t c = w[i + 1];
    // Drops the pending text before the marker: ab¤~cd gives cd, while what is already in r stays.
    if (c == u'~') {
      k = i + 2;
      i += 2;
      continue;
    }
    static const std::u16string constructs = u"|^@lg#%X&Gs";
    // Line markers (code L) are not in this list, so they pass through to the next stage.
    if (constructs.find(c) == std::u16string::npos) {
      ++i;
      continue;
    }
    r.append(w, k, i - k);
    size_t end = std::u16string::npos;  // position of the construct's end marker
    size_t end_len = 2;
    switch (c) {
      case u'#': {
        end = find_marker(w, kClose, u'#', i + 2);
        const size_t limit = end == std::u16string::npos ? w.size() : end;
        size_t h = w.find(u'#', i + 2);
        // Without an inner #, the search lands on the closing marker's own #, past limit, and the
        // whole content is the label.
        if (h == std::u16string::npos || h > limit) h = limit;
        const std::u16string label = w.substr(i + 2, h - (i + 2));
        if (!label.empty() && label[0] != u'[') r += strip_markup(label);
        break;
      }
      case u'|':
      case u'@':
      case u'%': {
        end = matching_close(w, c, i);
        const size_t limit = end == std::u16string::npos ? w.size() : end;
        r += strip_markup(w.substr(i + 2, limit - (i + 2)));
        break;
      }
      case u'g':
      case u'l': {
        end = find_marker(w, kClose, c, i + 2);
        const size_t limit = end == std::u16string::npos ? w.size() : end;
        r += strip_markup(w.substr(i + 2, limit - (i + 2)));
        break;
      }
      case u'X': {
        end = find_marker(w, kClose, u'X', i + 2);
        const size_t limit = end == std::u16string::npos ? w.size() : end;
        const size_t gt = w.find(u'>', i + 2);
        // ¤Xab>cd§X leaves cd; with no > before the end, nothing is kept.
        if (gt != std::u16string::npos && gt < limit) r += strip_markup(w.substr(gt + 1, limit - gt - 1));
        break;
      }
      case u'G':
      case u's':
        end = find_marker(w, kClose, c, i + 2);
        break;
      default:  // "^" and "&": the marker alone
        end = i;
        break;
    }
    if (end == std::u16string::npos) {
      w.clear();
    } else {
      w.erase(0, end + end_len);
    }
    i = k = 0;
  }
  r.append(w, k, std::u16string::npos);
  return r;
}

std::u16string reduce_to_search_alphabet(const std::u16string& s) {
  static const std::u16string excluded[] = {u"Nos.", u"No.", u"cf.", u"a"};
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == kOpen && i + 1 < s.size() && s[i + 1] == u'L') {
      const size_t end = find_marker(s, kOpen, u'L', i + 2);
      if (end != std::u16string::npos) {
        // Copied whole, as the range test below would drop both markers and any Latin characters
        // between them.
        out.append(s, i, end + 2 - i);
        i = end + 2;
        continue;
      }
    }
    if (c == u'[') {
      const size_t close = s.find(u']', i + 1);
      if (close == std::u16string::npos) {
        ++i;
        continue;
      }
      const std::u16string group = s.substr(i, close - i + 1);
      bool composed = group.find_first_of(u"*/@-+") != std::u16string::npos;
      // Kept only with an operator and no excluded piece: [金*本] stays, while [12] and [No.1-2] go,
      // content included.
      for (const auto& x : excluded) composed = composed && group.find(x) == std::u16string::npos;
      if (composed) out += group;
      i = close + 1;
      continue;
    }
    // The second range includes surrogates, so pairs survive; kana and CJK punctuation fall
    // between the two ranges.
    if ((c > 0x2E80 && c < 0x2FF0) || (c > 0x31BF && c < 0xFF00)) out += c;
    ++i;
  }
  return out;
}

std::u16string replace_line_markers(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kOpen && i + 1 < s.size() && s[i + 1] == u'L') {
      out += u'\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::u16string fold(std::u16string s) {
  const auto& table = folding_table();
  for (char16_t& c : s)
    if (c >= 0x4E00 && c <= 0x9FFF) c = table[c - 0x4E00];
  return s;
}

std::u16string full_text_source(const std::u16string& stored) {
  return fold(replace_line_markers(reduce_to_search_alphabet(strip_markup(stored))));
}

std::u16string title_source(const std::u16string& title) {
  std::u16string t = title;
  for (;;) {
    // A(b)C(d)E becomes ACE; each pass removes at least two characters, so the loop ends.
    const size_t open = t.find(u'('), close = t.find(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) break;
    t.erase(open, close - open + 1);
  }
  return fold(t);
}

}  // namespace corvel::mkdata
