#include "render/wmf_writer.h"

#include <limits>

namespace corvel {
namespace {

constexpr size_t kHeaderBytes = 18;
constexpr size_t kBitmapInfoHeaderBytes = 40;
// Size, function, raster op, colour usage and the eight 16-bit coordinates.
constexpr size_t kStretchDibFixedBytes = 4 + 2 + 4 + 2 + 8 * 2;

void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}
void put_i16(std::string& out, int v) { put16(out, static_cast<uint16_t>(static_cast<int16_t>(v))); }

bool fits_i16(int v) { return v >= 1 && v <= std::numeric_limits<int16_t>::max(); }

}  // namespace

std::optional<size_t> dib24_stride(int width) {
  if (width <= 0) return std::nullopt;
  const uint64_t row = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  if (row > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<size_t>(row);
}

std::optional<std::string> write_dib_metafile(const Dib24& dib, int dest_width, int dest_height, int pels_per_meter) {
  if (!fits_i16(dib.width) || !fits_i16(dib.height) || !fits_i16(dest_width) || !fits_i16(dest_height))
    return std::nullopt;
  const std::optional<size_t> stride = dib24_stride(dib.width);
  if (!stride || *stride != dib.stride) return std::nullopt;
  // width and height are at most 32767, so this product stays far below 2^64.
  const uint64_t image_bytes = static_cast<uint64_t>(dib.stride) * static_cast<uint64_t>(dib.height);
  if (image_bytes != dib.bits.size()) return std::nullopt;

  const uint64_t stretch_bytes = kStretchDibFixedBytes + kBitmapInfoHeaderBytes + image_bytes;
  const uint64_t small_record_bytes = 10;  // size, function, two 16-bit parameters
  const uint64_t eof_bytes = 6;
  const uint64_t total_bytes = kHeaderBytes + 2 * small_record_bytes + stretch_bytes + eof_bytes;
  // Sizes are stored in 16-bit words in 32-bit fields; every part is even.
  if (total_bytes / 2 > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const uint32_t stretch_words = static_cast<uint32_t>(stretch_bytes / 2);

  std::string out;
  out.reserve(static_cast<size_t>(total_bytes));
  // METAHEADER
  put16(out, 1);       // memory metafile
  put16(out, 9);       // header size in words
  put16(out, 0x0300);  // version with DIB support
  put32(out, static_cast<uint32_t>(total_bytes / 2));
  put16(out, 0);       // no objects
  put32(out, stretch_words);  // largest record
  put16(out, 0);

  // Parameters of a WMF record come in reverse order: y before x.
  put32(out, 5);
  put16(out, kMetaSetWindowOrg);
  put_i16(out, 0);
  put_i16(out, 0);

  put32(out, 5);
  put16(out, kMetaSetWindowExt);
  put_i16(out, dest_height);
  put_i16(out, dest_width);

  put32(out, stretch_words);
  put16(out, kMetaStretchDib);
  put32(out, kSrcCopy);
  put16(out, 0);  // DIB_RGB_COLORS
  put_i16(out, dib.height);  // source height
  put_i16(out, dib.width);   // source width
  put_i16(out, 0);           // source y
  put_i16(out, 0);           // source x
  put_i16(out, dest_height);
  put_i16(out, dest_width);
  put_i16(out, 0);           // destination y
  put_i16(out, 0);           // destination x
  // BITMAPINFOHEADER; a positive height marks the rows as bottom-up.
  put32(out, kBitmapInfoHeaderBytes);
  put32(out, static_cast<uint32_t>(dib.width));
  put32(out, static_cast<uint32_t>(dib.height));
  put16(out, 1);   // planes
  put16(out, 24);  // bits per pixel
  put32(out, 0);   // BI_RGB
  put32(out, static_cast<uint32_t>(image_bytes));
  put32(out, static_cast<uint32_t>(pels_per_meter));
  put32(out, static_cast<uint32_t>(pels_per_meter));
  put32(out, 0);   // colours used
  put32(out, 0);   // colours important
  out.append(reinterpret_cast<const char*>(dib.bits.data()), dib.bits.size());

  put32(out, 3);
  put16(out, kMetaEof);
  return out;
}

}  // namespace corvel
