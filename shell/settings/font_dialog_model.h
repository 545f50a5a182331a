#pragma once
// The font and colour dialog's values and rules, without the dialog: which
// faces the face box lists, which character sets the character-set box
// lists for a face and in what order, which sizes are accepted, and what the
// dialog hands back. CDlgFont shows this model; tests drive it directly.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/fonts.h"

namespace corvel {

// What the dialog edits: copied in from a font before it opens and out
// again when the user confirms.
struct FontDialogValues {
  int size = 12;  // points
  uint8_t charset = kDefaultCharset;
  std::u16string face;
  int style = kStyleRegular;
  uint32_t text_colour = 0x000000;
  uint32_t back_colour = 0xFFFFFF;
  bool operator==(const FontDialogValues&) const = default;
};

FontDialogValues dialog_values_of(const TFontAndColor& font);
// Copies all six values back (the caller applies the font).
void assign_dialog_values(TFontAndColor& font, const FontDialogValues& values);

inline constexpr int kDialogSizeMin = 8;
inline constexpr int kDialogSizeMax = 72;

// The size box's list, in order.
std::span<const int> dialog_size_entries();
// The style box's list, indexed by style: "常規", "斜體", "粗體", "粗斜體".
std::span<const std::u16string_view> dialog_style_names();

// A number from 8 to 72 typed or chosen in the size box; none for anything
// else (which leaves the size as it was). Leading and trailing blanks are
// allowed, as an edit box keeps them.
std::optional<int> accepted_size(std::u16string_view text);

struct CharsetName {
  std::u16string_view name;
  uint8_t value;
};
// The names of control 1043, with the charset each stands for.
std::span<const CharsetName> charset_names();
// Null for a charset the table does not name.
const CharsetName* charset_name_of(uint8_t charset);

// The character-set box for a face found in these charsets, in the order
// they were enumerated: "GB2312" and "Chinese Big5" go to the top (so the
// one found later is first), every other name is appended; a name already
// in the box and a charset the table does not name add nothing.
std::vector<CharsetName> charset_box_entries(const std::vector<uint8_t>& enumerated_charsets);

// The face box: the enumerated faces without symbol faces and repeats of
// the face just before, sorted as a sorted combo box sorts (ignoring the
// case of Latin letters), each name once.
std::vector<std::u16string> face_box_entries(const std::vector<TEnumeratedFace>& enumerated);

// The first entry that begins with prefix, ignoring the case of Latin
// letters; -1 when none does (or the prefix is empty).
int first_entry_beginning_with(const std::vector<std::u16string>& entries, std::u16string_view prefix);

// The first entry equal to text (ignoring case), else -1: how a style typed
// into the style box is recognised.
int entry_equal_to(std::span<const std::u16string_view> entries, std::u16string_view text);

}  // namespace corvel
