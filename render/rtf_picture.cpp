#include "render/rtf_picture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "render/raster_precheck.h"
#include "render/stb_image_decode.h"
#include "render/wmf_writer.h"
#include "text/regular_file.h"

namespace corvel {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kMetaHeaderBytes = 18;

uint16_t get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t get32(std::string_view b, size_t at) { return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16); }

// a * b / c rounded to nearest, for a >= 0 and b, c > 0; none when the result
// does not fit an int.
std::optional<int> mul_div_round(int64_t a, int64_t b, int64_t c) {
  const int64_t r = (a * b + c / 2) / c;
  if (r > INT32_MAX) return std::nullopt;
  return static_cast<int>(r);
}

bool looks_like_meta_header(std::string_view b) {
  if (b.size() < kMetaHeaderBytes) return false;
  const uint16_t type = get16(b, 0), header_words = get16(b, 2), version = get16(b, 4);
  return (type == 1 || type == 2) && header_words == 9 && (version == 0x0100 || version == 0x0300);
}

struct MetafileScan {
  size_t bytes = 0;                  // the declared size, within the input
  std::optional<int> window_ext_x;   // from the first SetWindowExt
  std::optional<int> window_ext_y;
};

// Walks the records of a standard metafile; none unless every record lies
// inside the declared size and a META_EOF record is reached.
std::optional<MetafileScan> scan_metafile(std::string_view b) {
  if (!looks_like_meta_header(b)) return std::nullopt;
  const uint64_t declared = static_cast<uint64_t>(get32(b, 6)) * 2;
  if (declared < kMetaHeaderBytes || declared > b.size()) return std::nullopt;
  MetafileScan scan;
  scan.bytes = static_cast<size_t>(declared);
  size_t at = kMetaHeaderBytes;
  while (at + 6 <= scan.bytes) {
    const uint64_t record = static_cast<uint64_t>(get32(b, at)) * 2;
    const uint16_t function = get16(b, at + 4);
    if (record < 6 || record > scan.bytes - at) return std::nullopt;
    if (function == kMetaEof) return scan;
    if (function == kMetaSetWindowExt && record >= 10 && !scan.window_ext_x) {
      scan.window_ext_y = static_cast<int16_t>(get16(b, at + 6));
      scan.window_ext_x = static_cast<int16_t>(get16(b, at + 8));
    }
    at += static_cast<size_t>(record);
  }
  return std::nullopt;
}

std::optional<TPictureMetafile> take_wmf(std::string_view bytes, int dpiX, int dpiY) {
  TPictureMetafile pic;
  std::string_view body = bytes;
  bool placeable = false;
  int64_t extent_x = 0, extent_y = 0, units_x = dpiX, units_y = dpiY;
  if (bytes.size() >= 4 && get32(bytes, 0) == kPlaceableKey) {
    if (bytes.size() < kPlaceableBytes) return std::nullopt;
    placeable = true;
    const int16_t left = static_cast<int16_t>(get16(bytes, 6)), top = static_cast<int16_t>(get16(bytes, 8));
    const int16_t right = static_cast<int16_t>(get16(bytes, 10)), bottom = static_cast<int16_t>(get16(bytes, 12));
    const uint16_t inch = get16(bytes, 14);
    if (inch == 0) return std::nullopt;
    extent_x = right > left ? int64_t{right} - left : int64_t{left} - right;
    extent_y = bottom > top ? int64_t{bottom} - top : int64_t{top} - bottom;
    units_x = units_y = inch;
    body = bytes.substr(kPlaceableBytes);
  }
  const std::optional<MetafileScan> scan = scan_metafile(body);
  if (!scan) return std::nullopt;
  if (!placeable) {
    if (!scan->window_ext_x) return std::nullopt;
    extent_x = *scan->window_ext_x < 0 ? -int64_t{*scan->window_ext_x} : *scan->window_ext_x;
    extent_y = *scan->window_ext_y < 0 ? -int64_t{*scan->window_ext_y} : *scan->window_ext_y;
  }
  if (extent_x == 0 || extent_y == 0) return std::nullopt;
  const auto w = mul_div_round(extent_x, 2540, units_x), h = mul_div_round(extent_y, 2540, units_y);
  if (!w || !h) return std::nullopt;
  pic.width_himetric = *w;
  pic.height_himetric = *h;
  pic.metafile.assign(body.substr(0, scan->bytes));
  return pic;
}

std::optional<TPictureMetafile> redraw_bitmap(std::string_view bytes, int dpiX, int dpiY) {
  if (!raster_structure_sound(bytes)) return std::nullopt;
  const std::optional<DecodedRgba> image = decode_rgba(bytes, PictureLimits::kMaxSide, PictureLimits::kMaxPixels);
  if (!image) return std::nullopt;

  TPictureMetafile pic;
  const auto W = mul_div_round(image->width, 2540, dpiX), H = mul_div_round(image->height, 2540, dpiY);
  if (!W || !H) return std::nullopt;
  pic.width_himetric = *W;
  pic.height_himetric = *H;
  const auto w = mul_div_round(*W, dpiX, 2540), h = mul_div_round(*H, dpiY, 2540);
  if (!w || !h) return std::nullopt;

  Dib24 dib;
  dib.width = image->width;
  dib.height = image->height;
  const std::optional<size_t> stride = dib24_stride(dib.width);
  if (!stride) return std::nullopt;
  dib.stride = *stride;
  dib.bits.assign(dib.stride * static_cast<size_t>(dib.height), 0);
  const size_t src_stride = static_cast<size_t>(image->width) * 4;
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* src = image->rgba.data() + static_cast<size_t>(y) * src_stride;
    uint8_t* dst = dib.bits.data() + static_cast<size_t>(image->height - 1 - y) * dib.stride;
    for (int x = 0; x < image->width; ++x, src += 4, dst += 3) {
      const unsigned a = src[3];
      // Over white, rounded: c*a/255 + (255 - a).
      auto over_white = [a](unsigned c) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
      dst[0] = over_white(src[2]);
      dst[1] = over_white(src[1]);
      dst[2] = over_white(src[0]);
    }
  }
  const auto pels_per_meter = mul_div_round(dpiX, 10000, 254);
  std::optional<std::string> wmf = write_dib_metafile(dib, *w, *h, pels_per_meter.value_or(0));
  if (!wmf) return std::nullopt;
  pic.metafile = std::move(*wmf);
  return pic;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<std::string> read_picture_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > PictureLimits::kMaxFileBytes) return std::nullopt;
  std::unique_ptr<std::FILE, FileCloser> f(open_regular_stream(path));
  if (!f) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return std::nullopt;
  // A file that grew since it was measured is refused rather than cut.
  if (std::fgetc(f.get()) != EOF) return std::nullopt;
  return bytes;
}

std::optional<TPictureMetafile> decode_picture_to_metafile(std::string_view bytes, int dpiX, int dpiY) {
  if (dpiX <= 0 || dpiY <= 0 || bytes.empty()) return std::nullopt;
  if ((bytes.size() >= 4 && get32(bytes, 0) == kPlaceableKey) || looks_like_meta_header(bytes))
    return take_wmf(bytes, dpiX, dpiY);
  return redraw_bitmap(bytes, dpiX, dpiY);
}

}  // namespace corvel
