#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/settings/window_state_check.h"

namespace corvel {
namespace {

// What the window saved with the catalogue bar on the left, the list bar
// along the bottom and the tool bar hidden at the top.
const std::string kSavedLayout =
    "000000ff00000000fd0000000200000000000001220000020efc0200000001fb0000001800430043006f006f006c004200610072003200320030003101000000170000020e000000c400ffffff00000003000002d000000096fc0100000001fb0000001800430043006f006f006c00420061007200320032003000350100000000000002d00000007f00ffffff000001a80000020e00000004000000040000000800000008fc0000000100000002000000010000000e0074006f006f006c0042006100720000000000ffffffff0000000000000000";

std::vector<uint8_t> bytes_of(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(WindowStateCheck, TheWindowsOwnLayout_IsAccepted) {
  EXPECT_TRUE(is_window_state_well_formed(bytes_of(kSavedLayout)));
}

TEST(WindowStateCheck, EveryCutInsideASection_IsRefused) {
  const std::vector<uint8_t> good = bytes_of(kSavedLayout);
  // Cut between sections, a layout is whole: the header alone (8) restores
  // nothing, the dock areas without the tool bars (165) only those.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_EQ(is_window_state_well_formed(std::span(good.data(), cut)), cut == 8 || cut == 165) << cut;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0xfd);
  EXPECT_FALSE(is_window_state_well_formed(longer));
}

TEST(WindowStateCheck, PositionsTheWindowWouldTrust_AreRefused) {
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  // Offsets into the saved layout: 8 the dock section's marker, 12 its area
  // count, 16 the first area's number, 25 its sequence marker, 26 its
  // orientation, 30 its item count, 31 the bar's marker.
  const Case cases[] = {{"UnknownSection", 8, 0x42},   {"FiveAreas", 12, 5},       {"AreaNumber127", 16, 0x7f},
                        {"NoSequence", 25, 0x11},      {"Orientation3", 26, 3},    {"SixtyFiveItems", 30, 65},
                        {"UnknownItem", 31, 0x00},     {"HugeNameLength", 32, 0x7f}, {"Version1", 7, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes_of(kSavedLayout);
    bad[c.at] = c.value;
    EXPECT_FALSE(is_window_state_well_formed(bad)) << c.name;
  }
}

}  // namespace
}  // namespace corvel
