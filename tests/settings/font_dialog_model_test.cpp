/*
 * Checks the rules behind the font dialog's boxes without opening a dialog: which charsets, sizes
 * and faces are offered and in what order, what typed text is accepted, and how the dialog's
 * values go into a font and come back. Each test feeds small hand-made lists to the model's
 * functions and compares whole results, so a change of order fails as surely as a missing entry.
 */
#include <gtest/gtest.h>

#include "shell/settings/font_dialog_model.h"

namespace corvel {
namespace {

std::vector<std::u16string> names(const std::vector<CharsetName>& box) {
  std::vector<std::u16string> out;
  for (const CharsetName& c : box) out.emplace_back(c.name);
  return out;
}

TEST(FontDialogModel, CharsetBox_PutsTheChineseSetsOnTopTheLaterFirst) {
  struct Case {
    std::vector<uint8_t> enumerated;
    std::vector<std::u16string> box;
  };
  // Each of 134 and 136 goes to the top when it is met, so {134, 136} ends with 136 above 134. The
  // other charsets keep the order of enumeration below them.
  const Case cases[] = {
      {{134, 136}, {u"Chinese Big5", u"GB2312"}},
      {{136, 134}, {u"GB2312", u"Chinese Big5"}},
      {{0, 238, 204, 134, 129, 255}, {u"GB2312", u"ANSI", u"East European", u"Russian", u"Hangul", u"OEM"}},
      // A repeat and a charset the table does not name add nothing.
      {{0, 0, 3, 161, 134, 134}, {u"GB2312", u"ANSI", u"Greek"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<CharsetName> box = charset_box_entries(c.enumerated);
    EXPECT_EQ(names(box), c.box);
    for (const CharsetName& entry : box) EXPECT_EQ(charset_name_of(entry.value)->name, entry.name);
  }
  EXPECT_EQ(charset_names().size(), 19u);
  EXPECT_EQ(charset_name_of(163)->name, u"Vietamese");
  EXPECT_EQ(charset_name_of(3), nullptr);
}

TEST(FontDialogModel, Size_AcceptsEightToSeventyTwo) {
  // Surrounding spaces are dropped, but fractions, exponents, full-width digits and numbers too
  // large for an int give no size.
  const std::pair<std::u16string_view, std::optional<int>> cases[] = {
      {u"8", 8},         {u"72", 72},        {u"12", 12},          {u" 14 ", 14}, {u"7", {}},
      {u"73", {}},       {u"100", {}},       {u"-5", {}},          {u"", {}},     {u"abc", {}},
      {u"12.5", {}},     {u"1e1", {}},       {u"99999999999", {}}, {u"０８", {}},
  };
  for (const auto& [typed, size] : cases) EXPECT_EQ(accepted_size(typed), size) << std::string(typed.begin(), typed.end());
  for (int entry : dialog_size_entries()) {
    const std::string digits = std::to_string(entry);
    EXPECT_EQ(accepted_size(std::u16string(digits.begin(), digits.end())), entry);
  }
  EXPECT_EQ(dialog_size_entries().front(), 8);
  EXPECT_EQ(dialog_size_entries().back(), 72);
  EXPECT_EQ(dialog_size_entries().size(), 16u);
}

TEST(FontDialogModel, FaceBox_SortedWithoutSymbolFacesOrRepeats) {
  // Sorting ignores case: by plain code units "dejaVu Sans" would follow every name in D or N. The
  // face with charset 2 is dropped.
  const std::vector<TEnumeratedFace> enumerated{
      {u"Noto Serif CJK TC", 1}, {u"Noto Serif CJK TC", 1}, {u"dejaVu Sans", 1}, {u"Standard Symbols PS", 2},
      {u"DejaVu Serif", 1},      {u"花園明朝", 1},            {u"Noto Sans CJK SC", 1}};
  const std::vector<std::u16string> faces = face_box_entries(enumerated);
  EXPECT_EQ(faces, (std::vector<std::u16string>{u"dejaVu Sans", u"DejaVu Serif", u"Noto Sans CJK SC",
                                                u"Noto Serif CJK TC", u"花園明朝"}));
  // The prefix search also ignores case and gives the first match; an empty prefix matches nothing
  // rather than entry 0.
  EXPECT_EQ(first_entry_beginning_with(faces, u"noto"), 2);
  EXPECT_EQ(first_entry_beginning_with(faces, u"Noto Serif CJK TC"), 3);
  EXPECT_EQ(first_entry_beginning_with(faces, u"宋体"), -1);
  EXPECT_EQ(first_entry_beginning_with(faces, u""), -1);
  EXPECT_EQ(entry_equal_to(dialog_style_names(), u"粗斜體"), 3);
  EXPECT_EQ(entry_equal_to(dialog_style_names(), u"粗"), -1);
}

TEST(FontDialogModel, Values_CopyAllSixBothWays) {
  TFontAndColor font;
  // The six values all differ, so two fields swapped in copying would show.
  const FontDialogValues v{36, 136, u"Noto Serif CJK TC", 3, 0x0000FF, 0xEEEEEE};
  assign_dialog_values(font, v);
  EXPECT_EQ(dialog_values_of(font), v);
}

}  // namespace
}  // namespace corvel
