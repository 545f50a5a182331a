#pragma once
// A bounds-checked reader over bytes in memory: what the readers of the
// binary data files decode their records with.
//
// The cursor holds a position and an end. Each read decodes the value at
// the position, moves past it and returns true; when fewer bytes remain
// than the value needs it returns false and leaves both the position and
// the output as they were, so no reader ever reads past the end. Values
// are stored little-endian: 16-bit units, u32, u64, a bool as one 16-bit
// unit (0 false), a string as UTF-16LE units ending in one 0 unit.
//
// Counts read from the bytes are untrusted: check them with fits() against
// what remains before allocating for them. The cursor does not own the
// bytes; they must outlive it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvel {

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const void* data, size_t size)
      : begin_(static_cast<const uint8_t*>(data)), at_(begin_), end_(begin_ + size) {}
  explicit ByteCursor(std::span<const uint8_t> bytes) : ByteCursor(bytes.data(), bytes.size()) {}

  // Bytes from the start to the position; bytes from the position to the end.
  size_t position() const { return static_cast<size_t>(at_ - begin_); }
  size_t remaining() const { return static_cast<size_t>(end_ - at_); }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }
  bool at_end() const { return at_ == end_; }
  const uint8_t* here() const { return at_; }

  // True when count records of record_bytes bytes each fit in what remains
  // (false, never wrapping, for a product beyond 64 bits).
  bool fits(uint64_t count, uint64_t record_bytes) const {
    return record_bytes == 0 || count <= remaining() / record_bytes;
  }

  // Moves to a byte offset from the start; the end itself is a position.
  bool seek(uint64_t offset) {
    if (offset > size()) return false;
    at_ = begin_ + offset;
    return true;
  }
  bool skip(uint64_t bytes) {
    if (bytes > remaining()) return false;
    at_ += bytes;
    return true;
  }

  bool read_u8(uint8_t& out) { return read_le(out); }
  bool read_u16(uint16_t& out) { return read_le(out); }
  bool read_u32(uint32_t& out) { return read_le(out); }
  bool read_u64(uint64_t& out) { return read_le(out); }
  bool read_i32(int32_t& out) {
    uint32_t v = 0;
    if (!read_le(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  bool read_unit(char16_t& out) {
    uint16_t v = 0;
    if (!read_le(v)) return false;
    out = static_cast<char16_t>(v);
    return true;
  }
  bool read_bool(bool& out) {
    uint16_t v = 0;
    if (!read_le(v)) return false;
    out = v != 0;
    return true;
  }

  // The next `bytes` bytes as a view into the cursor's bytes, no copy.
  bool read_bytes(size_t bytes, std::span<const uint8_t>& out) {
    if (bytes > remaining()) return false;
    out = {at_, bytes};
    at_ += bytes;
    return true;
  }
  // A cursor over the next `bytes` bytes (its own start and end), moving
  // past them: a record or a table read apart from what follows it.
  bool take(size_t bytes, ByteCursor& out) {
    std::span<const uint8_t> part;
    if (!read_bytes(bytes, part)) return false;
    out = ByteCursor(part);
    return true;
  }
  // n units into out (replacing what it held).
  bool read_units(size_t n, std::u16string& out) {
    if (!fits(n, 2)) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(at_[2 * i] | at_[2 * i + 1] << 8);
    at_ += 2 * n;
    return true;
  }
  // A string: the units before the next 0 unit, the 0 read but not kept.
  // False, with nothing read, when no 0 unit follows.
  bool read_string(std::u16string& out) {
    size_t n = 0;
    if (!string_length(n)) return false;
    read_units(n, out);
    at_ += 2;
    return true;
  }
  bool skip_string() {
    size_t n = 0;
    if (!string_length(n)) return false;
    at_ += 2 * n + 2;
    return true;
  }

 private:
  template <typename T>
  bool read_le(T& out) {
    if (remaining() < sizeof(T)) return false;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(at_[i]) << (8 * i));
    out = v;
    at_ += sizeof(T);
    return true;
  }
  // The units before the next 0 unit, when one lies before the end.
  bool string_length(size_t& units) const {
    const size_t whole = remaining() / 2;
    for (size_t i = 0; i < whole; ++i) {
      if (at_[2 * i] == 0 && at_[2 * i + 1] == 0) {
        units = i;
        return true;
      }
    }
    return false;
  }

  const uint8_t* begin_ = nullptr;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
};

}  // namespace corvel
