#include "peers/searchable_export.h"

#include <algorithm>

#include "text/index_unit.h"
#include "corpus/texts/text_store.h"
#include "text/utf16.h"

namespace corvel::bench {
namespace {

// Plane 15 (supplementary private use A) stands in for the units that are
// no code point; the search alphabet would keep it, so a text that already
// uses it makes the export ambiguous and is refused.
constexpr char32_t kStandInFirst = 0xF0000;
constexpr char32_t kStandInLast = 0xFFFFD;

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// For example U+20000 becomes 0xD840 0xDC00: less 0x10000 it is 0x10000, whose upper bits give
// 0x40 and whose lower ten give 0.
void append_code_point(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The reverse of append_code_point. A surrogate without its partner is kept as a value of its own,
// not dropped.
std::u32string code_points(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (is_high(s[i]) && i + 1 < s.size() && is_low(s[i + 1])) {
      out.push_back(0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool SearchableExport::read(const std::string& store_path, std::string* error) {
  TextStore store;
  if (!store.open_store(store_path)) {
    *error = "cannot read the text store " + store_path;
    return false;
  }
  // Cleared only once the store is open, so a failed open leaves an earlier export as it was.
  all_.clear();
  starts_.clear();
  stand_ins_.clear();
  frequency_.clear();
  unit_total_ = 0;
  std::unordered_map<std::u16string, char32_t> stand_in_of;
  char32_t next_stand_in = kStandInFirst;
  for (int k = 0; k < store.text_count(); ++k) {
    const std::optional<std::u16string> text = store.text(k);
    // A text that cannot be had still gets a start and a line end, so that export indices stay
    // equal to the store's text numbers.
    starts_.push_back(all_.size());
    if (text) {
      bool refused = false;
      for_each_unit(*text, [&](size_t begin, size_t length) {
        const std::u16string_view unit = std::u16string_view(*text).substr(begin, length);
        char32_t c;
        if (length == 1 && !is_high(unit[0]) && !is_low(unit[0])) {
          c = unit[0];
        } else if (length == 2 && is_high(unit[0]) && is_low(unit[1])) {
          c = code_points(unit)[0];
          if (c >= kStandInFirst && c <= kStandInLast + 2) refused = true;
        } else {
          auto [it, added] = stand_in_of.try_emplace(std::u16string(unit), next_stand_in);
          if (added) {
            if (next_stand_in > kStandInLast) refused = true;
            stand_ins_[next_stand_in] = std::u16string(unit);
            ++next_stand_in;
          }
          c = it->second;
        }
        append_code_point(all_, c);
        ++frequency_[c];
        ++unit_total_;
      });
      if (refused) {
        *error = "text " + std::to_string(k) + " uses the private-use plane that stands in for compositions";
        return false;
      }
    }
    all_.push_back(u'\n');
  }
  // A closing start, one more than there are texts, marks where the last text's line ends.
  starts_.push_back(all_.size());
  // FNV-1a over the code units: cheap, and enough to tell one export from
  // another.
  uint64_t h = 0xcbf29ce484222325ull;
  for (char16_t c : all_) {
    // Low byte first, then high, by arithmetic, so the digest does not depend on the machine's
    // byte order.
    h = (h ^ (c & 0xFF)) * 0x100000001b3ull;
    h = (h ^ (c >> 8)) * 0x100000001b3ull;
  }
  digest_ = h;
  return true;
}

size_t SearchableExport::text_at(size_t at) const {
  // The last start not after `at`: with starts 0, 5 and 9, place 6 finds 9 as the first greater
  // one and gives text 1. A line end belongs to the text before it.
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
}

std::u16string SearchableExport::original(char32_t unit) const {
  auto it = stand_ins_.find(unit);
  if (it == stand_ins_.end()) {
    std::u16string out;
    append_code_point(out, unit);
    return out;
  }
  const std::u16string& s = it->second;
  // A lone surrogate cannot be typed, so it gives an empty string, which typeable takes as its
  // sign to refuse the phrase.
  return s.size() == 1 && (is_high(s[0]) || is_low(s[0])) ? std::u16string() : s;
}

std::u16string SearchableExport::typed(std::u16string_view phrase) const {
  std::u16string out;
  for (char32_t c : code_points(phrase)) out += original(c);
  return out;
}

bool SearchableExport::typeable(std::u16string_view phrase) const {
  for (char32_t c : code_points(phrase))
    if (original(c).empty()) return false;
  return true;
}

std::string SearchableExport::utf8_lines() const { return to_utf8(all_); }

Counts count_occurrences(const SearchableExport& texts, std::u16string_view phrase) {
  Counts counts;
  if (phrase.empty()) return counts;
  const std::u16string_view all = texts.all();
  size_t last_text = SIZE_MAX;
  for (size_t at = all.find(phrase); at != std::u16string_view::npos; at = all.find(phrase, at + 1)) {
    const size_t text = texts.text_at(at);
    // Hits come in ascending order, so comparing with the last text is enough to count each text
    // once.
    if (text != last_text) {
      ++counts.texts;
      last_text = text;
    }
    ++counts.hits;
  }
  return counts;
}

}  // namespace corvel::bench
