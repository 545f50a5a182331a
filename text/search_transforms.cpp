#include "search_transforms.h"

#include <algorithm>

#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

constexpr size_t npos = std::u16string_view::npos;

// Nested spans are stripped recursively; a text nested deeper than any real
// one (only a corrupt or hostile text gets there) keeps its inner spans as
// they stand rather than risk the stack.
constexpr int kMaxDepth = 200;

std::u16string marker(char16_t open_or_close, char16_t code) { return std::u16string{open_or_close, code}; }

void strip_into(std::u16string_view w, std::u16string& r, int depth);

void append_stripped(std::u16string_view inner, std::u16string& r, int depth) {
  if (depth >= kMaxDepth) {
    r += inner;
    return;
  }
  strip_into(inner, r, depth + 1);
}

// Position of the closing marker matching the opening one at `from` - 2,
// skipping nested pairs of the same code; npos when it is missing.
size_t matching_close(std::u16string_view w, size_t from, char16_t code) {
  const std::u16string open = marker(kMarkerOpen, code), close = marker(kMarkerClose, code);
  size_t o = w.find(open, from);
  size_t c = w.find(close, from);
  while (o != npos && c != npos && o < c) {
    o = w.find(open, o + 2);
    c = w.find(close, c + 2);
  }
  return c;
}

void strip_into(std::u16string_view w, std::u16string& r, int depth) {
  size_t k = 0, i = 0;
  while (i < w.size()) {
    if (w[i] != kMarkerOpen || i + 1 >= w.size()) {
      ++i;
      continue;
    }
    const char16_t code = w[i + 1];
    if (code == u'~') {
      k = i = i + 2;
      continue;
    }
    if (std::u16string_view(u"|^@lg#%X&Gs").find(code) == npos) {
      ++i;
      continue;
    }
    r += w.substr(k, i - k);
    const size_t body = i + 2;
    size_t end = npos;  // the construct's two-character end marker
    switch (code) {
      case u'#': {
        end = w.find(marker(kMarkerClose, u'#'), body);
        size_t hash = w.find(u'#', body);
        // The "#" of "§#" itself must not stretch the label past the note.
        size_t label_end = std::min(hash, end);
        std::u16string_view label = w.substr(body, label_end == npos ? npos : label_end - body);
        if (!label.empty() && label.front() != u'[') append_stripped(label, r, depth);
        break;
      }
      case u'|':
      case u'@':
      case u'%':
        end = matching_close(w, body, code);
        append_stripped(w.substr(body, end == npos ? npos : end - body), r, depth);
        break;
      case u'g':
      case u'l':
        end = w.find(marker(kMarkerClose, code), body);
        append_stripped(w.substr(body, end == npos ? npos : end - body), r, depth);
        break;
      case u'X': {
        end = w.find(marker(kMarkerClose, u'X'), body);
        std::u16string_view reading = w.substr(body, end == npos ? npos : end - body);
        size_t gt = reading.find(u'>');
        if (gt != npos) append_stripped(reading.substr(gt + 1), r, depth);
        break;
      }
      case u'G':
      case u's':
        end = w.find(marker(kMarkerClose, code), body);
        break;
      default:  // "^" and "&": the marker is the whole construct
        end = i;
        break;
    }
    if (end == npos) return;
    w = w.substr(end + 2);
    k = i = 0;
  }
  r += w.substr(k);
}

}  // namespace

std::u16string strip_markup(std::u16string_view stored) {
  std::u16string r;
  r.reserve(stored.size());
  strip_into(stored, r, 0);
  return r;
}

std::u16string replace_line_markers(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kMarkerOpen && i + 1 < s.size() && s[i + 1] == u'L') {
      out += u'\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace corvel
