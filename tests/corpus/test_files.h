#pragma once
// Helpers for corpus tests: a temporary folder and a byte-by-byte layout of
// stored primitives, written out field by field as the file tables give them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvel::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lays out a file by hand: each call appends one stored field.
class Layout {
 public:
  Layout& u16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v & 0xFF));
    b_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Layout& u32(uint32_t v) {
    u16(static_cast<uint16_t>(v & 0xFFFF));
    return u16(static_cast<uint16_t>(v >> 16));
  }
  Layout& u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    return u32(static_cast<uint32_t>(v >> 32));
  }
  Layout& flag(bool v) { return u16(v ? 1 : 0); }
  Layout& units(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<uint16_t>(c));
    return *this;
  }
  Layout& str(const std::u16string& s) { return units(s).u16(0); }
  // Remembers where a u64 offset goes, to be filled in by set_here.
  Layout& u64_placeholder(size_t& at) {
    at = b_.size();
    return u64(0);
  }
  Layout& set_here(size_t at) {
    uint64_t v = b_.size();
    for (int i = 0; i < 8; ++i) b_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace corvel::testing
