#pragma once
// Writing a standard Windows metafile (no placeable header) that draws one
// 24-bit device-independent bitmap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// A 24-bit DIB's pixels: rows bottom-up, blue-green-red, each row padded to
// a multiple of 4 bytes.
struct Dib24 {
  int width = 0;
  int height = 0;
  size_t stride = 0;           // bytes per row
  std::vector<uint8_t> bits;   // stride * height bytes
};

// Bytes per row of a 24-bit DIB, or none when width is not positive or the
// row would not fit the 32-bit sizes of the format.
std::optional<size_t> dib24_stride(int width);

// The metafile records, in order:
//   META_SETWINDOWORG (0,0), META_SETWINDOWEXT (dest_width, dest_height),
//   META_STRETCHDIB from the whole bitmap to (0,0)-(dest_width,dest_height),
//   SRCCOPY, DIB_RGB_COLORS, with a BITMAPINFOHEADER of 40 bytes,
//   META_EOF.
// Recorded in MM_TEXT (one logical unit per pixel): no SetMapMode record, so
// a reader that plays the picture into an anisotropic mapping can still
// scale it to the goal size through the window extent.
// pels_per_meter goes into the bitmap header's resolution fields.
// None when a size does not fit its 16-bit field (1..32767) or the DIB does
// not match its declared geometry.
std::optional<std::string> write_dib_metafile(const Dib24& dib, int dest_width, int dest_height, int pels_per_meter);

// Metafile constants shared with the readers and the tests.
inline constexpr uint16_t kMetaSetWindowOrg = 0x020B;
inline constexpr uint16_t kMetaSetWindowExt = 0x020C;
inline constexpr uint16_t kMetaStretchDib = 0x0F43;
inline constexpr uint16_t kMetaEof = 0x0000;
inline constexpr uint32_t kSrcCopy = 0x00CC0020;

}  // namespace corvel
