/*
 * Walks a serialized window layout from front to back and answers whether its whole structure
 * reads within fixed limits; the values themselves are not handed on. One StateReader holds the
 * position and is passed by reference, so each parsing function starts where the last one stopped.
 * The first failed read or range test returns false up through the callers. The reader is not
 * rewound, so nothing may be parsed after a failure.
 */
#include "shell/settings/window_state_check.h"

#include <cstddef>

namespace corvel {
namespace {

constexpr int32_t kVersionMarker = 0xff;
constexpr uint8_t kDockWidgetStateMarker = 0xfd;
constexpr uint8_t kFloatingTabMarker = 0xf9;
constexpr uint8_t kToolBarStateMarker = 0xfe;
constexpr uint8_t kToolBarStateMarkerEx = 0xfc;
// The same byte as kToolBarStateMarkerEx. Position tells them apart: that one opens a section,
// this one stands inside a dock layout.
constexpr uint8_t kSequenceMarker = 0xfc;
constexpr uint8_t kTabMarker = 0xfa;
constexpr uint8_t kWidgetMarker = 0xfb;

constexpr int32_t kDockAreaCount = 4;  // left, right, top, bottom
constexpr int32_t kMaxItems = 64;      // bars in one dock area, one tool bar line, ...
constexpr int32_t kMaxLines = 64;
constexpr int kMaxDepth = 8;           // nested splits of a dock area
constexpr int kMaxSections = 16;
// The largest size a widget can have, which the window writes for a bar
// without a maximum.
constexpr int32_t kMaxCoordinate = (1 << 24) - 1;
constexpr uint32_t kMaxNameBytes = 512;

// Reads forward through bytes it does not own, so their memory must outlive it. pos_ stays at or
// below the size, which keeps the subtractions in the length tests from wrapping around.
class StateReader {
 public:
  explicit StateReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool at_end() const { return pos_ == bytes_.size(); }

  bool byte(uint8_t& out) {
    if (bytes_.size() - pos_ < 1) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool int32(int32_t& out) {
    if (bytes_.size() - pos_ < 4) return false;
    const uint8_t* p = bytes_.data() + pos_;
    // The bytes are widened to unsigned before the shift, since a first byte of 0x80 or more would
    // not fit a signed int. Bytes 00 00 01 02 give 258.
    out = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                               static_cast<uint32_t>(p[2]) << 8 | p[3]);
    pos_ += 4;
    return true;
  }
  bool int_within(int32_t low, int32_t high, int32_t* out = nullptr) {
    int32_t v = 0;
    if (!int32(v) || v < low || v > high) return false;
    if (out) *out = v;
    return true;
  }
  bool coordinates(int count) {
    for (int i = 0; i < count; ++i) {
      if (!int_within(-kMaxCoordinate, kMaxCoordinate)) return false;
    }
    return true;
  }
  // A QString: u32 byte length (all ones: a null string), UTF-16BE units.
  bool name() {
    int32_t length = 0;
    if (!int32(length)) return false;
    if (static_cast<uint32_t>(length) == 0xFFFFFFFFu) return true;
    const auto n = static_cast<uint32_t>(length);
    // Length 0 passes as an empty string, 512 is the largest accepted, and 7 fails because it
    // would split a unit. The units are skipped, not looked at.
    if (n % 2 != 0 || n > kMaxNameBytes || bytes_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// One dock area's layout: a sequence or a tab group of bars and nested
// sequences.
bool dock_info(StateReader& in, int depth) {
  // The outermost call has depth 0, so nine levels pass and a tenth is refused, which bounds the
  // recursion.
  if (depth > kMaxDepth) return false;
  uint8_t marker = 0, orientation = 0;
  if (!in.byte(marker) || (marker != kTabMarker && marker != kSequenceMarker)) return false;
  // A tab group carries one more integer than a sequence, ahead of the orientation; -1 is allowed
  // there.
  if (marker == kTabMarker && !in.int_within(-1, kMaxItems)) return false;
  if (!in.byte(orientation) || (orientation != 1 && orientation != 2)) return false;
  int32_t count = 0;
  if (!in.int_within(0, kMaxItems, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t item = 0;
    if (!in.byte(item)) return false;
    if (item == kWidgetMarker) {
      uint8_t flags = 0;
      if (!in.name() || !in.byte(flags) || !in.coordinates(4)) return false;
    } else if (item == kSequenceMarker) {
      if (!in.coordinates(4) || !dock_info(in, depth + 1)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool dock_areas(StateReader& in) {
  int32_t count = 0;
  if (!in.int_within(0, kDockAreaCount, &count)) return false;
  bool seen[kDockAreaCount] = {};
  for (int32_t i = 0; i < count; ++i) {
    int32_t area = 0;
    // The range test runs first, so area is a valid index by the time seen is read. An area listed
    // twice is refused.
    if (!in.int_within(0, kDockAreaCount - 1, &area) || seen[area]) return false;
    seen[area] = true;
    if (!in.coordinates(2) || !dock_info(in, 0)) return false;
  }
  if (!in.coordinates(2)) return false;  // the central widget's size
  for (int corner = 0; corner < 4; ++corner) {
    int32_t owner = 0;
    // Corners hold Qt's dock area flags (left 1, right 2, top 4, bottom 8), not the 0 to 3
    // numbering of the areas above.
    if (!in.int32(owner) || (owner != 1 && owner != 2 && owner != 4 && owner != 8)) return false;
  }
  return true;
}

bool tool_bars(StateReader& in, uint8_t marker) {
  int32_t lines = 0;
  if (!in.int_within(0, kMaxLines, &lines)) return false;
  for (int32_t line = 0; line < lines; ++line) {
    int32_t count = 0;
    if (!in.int_within(0, kDockAreaCount - 1) || !in.int_within(0, kMaxItems, &count)) return false;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t shown = 0;
      if (!in.name() || !in.byte(shown) || !in.coordinates(2)) return false;
      // The newer marker adds the bar's geometry, packed into two words.
      int32_t packed = 0;
      if (marker == kToolBarStateMarkerEx && (!in.int32(packed) || !in.int32(packed))) return false;
    }
  }
  return true;
}

}  // namespace

bool is_window_state_well_formed(std::span<const uint8_t> state) {
  StateReader in(state);
  int32_t marker = 0, version = 0;
  if (!in.int32(marker) || marker != kVersionMarker || !in.int32(version) || version != 0) return false;
  // A state that ends after the eight header bytes passes with no sections. Bytes left after a
  // section are taken as the next section's marker, so they must form a valid section themselves.
  for (int sections = 0; !in.at_end(); ++sections) {
    uint8_t section = 0;
    if (sections >= kMaxSections || !in.byte(section)) return false;
    bool ok = false;
    switch (section) {
      case kDockWidgetStateMarker: ok = dock_areas(in); break;
      case kFloatingTabMarker: ok = in.coordinates(4) && dock_info(in, 0); break;
      case kToolBarStateMarker:
      case kToolBarStateMarkerEx: ok = tool_bars(in, section); break;
      default: ok = false; break;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace corvel
