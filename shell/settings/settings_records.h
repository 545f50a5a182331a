#pragma once
// Everything the settings file holds, as plain records in file order. The
// file is read into these records and written from them (settings_archive.h);
// the main frame copies its state into them at shutdown and out of them
// during creation. No window system here: tests read and write the file
// without a window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scans/reader_config.h"

namespace corvel {

class TFontAndColor;

// 10001 adds records 20 to 22 (the display choices and the search history),
// 10002 records 23 and 24 (where the hits in context and the scans are
// shown), 10003 record 25 (the hits in context list the body's hits only);
// a file of an older version ends after the records it knows and is read
// as complete.
inline constexpr uint32_t kSettingsVersion = 10003;
inline constexpr uint32_t kSettingsVersionWithoutDisplay = 10000;
inline constexpr uint32_t kSettingsVersionWithDisplay = 10001;
inline constexpr uint32_t kSettingsVersionWithPlaces = 10002;

// Record 23: the hits in context in a panel along the bottom of the window,
// or in the central area in place of the text.
enum ConcordancePlace : int32_t { kConcordanceAtBottom = 0, kConcordanceInCentre = 1 };
// Record 24: the scan beside the text, or under it.
enum ScanSplit : int32_t { kScanBesideText = 0, kScanUnderText = 1 };

// At most this many search terms are kept, the newest first.
inline constexpr size_t kStoredHistoryLimit = 100;

// The sizes a docking bar takes in each of its three states, in file order.
// "Horizontal" is docked along the top or bottom edge, "vertical" along the
// left or right edge.
struct BarSizes {
  int32_t horizontal_width = 230;
  int32_t horizontal_height = 260;
  int32_t vertical_width = 230;
  int32_t vertical_height = 260;
  int32_t floating_width = 230;
  int32_t floating_height = 260;
  bool operator==(const BarSizes&) const = default;
};

// The smallest size a bar is given in each state: a bar read back narrower
// than its tab strip and caption could not be grabbed again. The largest
// guards the layout against a damaged file asking for a bar wider than any
// screen.
inline constexpr BarSizes kMinimumBarSizes{120, 60, 60, 120, 120, 120};
inline constexpr int32_t kMaximumBarExtent = 16384;

// Raises every value to the bar's minimum for that state and cuts it to
// kMaximumBarExtent.
BarSizes raise_to_minimum(const BarSizes& sizes);

// The window's rectangle in screen pixels, in file order. Right and bottom
// are exclusive: right - left is the width.
struct WindowRectangle {
  int32_t bottom = 0;
  int32_t top = 0;
  int32_t left = 0;
  int32_t right = 0;
  bool operator==(const WindowRectangle&) const = default;
};

// One font record: the six values the font and colour dialog edits.
struct FontSetting {
  uint32_t text_colour = 0x000000;  // red in the low byte
  uint32_t back_colour = 0xFFFFFF;
  uint8_t charset = 1;
  std::u16string face = u"System";
  int32_t size = 12;   // points
  int32_t style = 0;   // 0 regular, 1 italic, 2 bold, 3 bold italic
  bool operator==(const FontSetting&) const = default;
};

// The values a font record may carry; a record outside them is damaged and
// leaves its font as it was. The dialog offers 8 to 72 points; the wider
// range leaves room for sizes set by other means (zooming the reading pane).
inline constexpr int32_t kStoredFontSizeMin = 4;
inline constexpr int32_t kStoredFontSizeMax = 288;
inline constexpr size_t kStoredFaceMaxLength = 255;
bool is_storable_font(const FontSetting& font);

FontSetting font_setting_of(const TFontAndColor& font);
// Copies the six values into font; the caller applies it.
void assign_font_setting(TFontAndColor& font, const FontSetting& setting);

// The records of the file, numbered as the file numbers them (1 to 19).
struct SettingsRecords {
  uint32_t version = kSettingsVersion;                        // 1
  BarSizes catalogue_bar;                                     // 2
  BarSizes list_bar;                                          // 3
  std::vector<uint8_t> docking_layout;                        // 4, the window's saved state; empty: none
  int32_t minimised = 0;                                      // 5
  int32_t maximised = 0;                                      // 6
  std::optional<WindowRectangle> window_rectangle;            // 7, only when 5 and 6 are both 0
  FontSetting catalogue_font;                                 // 8
  FontSetting title_font;                                     // 9
  FontSetting body_font;                                      // 10
  FontSetting note_font;                                      // 11
  ReaderConfig reader;                                        // 12
  bool note_default = false;                                  // 13
  bool reserved_option_one = true;                            // 14
  bool reserved_option_two = true;                            // 15
  std::array<std::vector<int32_t>, 3> result_widths;          // 16-18: full text, title, author
  std::vector<int32_t> title_author_widths;                   // 19
  int32_t display_script = 0;    // 20: 0 as stored, 1 traditional, 2 simplified (ScriptChoice)
  int32_t variant_choice = 0;    // 21: 0 both readings, 1 the base only, 2 the revised only (VariantChoice)
  std::vector<std::u16string> search_history;                 // 22: newest first, at most kStoredHistoryLimit
  int32_t concordance_place = kConcordanceAtBottom;           // 23 (ConcordancePlace)
  int32_t scan_split = kScanBesideText;                       // 24 (ScanSplit)
  bool body_hits_only = false;                                // 25: 只列正文 in the hits in context

  bool operator==(const SettingsRecords&) const = default;
};

inline constexpr int kSettingsRecordCount = 25;

}  // namespace corvel
