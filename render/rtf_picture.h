#pragma once
// Turning a picture file into the metafile an RTF picture group carries.
//
// Picture files come from the data folder but are treated as untrusted: every
// size is checked before anything is allocated for it, and a file that does
// not decode within the limits below is refused as a whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

struct PictureLimits {
  static constexpr uint64_t kMaxFileBytes = 64ull << 20;
  // A decoded bitmap: each side fits the metafile's 16-bit fields, and the
  // area keeps the 24-bit DIB (and its hex text) to a few tens of MiB.
  static constexpr int kMaxSide = 32767;
  static constexpr uint64_t kMaxPixels = 1ull << 22;
};

struct TPictureMetafile {
  int width_himetric = 0;  // natural size in hundredths of a millimetre
  int height_himetric = 0;
  std::string metafile;    // a standard Windows metafile, no placeable header
};

// The whole file, or none when it is missing, not a regular file, empty,
// larger than PictureLimits::kMaxFileBytes or cannot be read in full.
std::optional<std::string> read_picture_file(const std::string& path);

// Decodes file bytes into a metafile, at dpiX by dpiY pixels per inch:
//   - a WMF (with or without a placeable header) is taken as it is, the
//     placeable header dropped; its records must be well formed and end in
//     META_EOF within the declared size. Its natural size comes from the
//     placeable header's bounding box and units per inch, or, without one,
//     from the first SetWindowExt record read as pixels at the given dpi.
//   - BMP, JPEG, GIF (first frame) and PNG are decoded; a pixel's natural
//     size is 2540/dpi hundredths of a millimetre; the picture is redrawn as
//     a 24-bit DIB (transparency composited over white) into
//     (0,0)-(w,h) pixels, w = W * dpiX / 2540 rounded, likewise h.
// None for anything else, any malformed or truncated data, or a size beyond
// PictureLimits.
std::optional<TPictureMetafile> decode_picture_to_metafile(std::string_view bytes, int dpiX, int dpiY);

}  // namespace corvel
