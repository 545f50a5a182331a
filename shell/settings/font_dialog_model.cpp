/*
 * Holds the rules of a font dialog as free functions over constant tables, with no state kept
 * between calls. One group copies values between a font and the dialog's struct, another checks a
 * size text, and the rest build or search the entries of the boxes. Sorting, prefix search and
 * name lookup share one case folding, so they agree on which letters are the same.
 */
#include "shell/settings/font_dialog_model.h"

#include <algorithm>
#include <array>

#include "text/codepage.h"

namespace corvel {
namespace {

// These are suggestions: accepted_size also takes the whole numbers between them, such as 13.
constexpr std::array kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The position is the style number, since the dialog stores the index found here as the style.
constexpr std::array<std::u16string_view, 4> kStyleNames{u"常規", u"斜體", u"粗體", u"粗斜體"};

constexpr std::array kCharsets{
    CharsetName{u"ANSI", 0},           CharsetName{u"Default", 1},   CharsetName{u"Symbol", 2},
    CharsetName{u"Mac", 77},           CharsetName{u"ShiftJIS", 128}, CharsetName{u"Hangul", 129},
    CharsetName{u"Johab", 130},        CharsetName{u"GB2312", 134},  CharsetName{u"Chinese Big5", 136},
    CharsetName{u"OEM", 255},          CharsetName{u"Greek", 161},   CharsetName{u"Turkish", 162},
    CharsetName{u"Vietamese", 163},    CharsetName{u"Hebrew", 177},  CharsetName{u"Arabic", 178},
    CharsetName{u"Baltic", 186},       CharsetName{u"Russian", 204}, CharsetName{u"Thai", 222},
    CharsetName{u"East European", 238},
};

// Only A to Z change, "A" (65) becoming "a" (97); every other character compares as it is.
char16_t fold_latin(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool less_ignoring_case(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = fold_latin(a[i]), y = fold_latin(b[i]);
    if (x != y) return x < y;
  }
  // When one name begins the other, the shorter sorts first: "Arial" before "Arial Black".
  return a.size() < b.size();
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_latin(a[i]) != fold_latin(b[i])) return false;
  }
  return true;
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

FontDialogValues dialog_values_of(const TFontAndColor& font) {
  // The values are matched by position, so their order must follow the struct's fields; the two
  // colours share a type there, and swapping them would still compile.
  return FontDialogValues{font.size, font.charset, font.face, font.style, font.textColour, font.backColour};
}

void assign_dialog_values(TFontAndColor& font, const FontDialogValues& v) {
  font.size = v.size;
  font.charset = v.charset;
  font.face = v.face;
  font.style = v.style;
  font.textColour = v.text_colour;
  font.backColour = v.back_colour;
}

std::span<const int> dialog_size_entries() { return kSizes; }

std::span<const std::u16string_view> dialog_style_names() { return kStyleNames; }

std::optional<int> accepted_size(std::u16string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  // Four digits at most keep the sum below 10000, so it cannot overflow. "0012" is accepted as 12,
  // "00012" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value < kDialogSizeMin || value > kDialogSizeMax) return std::nullopt;
  return value;
}

std::span<const CharsetName> charset_names() { return kCharsets; }

const CharsetName* charset_name_of(uint8_t charset) {
  for (const CharsetName& c : kCharsets) {
    if (c.value == charset) return &c;
  }
  return nullptr;
}

std::vector<CharsetName> charset_box_entries(const std::vector<uint8_t>& enumerated) {
  std::vector<CharsetName> box;
  for (uint8_t charset : enumerated) {
    const CharsetName* name = charset_name_of(charset);
    if (!name) continue;
    const bool present = std::any_of(box.begin(), box.end(), [&](const CharsetName& c) { return c.name == name->name; });
    if (present) continue;
    // Enumerated as 134, 0, 136, the box reads "Chinese Big5", "GB2312", "ANSI".
    if (charset == kCharsetGb2312 || charset == kCharsetBig5) {
      box.insert(box.begin(), *name);
    } else {
      box.push_back(*name);
    }
  }
  return box;
}

std::vector<std::u16string> face_box_entries(const std::vector<TEnumeratedFace>& enumerated) {
  std::vector<std::u16string> faces;
  for (const TEnumeratedFace& f : filter_enumerated_faces(enumerated)) faces.push_back(f.face);
  std::stable_sort(faces.begin(), faces.end(), less_ignoring_case);
  // unique compares neighbours only, hence the sort before it. It compares exactly, so "Arial" and
  // "arial" both stay.
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

int first_entry_beginning_with(const std::vector<std::u16string>& entries, std::u16string_view prefix) {
  // An empty prefix would otherwise match the first entry.
  if (prefix.empty()) return -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].size() >= prefix.size() && equal_ignoring_case(std::u16string_view(entries[i]).substr(0, prefix.size()), prefix)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int entry_equal_to(std::span<const std::u16string_view> entries, std::u16string_view text) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (equal_ignoring_case(entries[i], text)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace corvel
