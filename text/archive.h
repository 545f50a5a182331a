#pragma once
// The archive encoding shared by the settings file, the scanned-edition
// settings, the author index cache and the font record: a sequential,
// little-endian stream without padding.
//
//   byte      1 byte, unsigned
//   bool      1 byte, 0 or 1 (any other value reads as true)
//   i32/u32   4 bytes
//   string    FF, u16 FFFE (the mark of UTF-16 text), then the length in
//             UTF-16 units: one byte when below 255; else FF and a u16 when
//             below 65534; else FF, u16 FFFF and a u32; then the units as
//             UTF-16LE, without terminator
//   int list  u32 count N, then N i32
//
// Strings without the FFFE mark (8-bit archive strings) are never written by
// this system and are refused as corrupt when read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_bytes.h"  // read_file_bytes, for readers of archive files

namespace corvel {

// Appends values to an in-memory byte buffer; save() publishes the buffer as
// a file. Writing cannot fail: only save() touches the file system.
class ArchiveWriter {
 public:
  void write_byte(uint8_t v);
  void write_bool(bool v);
  void write_i32(int32_t v);
  void write_u32(uint32_t v);
  // s.size() must fit in 32 bits.
  void write_string(std::u16string_view s);
  // list.size() must fit in 32 bits.
  void write_int_list(std::span<const int32_t> list);

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Writes the buffer to a temporary file beside `path`, flushes it to disk
  // and renames it over `path`, so `path` holds either its old content or
  // the whole new one. False (with `path` untouched and no temporary left)
  // when any step fails.
  bool save(const std::string& path) const;

 private:
  void write_u16(uint16_t v);
  std::vector<uint8_t> bytes_;
};

// Reads values from a byte buffer it does not own (the buffer must outlive
// the reader). Every read returns false when the bytes that remain do not
// hold a well-formed value; a length or count is checked against the bytes
// that remain before anything is allocated for it.
//
// Failure is sticky: after the first failed read every further read fails,
// so a caller may read a whole record and test the last result or ok(). The
// output argument of a failed read is left unchanged.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> data) : data_(data) {}
  // A temporary buffer would be gone before the first read.
  explicit ArchiveReader(std::vector<uint8_t>&&) = delete;

  bool read_byte(uint8_t& out);
  bool read_bool(bool& out);
  bool read_i32(int32_t& out);
  bool read_u32(uint32_t& out);
  bool read_string(std::u16string& out);
  bool read_int_list(std::vector<int32_t>& out);

  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t bytes_remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  // A count of records, each at least `min_record_bytes` long, that the
  // bytes that remain could hold; false (and failed) when they cannot.
  bool check_count(uint64_t count, size_t min_record_bytes);

 private:
  bool take(size_t n, const uint8_t*& at);
  bool fail() {
    ok_ = false;
    return false;
  }
  bool read_u16(uint16_t& out);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The smallest encoded size of a string (the empty one): FF, FFFE, 00.
inline constexpr size_t kArchiveMinStringBytes = 4;

}  // namespace corvel
