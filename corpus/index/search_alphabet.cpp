/*
 * Reduces text in one left-to-right scan: each step consumes a bracketed group, a line-marker span
 * or a single unit, and appends what survives. Two finders remember the next closing mark, which
 * holds only because the scan never moves back. Queries are folded before taking the same path.
 */
#include "corpus/index/search_alphabet.h"

#include "text/fold.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

constexpr size_t npos = std::u16string_view::npos;

bool in_alphabet(char16_t c) { return (c > 0x2E80 && c < 0x2FF0) || (c > 0x31BF && c < 0xFF00); }

bool describes_composition(std::u16string_view group) {
  if (group.find_first_of(u"*/@-+") == npos) return false;
  return group.find(u"No.") == npos && group.find(u"cf.") == npos && group.find(u'a') == npos;
}

// The next occurrence of a needle at or after a position, remembered so that
// repeated questions over one left-to-right scan cost linear time in total.
class NextFinder {
 public:
  NextFinder(std::u16string_view s, std::u16string_view needle) : s_(s), needle_(needle) {}
  // Calls must not go back to a smaller from. A remembered npos is final, so many unmatched
  // openers cost one failed search, not one each.
  size_t at_or_after(size_t from) {
    if (!valid_ || (found_ != npos && found_ < from)) {
      found_ = s_.find(needle_, from);
      valid_ = true;
    }
    return found_;
  }

 private:
  std::u16string_view s_, needle_;
  size_t found_ = npos;
  bool valid_ = false;
};

}  // namespace

std::u16string reduce_to_search_alphabet(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  NextFinder close_bracket(s, u"]");
  NextFinder line_mark(s, kLineMarker);
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = s[i];
    if (c == u'[') {
      size_t close = close_bracket.at_or_after(i + 1);
      if (close == npos) {
        ++i;
        continue;
      }
      // Both brackets belong to the group: "[x/y]" at i = 0 has close = 4, length 5, and the scan
      // resumes at 5.
      std::u16string_view group = s.substr(i, close + 1 - i);
      if (describes_composition(group)) out += group;
      i = close + 1;
      continue;
    }
    if (c == kMarkerOpen && i + 1 < n && s[i + 1] == u'L') {
      // Starting past the two-unit mark keeps it from matching itself as its partner.
      size_t close = line_mark.at_or_after(i + 2);
      if (close != npos) {
        out += s.substr(i, close + 2 - i);
        i = close + 2;
        continue;
      }
    }
    if (in_alphabet(c)) out += c;
    ++i;
  }
  return out;
}

std::u16string normalise_query(std::u16string_view term) { return reduce_to_search_alphabet(fold(term)); }

}  // namespace corvel
