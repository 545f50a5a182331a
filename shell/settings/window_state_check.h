#pragma once
// A check of the window's saved docking layout before the window is given
// it. The layout comes from the settings file, so from outside; the
// window's own reader trusts the positions and counts in it (a dock area
// number out of range is written through), so a damaged or hostile layout
// must be refused here, whole, rather than restored.
//
// The form is the one QMainWindow::saveState writes (QDataStream, big-endian,
// Qt 5.0 stream version): the marker 0xff and version 0, then sections: the
// dock areas (0xfd), a floating tab group (0xf9) or the tool bars (0xfe,
// 0xfc). A layout is accepted only when every section reads whole, every
// position and count is within what a window can hold, and nothing follows.
#include <cstdint>
#include <span>

namespace corvel {

bool is_window_state_well_formed(std::span<const uint8_t> state);

}  // namespace corvel
