#include "text/search_text_map.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>

#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Sorted positions of one marker (or one character) in the whole text, so
// that "the next occurrence from p inside the current range" is a binary
// search rather than a scan: nested and unterminated constructs would
// otherwise rescan the same text once per level.
struct Positions {
  std::vector<uint32_t> at;
  uint32_t width = 2;
  // First occurrence at or after from that lies wholly before limit.
  uint32_t next(uint32_t from, uint32_t limit) const {
    auto it = std::lower_bound(at.begin(), at.end(), from);
    if (it == at.end() || uint64_t{*it} + width > limit) return kNone;
    return *it;
  }
};

// Pairs each opening marker of a nesting code with the closing marker that
// balances it. The stripping rule (step the next opening and the next
// closing on together while the opening comes first) ends at exactly the
// first closing marker at which the openings and closings after the
// construct's own marker balance, which is what a stack gives in one pass.
struct Nesting {
  std::vector<uint32_t> openings;
  std::vector<uint32_t> match;  // per opening, its closing marker or kNone
  uint32_t closing_for(uint32_t opening) const {
    auto it = std::lower_bound(openings.begin(), openings.end(), opening);
    if (it == openings.end() || *it != opening) return kNone;
    return match[static_cast<size_t>(it - openings.begin())];
  }
};

class Stripper {
 public:
  explicit Stripper(std::u16string_view s) : s_(s) { index(); }

  std::vector<uint32_t> run() {
    std::vector<uint32_t> out;
    out.reserve(s_.size());
    struct Frame {
      uint32_t resume, end;
    };
    std::vector<Frame> frames;
    const uint32_t n = static_cast<uint32_t>(s_.size());
    uint32_t i = 0, k = 0, end = n;
    auto append = [&](uint32_t from, uint32_t to) {
      if (to <= from) return;
      const size_t at = out.size();
      out.resize(at + (to - from));
      std::iota(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), from);
    };
    for (;;) {
      if (i >= end) {
        append(k, end);
        if (frames.empty()) break;
        i = k = frames.back().resume;
        end = frames.back().end;
        frames.pop_back();
        continue;
      }
      if (s_[i] != kMarkerOpen || i + 1 >= end) {
        ++i;
        continue;
      }
      const char16_t code = s_[i + 1];
      if (code == u'~') {
        k = i + 2;
        i += 2;
        continue;
      }
      if (!is_construct(code)) {
        ++i;
        continue;
      }
      append(k, i);
      const uint32_t body = i + 2;
      uint32_t child_begin = 0, child_end = 0, next = end;
      bool child = false;
      auto end_at = [&](uint32_t marker) { return marker == kNone ? end : marker; };
      auto after = [&](uint32_t marker) { return marker == kNone ? end : marker + 2; };
      switch (code) {
        case u'#': {
          const uint32_t close = closing(u'#').next(body, end);
          // The label runs to the first "#"; when that is the one of "§#"
          // the label stops at the note's end, not inside its end marker.
          const uint32_t hash = hash_.next(body, end);
          const uint32_t label_end = std::min(hash == kNone ? end : hash, close == kNone ? end : close);
          if (label_end > body && s_[body] != u'[') {
            child = true;
            child_begin = body;
            child_end = label_end;
          }
          next = after(close);
          break;
        }
        case u'|':
        case u'@':
        case u'%': {
          uint32_t close = nesting(code).closing_for(i);
          if (close != kNone && uint64_t{close} + 2 > end) close = kNone;
          child = true;
          child_begin = body;
          child_end = end_at(close);
          next = after(close);
          break;
        }
        case u'g':
        case u'l': {
          const uint32_t close = closing(code).next(body, end);
          child = true;
          child_begin = body;
          child_end = end_at(close);
          next = after(close);
          break;
        }
        case u'X': {
          const uint32_t close = closing(u'X').next(body, end);
          const uint32_t stop = end_at(close);
          const uint32_t gt = gt_.next(body, stop);
          if (gt != kNone) {
            child = true;
            child_begin = gt + 1;
            child_end = stop;
          }
          next = after(close);
          break;
        }
        case u'G':
        case u's':
          next = after(closing(code).next(body, end));
          break;
        default:  // "^" and "&": the marker alone
          next = body;
          break;
      }
      if (child) {
        frames.push_back({next, end});
        i = k = child_begin;
        end = child_end;
      } else {
        i = k = next;
      }
    }
    return out;
  }

 private:
  static bool is_construct(char16_t c) {
    return std::u16string_view(u"|^@lg#%X&Gs").find(c) != std::u16string_view::npos;
  }
  static size_t slot(char16_t code) {
    return std::u16string_view(u"#glXGs|@%").find(code);
  }
  const Positions& closing(char16_t code) const { return closings_[slot(code)]; }
  const Nesting& nesting(char16_t code) const { return nestings_[slot(code) - 6]; }

  void index() {
    hash_.width = gt_.width = 1;
    std::array<std::vector<uint32_t>, 3> stacks;
    const uint32_t n = static_cast<uint32_t>(s_.size());
    for (uint32_t p = 0; p < n; ++p) {
      const char16_t c = s_[p];
      if (c == u'#') hash_.at.push_back(p);
      if (c == u'>') gt_.at.push_back(p);
      if ((c != kMarkerOpen && c != kMarkerClose) || p + 1 >= n) continue;
      const size_t sl = slot(s_[p + 1]);
      if (sl == std::u16string_view::npos) continue;
      if (c == kMarkerClose) closings_[sl].at.push_back(p);
      if (sl < 6) continue;
      Nesting& nest = nestings_[sl - 6];
      auto& stack = stacks[sl - 6];
      if (c == kMarkerOpen) {
        stack.push_back(static_cast<uint32_t>(nest.openings.size()));
        nest.openings.push_back(p);
        nest.match.push_back(kNone);
      } else if (!stack.empty()) {
        nest.match[stack.back()] = p;
        stack.pop_back();
      }
    }
  }

  std::u16string_view s_;
  Positions hash_, gt_;
  std::array<Positions, 9> closings_;
  std::array<Nesting, 3> nestings_;
};

bool in_search_alphabet(char16_t u) {
  return (u > 0x2E80 && u < 0x2FF0) || (u > 0x31BF && u < 0xFF00);
}

// A bracketed group describes a composed character when it holds one of the
// composition operators and none of the words of a reference note.
bool is_composition(std::u16string_view group) {
  if (group.find_first_of(u"*/@-+") == std::u16string_view::npos) return false;
  for (std::u16string_view word : {u"Nos.", u"No.", u"cf.", u"a"})
    if (group.find(word) != std::u16string_view::npos) return false;
  return true;
}

}  // namespace

std::vector<uint32_t> strip_markup_positions(std::u16string_view stored) {
  if (stored.size() >= kNone) return {};  // positions are 32-bit; no part comes near
  return Stripper(stored).run();
}

std::u16string hit_line_label(std::u16string_view id) {
  if (id.size() > 7) id.remove_prefix(id.size() - 7);
  return std::u16string(7 - id.size(), u' ').append(id);
}

SearchTextMap build_search_text_map(std::u16string_view stored) {
  const std::vector<uint32_t> kept = strip_markup_positions(stored);
  const size_t n = kept.size();
  auto ch = [&](size_t j) { return stored[kept[j]]; };
  auto line_mark_at = [&](size_t j) { return j + 1 < n && ch(j) == kMarkerOpen && ch(j + 1) == u'L'; };

  // Next "]" and next "¤L" of the stripped text, found forward and
  // remembered, so that a run of unclosed "[" or a lone "¤L" is searched once
  // rather than once per character: scans start ever further on.
  struct Found {
    size_t from = SIZE_MAX;
    uint32_t at = kNone;
  };
  auto find_forward = [&](Found& f, size_t from, auto is_it) {
    if (f.from <= from && (f.at == kNone || f.at >= from)) return f.at;
    size_t t = from;
    while (t < n && !is_it(t)) ++t;
    f.from = from;
    f.at = t < n ? static_cast<uint32_t>(t) : kNone;
    return f.at;
  };
  Found bracket, mark;
  auto next_bracket = [&](size_t from) { return find_forward(bracket, from, [&](size_t t) { return ch(t) == u']'; }); };
  auto next_mark = [&](size_t from) { return find_forward(mark, from, line_mark_at); };

  // Written in place: the searchable text is never longer than the stripped one.
  SearchTextMap map;
  map.text.resize(n);
  map.source.resize(n);
  size_t written = 0;
  auto add = [&](char16_t u, uint32_t src) {
    map.text[written] = u;
    map.source[written++] = src;
  };
  std::u16string group;
  for (size_t j = 0; j < n;) {
    const char16_t u = ch(j);
    if (line_mark_at(j)) {
      const uint32_t close = next_mark(j + 2);
      if (close == kNone) {
        ++j;
        continue;
      }
      add(u'\\', kept[j]);
      for (size_t t = j + 2; t < close; ++t) add(ch(t), kept[t]);
      add(u'\\', kept[close]);
      j = close + 2;
      continue;
    }
    if (u == u'[') {
      const uint32_t close = next_bracket(j + 1);
      if (close == kNone) {
        ++j;
        continue;
      }
      group.clear();
      for (size_t t = j; t <= close; ++t) group.push_back(ch(t));
      // Line-marker replacement reaches into a kept group too.
      if (is_composition(group))
        for (size_t t = j; t <= close; ++t) {
          const bool mark = line_mark_at(t) && t + 1 <= close;
          add(mark ? u'\\' : ch(t), kept[t]);
          t += mark;
        }
      j = close + 1;
      continue;
    }
    if (in_search_alphabet(u)) add(u, kept[j]);
    ++j;
  }

  map.text.resize(written);
  map.source.resize(written);

  // Which units are searchable and which line each belongs to, as the hit
  // locator sees them: the units from one "\" to the next are a line
  // identifier; a "\" without a partner is skipped by itself.
  const size_t m = map.text.size();
  map.kind.assign(m, SearchUnitKind::Text);
  map.text_source.resize(m);
  size_t units = 0;
  map.segments.push_back({std::u16string(7, u' '), 0, 0});
  for (size_t j = 0; j < m; ++j) {
    if (map.text[j] != u'\\') {
      map.text_source[units++] = map.source[j];
      continue;
    }
    map.kind[j] = SearchUnitKind::LineMark;
    const size_t close = map.text.find(u'\\', j + 1);
    if (close == std::u16string::npos) continue;
    for (size_t t = j + 1; t < close; ++t) map.kind[t] = SearchUnitKind::LineId;
    map.kind[close] = SearchUnitKind::LineMark;
    const uint32_t here = static_cast<uint32_t>(units);
    map.segments.back().end_text = here;
    map.segments.push_back({hit_line_label(std::u16string_view(map.text).substr(j + 1, close - j - 1)), here, here});
    j = close;
  }
  map.text_source.resize(units);
  map.segments.back().end_text = static_cast<uint32_t>(units);
  return map;
}

}  // namespace corvel
