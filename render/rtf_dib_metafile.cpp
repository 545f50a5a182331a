// Taking the bitmap back out of a metafile that draws one 24-bit DIB.
#include <limits>

#include "render/rtf_picture.h"
#include "render/rtf_reader.h"
#include "render/wmf_writer.h"

namespace corvel {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kMetaHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;
// Raster op, colour usage and the eight 16-bit coordinates of StretchDIBits.
constexpr size_t kStretchDibParamBytes = 4 + 2 + 8 * 2;
constexpr size_t kBitmapInfoHeaderBytes = 40;

// Little-endian reads that never run past the end of the bytes they are given.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view b) : b_(b) {}
  bool u16(size_t at, uint16_t& v) const {
    if (at > b_.size() || b_.size() - at < 2) return false;
    v = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8));
    return true;
  }
  bool u32(size_t at, uint32_t& v) const {
    uint16_t lo = 0, hi = 0;
    if (!u16(at, lo) || !u16(at + 2, hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool i16(size_t at, int& v) const {
    uint16_t u = 0;
    if (!u16(at, u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool i32(size_t at, int64_t& v) const {
    uint32_t u = 0;
    if (!u32(at, u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  unsigned byte(size_t at) const { return static_cast<unsigned char>(b_[at]); }
  size_t size() const { return b_.size(); }

 private:
  std::string_view b_;
};

// The bitmap of one StretchDIBits record (its bytes after the record
// header), cropped to the record's source rectangle.
std::optional<RtfBitmap> decode_stretch_dib(std::string_view params) {
  const ByteCursor p(params);
  uint16_t colour_use = 0;
  int src_h = 0, src_w = 0, src_y = 0, src_x = 0;
  if (!p.u16(4, colour_use) || !p.i16(6, src_h) || !p.i16(8, src_w) || !p.i16(10, src_y) || !p.i16(12, src_x))
    return std::nullopt;
  if (colour_use != 0 || params.size() < kStretchDibParamBytes) return std::nullopt;
  const std::string_view dib = params.substr(kStretchDibParamBytes);
  const ByteCursor d(dib);
  uint32_t header_bytes = 0, compression = 0, colours_used = 0;
  int64_t width = 0, height = 0;
  uint16_t planes = 0, bits = 0;
  if (!d.u32(0, header_bytes) || !d.i32(4, width) || !d.i32(8, height) || !d.u16(12, planes) ||
      !d.u16(14, bits) || !d.u32(16, compression) || !d.u32(32, colours_used))
    return std::nullopt;
  if (header_bytes < kBitmapInfoHeaderBytes || header_bytes > dib.size()) return std::nullopt;
  if (planes != 1 || bits != 24 || compression != 0) return std::nullopt;
  const bool top_down = height < 0;
  const int64_t rows = top_down ? -height : height;
  if (width < 1 || rows < 1 || width > PictureLimits::kMaxSide || rows > PictureLimits::kMaxSide) return std::nullopt;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > PictureLimits::kMaxPixels) return std::nullopt;
  // A 24-bit DIB may still carry a colour table (for palette devices); skip it.
  if (colours_used > (dib.size() - header_bytes) / 4) return std::nullopt;
  const size_t bits_at = header_bytes + static_cast<size_t>(colours_used) * 4;
  const std::optional<size_t> stride = dib24_stride(static_cast<int>(width));
  if (!stride) return std::nullopt;
  if (static_cast<uint64_t>(*stride) * static_cast<uint64_t>(rows) > dib.size() - bits_at) return std::nullopt;

  // Only a source rectangle inside the bitmap is drawn; the writer always
  // names the whole bitmap.
  if (src_x < 0 || src_y < 0 || src_w < 1 || src_h < 1 || src_x + src_w > width || src_y + src_h > rows)
    return std::nullopt;

  RtfBitmap out;
  out.width = src_w;
  out.height = src_h;
  out.rgb.resize(static_cast<size_t>(src_w) * static_cast<size_t>(src_h) * 3);
  // Rows lie in memory in stored order; the source y counts from the first
  // stored row, which is the bottom one of a bottom-up DIB.
  for (int y = 0; y < src_h; ++y) {
    const int64_t stored_row = top_down ? src_y + y : src_y + src_h - 1 - y;
    const size_t row_at = bits_at + static_cast<size_t>(stored_row) * *stride;
    for (int x = 0; x < src_w; ++x) {
      const size_t px = row_at + static_cast<size_t>(src_x + x) * 3;
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(src_w) + static_cast<size_t>(x)) * 3];
      o[0] = static_cast<uint8_t>(d.byte(px + 2));
      o[1] = static_cast<uint8_t>(d.byte(px + 1));
      o[2] = static_cast<uint8_t>(d.byte(px));
    }
  }
  return out;
}

}  // namespace

std::optional<RtfBitmap> decode_dib_metafile(std::string_view metafile) {
  {
    const ByteCursor c(metafile);
    uint32_t key = 0;
    if (c.u32(0, key) && key == kPlaceableKey) {
      if (metafile.size() < kPlaceableBytes) return std::nullopt;
      metafile.remove_prefix(kPlaceableBytes);
    }
  }
  const ByteCursor c(metafile);
  uint16_t type = 0, header_words = 0;
  uint32_t declared_words = 0;
  if (!c.u16(0, type) || !c.u16(2, header_words) || !c.u32(6, declared_words)) return std::nullopt;
  if ((type != 1 && type != 2) || header_words != 9) return std::nullopt;
  // A declared size beyond the bytes at hand is a truncated picture.
  const uint64_t declared = static_cast<uint64_t>(declared_words) * 2;
  if (declared < kMetaHeaderBytes || declared > metafile.size()) return std::nullopt;
  const std::string_view body = metafile.substr(0, static_cast<size_t>(declared));

  std::optional<std::string_view> stretch;
  size_t at = kMetaHeaderBytes;
  for (;;) {
    uint32_t record_words = 0;
    uint16_t function = 0;
    if (!c.u32(at, record_words) || !c.u16(at + 4, function) || at + kRecordHeaderBytes > body.size())
      return std::nullopt;  // ran out before META_EOF
    const uint64_t record = static_cast<uint64_t>(record_words) * 2;
    if (record < kRecordHeaderBytes || record > body.size() - at) return std::nullopt;
    if (function == kMetaEof) break;
    if (function == kMetaStretchDib) {
      if (stretch) return std::nullopt;  // a picture of several bitmaps is not ours
      stretch = body.substr(at + kRecordHeaderBytes, static_cast<size_t>(record) - kRecordHeaderBytes);
    }
    at += static_cast<size_t>(record);
  }
  if (!stretch) return std::nullopt;
  return decode_stretch_dib(*stretch);
}

}  // namespace corvel
