/*
 * Keeps bar sizes and fonts within what the settings file may hold, and copies the six font values
 * between FontSetting and TFontAndColor.
 */
#include "shell/settings/settings_records.h"

#include <algorithm>

#include "render/fonts.h"

namespace corvel {
namespace {

// std::clamp needs minimum to be no larger than kMaximumBarExtent; the largest minimum now is 120.
int32_t within(int32_t value, int32_t minimum) { return std::clamp(value, minimum, kMaximumBarExtent); }

}  // namespace

BarSizes raise_to_minimum(const BarSizes& s) {
  const BarSizes& m = kMinimumBarSizes;
  // The braces fill BarSizes by position, so this order must follow the struct's declaration.
  return BarSizes{within(s.horizontal_width, m.horizontal_width), within(s.horizontal_height, m.horizontal_height),
                  within(s.vertical_width, m.vertical_width),     within(s.vertical_height, m.vertical_height),
                  within(s.floating_width, m.floating_width),     within(s.floating_height, m.floating_height)};
}

// The face length counts UTF-16 units, and both ends of each range are allowed.
bool is_storable_font(const FontSetting& font) {
  return font.size >= kStoredFontSizeMin && font.size <= kStoredFontSizeMax && font.style >= kStyleRegular &&
         font.style <= kStyleBoldItalic && !font.face.empty() && font.face.size() <= kStoredFaceMaxLength &&
         font.face.find(u'\0') == std::u16string::npos;
}

FontSetting font_setting_of(const TFontAndColor& font) {
  return FontSetting{font.textColour, font.backColour, font.charset, font.face, font.size, font.style};
}

// The inverse of font_setting_of; a new font value has to be added to both.
void assign_font_setting(TFontAndColor& font, const FontSetting& setting) {
  font.textColour = setting.text_colour;
  font.backColour = setting.back_colour;
  font.charset = setting.charset;
  font.face = setting.face;
  font.size = setting.size;
  font.style = setting.style;
}

}  // namespace corvel
