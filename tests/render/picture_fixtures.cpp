/*
 * Builds small picture files in memory and writes them to a temporary folder. PNG, BMP and JPEG go
 * through the stb writer, whose callback collects the output in a string; the GIF is a fixed byte
 * array, and metafiles are put together from little-endian words. The Le and Put helpers read and
 * overwrite numbers at a byte offset in such strings, so a test can inspect or alter a finished
 * file.
 */
#include "picture_fixtures.h"

#include <fstream>
#include <random>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace corvel::testing_pictures {
namespace {

// The stb writer may call this several times for one picture, so it must append and not assign.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

void push16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void push32(std::string& b, uint32_t v) {
  push16(b, static_cast<uint16_t>(v));
  push16(b, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string EncodePng(const Rgba& image) {
  std::string out;
  stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.pixels.data(), image.width * 4);
  return out;
}

std::string EncodeBmp(const Rgba& image) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < image.pixels.size(); i += 4) rgb.insert(rgb.end(), &image.pixels[i], &image.pixels[i] + 3);
  std::string out;
  stbi_write_bmp_to_func(append, &out, image.width, image.height, 3, rgb.data());
  return out;
}

// JPEG is lossy even at quality 95, so decoded pixels can be compared only with a tolerance.
std::string EncodeJpeg(const Rgba& image) {
  std::string out;
  stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.pixels.data(), 95);
  return out;
}

std::string TwoPixelGif() {
  // Header, 2x1 logical screen with a 2-entry global colour table (red,
  // blue), one image descriptor, then LZW data with minimum code size 2:
  // the 3-bit codes clear(4), 0, 1, end(5), packed from the low bit up
  // (bits 0-2, 3-5, 6-8, 9-11), give the bytes 0x44 0x0A.
  const unsigned char bytes[] = {
      'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  // screen, GCT of 2 entries
      0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,                     // red, blue
      0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00,                     // image descriptor
      0x02, 0x02, 0x44, 0x0A, 0x00,                           // LZW data
      0x3B};
  // The length is passed because the data holds zero bytes: read as a C string it would end after
  // 7 bytes.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string BuildWmf(const std::vector<WmfRecord>& records) {
  std::string body;
  // Sizes count 16-bit words. The closing record has 3, so the maximum starts there; a record with
  // two parameters has 3 + 2 = 5.
  uint32_t max_words = 3;
  for (const WmfRecord& r : records) {
    const uint32_t words = 3 + static_cast<uint32_t>(r.params.size());
    max_words = std::max(max_words, words);
    push32(body, words);
    push16(body, r.function);
    for (int16_t p : r.params) push16(body, static_cast<uint16_t>(p));
  }
  push32(body, 3);
  push16(body, 0);
  std::string out;
  push16(out, 1);
  push16(out, 9);
  push16(out, 0x0300);
  // The header is 18 bytes and is counted too: one two-parameter record gives (18 + 10 + 6) / 2 =
  // 17 words.
  push32(out, static_cast<uint32_t>((18 + body.size()) / 2));
  push16(out, 0);
  push32(out, max_words);
  push16(out, 0);
  return out + body;
}

std::string PlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
  std::string out;
  push32(out, 0x9AC6CDD7);
  push16(out, 0);
  for (int16_t v : {left, top, right, bottom}) push16(out, static_cast<uint16_t>(v));
  push16(out, inch);
  push32(out, 0);
  uint16_t checksum = 0;
  // XOR of the ten words before the checksum. With a zero rectangle and inch 0 it is 0xCDD7 ^
  // 0x9AC6 = 0x5711.
  for (size_t i = 0; i < 20; i += 2) checksum ^= Le16(out, i);
  push16(out, checksum);
  return out;
}

uint16_t Le16(const std::string& b, size_t at) {
  // The uint8_t casts stop a signed char such as 0xD7 from extending its sign over the high byte.
  // at() throws when the offset is past the end.
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }
void Put16(std::string& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<char>(v & 0xFF);
  b.at(at + 1) = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

TempFolder::TempFolder() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("corvel-render-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path p = path_ / name;
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

}  // namespace corvel::testing_pictures
