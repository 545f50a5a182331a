/*
 * Decodes a picture held in memory in two passes over the same bytes: the header gives the size,
 * the limits are applied to it, and then the pixels are decoded and copied into the caller's
 * vector.
 */
#include "render/stb_image_decode.h"

#include <climits>
#include <memory>

// Only the four formats the system reads; no file access and no float paths.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_PNG
// No picture the metafile can carry is larger (16-bit fields).
#define STBI_MAX_DIMENSIONS 32767
#include <stb/stb_image.h>

namespace corvel {
namespace {
struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

std::optional<DecodedRgba> decode_rgba(std::string_view bytes, int max_side, uint64_t max_pixels) {
  // The library takes the length as an int, so a longer buffer would be narrowed to a wrong count.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) return std::nullopt;
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > max_pixels) return std::nullopt;

  int dw = 0, dh = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, len, &dw, &dh, &channels, 4));
  // The copy length below comes from w and h, so a decoded size that differs could make it read
  // past the buffer.
  if (!pixels || dw != w || dh != h) return std::nullopt;
  DecodedRgba out;
  out.width = w;
  out.height = h;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  out.rgba.assign(pixels.get(), pixels.get() + n);
  return out;
}

}  // namespace corvel
