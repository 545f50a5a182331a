#pragma once
// Little-endian encoding of the stored primitives, into a byte buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace corvel::writers {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  void u16(uint16_t v) { little_endian(v, 2); }
  void u32(uint32_t v) { little_endian(v, 4); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u64(uint64_t v) { little_endian(v, 8); }
  void boolean(bool v) { u16(v ? 1 : 0); }
  // UTF-16LE units and one 0 unit.
  void string(const std::u16string& s) {
    units(s);
    u16(0);
  }
  // UTF-16LE units, no terminator.
  void units(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<uint16_t>(c));
  }
  void patch_u64(size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t size() const { return bytes_.size(); }
  Bytes& bytes() { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  void little_endian(uint64_t v, int width) {
    uint8_t b[8];
    for (int i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    bytes_.insert(bytes_.end(), b, b + width);
  }

  Bytes bytes_;
};

// Writes bytes to path + a temporary suffix, flushes, renames over path.
bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string* error = nullptr);

}  // namespace corvel::writers
