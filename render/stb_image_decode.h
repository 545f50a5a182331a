#pragma once
// The one place stb_image is reached from: BMP, JPEG, GIF and PNG decoding.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvel {

struct DecodedRgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

// None when the data is not one of the four formats, is malformed or
// truncated, or declares a side above max_side or more than max_pixels pixels;
// the declared size is checked before any pixel memory is allocated.
std::optional<DecodedRgba> decode_rgba(std::string_view bytes, int max_side, uint64_t max_pixels);

}  // namespace corvel
