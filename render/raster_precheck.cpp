#include "render/raster_precheck.h"

#include <cstdint>

namespace corvel {
namespace {

uint8_t byte_at(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }
uint32_t be32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(byte_at(b, at)) << 24 | static_cast<uint32_t>(byte_at(b, at + 1)) << 16 |
         static_cast<uint32_t>(byte_at(b, at + 2)) << 8 | byte_at(b, at + 3);
}
uint16_t be16(std::string_view b, size_t at) { return static_cast<uint16_t>(byte_at(b, at) << 8 | byte_at(b, at + 1)); }
uint32_t le32(std::string_view b, size_t at) {
  return byte_at(b, at) | static_cast<uint32_t>(byte_at(b, at + 1)) << 8 |
         static_cast<uint32_t>(byte_at(b, at + 2)) << 16 | static_cast<uint32_t>(byte_at(b, at + 3)) << 24;
}
uint16_t le16(std::string_view b, size_t at) { return static_cast<uint16_t>(byte_at(b, at) | byte_at(b, at + 1) << 8); }

bool png_sound(std::string_view b) {
  size_t at = 8;
  while (true) {
    if (b.size() - at < 12) return false;
    const uint64_t length = be32(b, at);
    const uint32_t type = be32(b, at + 4);
    if (length > b.size() - at - 12) return false;
    at += 12 + static_cast<size_t>(length);
    if (type == 0x49454E44) return true;  // "IEND"
  }
}

bool bmp_sound(std::string_view b) {
  if (b.size() < 14 + 16) return false;
  const uint32_t pixel_offset = le32(b, 10);
  const uint32_t header_size = le32(b, 14);
  int64_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t compression = 0;
  if (header_size == 12) {  // OS/2 core header
    width = le16(b, 18);
    height = le16(b, 20);
    bits = le16(b, 24);
  } else {
    if (b.size() < 14 + 20) return false;
    width = static_cast<int32_t>(le32(b, 18));
    height = static_cast<int32_t>(le32(b, 22));
    bits = le16(b, 28);
    compression = le32(b, 30);
  }
  // Only uncompressed rows have a size known in advance; run-length data is
  // left to the decoder.
  if (compression != 0 && compression != 3) return true;
  if (width <= 0 || height == 0 || bits == 0 || bits > 32) return false;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // width < 2^31 and rows <= 2^31: the product stays below 2^64.
  return pixel_offset <= b.size() && stride * rows <= b.size() - pixel_offset;
}

// Real progressive files have about ten scans; the decoder runs over the
// whole image once per scan, so a file of thousands of tiny scans would hold
// the window for minutes.
constexpr int kMaxJpegScans = 100;

// Walks every marker segment, entropy-coded data included (a progressive
// file defines tables between its scans).
bool jpeg_sound(std::string_view b) {
  size_t at = 2;
  bool in_scan = false;
  int scans = 0;
  while (at < b.size()) {
    if (in_scan) {
      // Inside entropy-coded data only FF 00 (a stuffed byte), restart
      // markers and fill bytes stay in the scan.
      if (byte_at(b, at) != 0xFF) {
        ++at;
        continue;
      }
      if (at + 1 >= b.size()) return true;
      const uint8_t next = byte_at(b, at + 1);
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
        at += next == 0xFF ? 1 : 2;
        continue;
      }
      in_scan = false;
    }
    if (byte_at(b, at) != 0xFF) {
      // The decoder skips padding between segments, so the walk does too.
      ++at;
      continue;
    }
    if (at + 1 >= b.size()) return true;
    const uint8_t marker = byte_at(b, at + 1);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) return true;                               // EOI
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    if (b.size() - at < 2) return false;
    const size_t length = be16(b, at);
    if (length < 2 || length > b.size() - at) return false;
    if (marker == 0xC4) {
      size_t t = at + 2;
      const size_t end = at + length;
      while (t < end) {
        if (end - t < 17) return false;
        size_t symbols = 0;
        for (size_t i = 1; i <= 16; ++i) symbols += byte_at(b, t + i);
        if (symbols > 256 || symbols > end - t - 17) return false;
        t += 17 + symbols;
      }
    }
    at += length;
    if (marker == 0xDA) {
      if (++scans > kMaxJpegScans) return false;
      in_scan = true;
    }
  }
  return true;
}

}  // namespace

bool raster_structure_sound(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return png_sound(b);
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return bmp_sound(b);
  if (b.size() >= 2 && byte_at(b, 0) == 0xFF && byte_at(b, 1) == 0xD8) return jpeg_sound(b);
  return true;
}

}  // namespace corvel
