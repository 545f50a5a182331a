#pragma once
// Picture files built in code for the picture tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvel::testing_pictures {

// Pixels top-down, 4 bytes (RGBA) each.
struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

std::string EncodePng(const Rgba& image);
std::string EncodeBmp(const Rgba& image);  // 24-bit, alpha dropped
std::string EncodeJpeg(const Rgba& image);
// A 2x1 GIF: a red pixel and a blue one.
std::string TwoPixelGif();

// Standard metafile bytes from records (each: function and 16-bit
// parameters), with a correct header and a closing META_EOF.
struct WmfRecord {
  uint16_t function;
  std::vector<int16_t> params;
};
std::string BuildWmf(const std::vector<WmfRecord>& records);
std::string PlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch);

uint16_t Le16(const std::string& b, size_t at);
uint32_t Le32(const std::string& b, size_t at);
void Put16(std::string& b, size_t at, uint16_t v);
void Put32(std::string& b, size_t at, uint32_t v);

// A fresh folder under the system's temporary folder, removed on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace corvel::testing_pictures
