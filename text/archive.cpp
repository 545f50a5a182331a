/*
 * Encodes values into a growing byte vector and decodes them from a borrowed span, low byte first
 * in both directions. The reads reach the bytes through take(), the one place that moves pos_, so
 * pos_ never passes the end of the data. Strings and lists also put their length through
 * check_count() before allocating. The stream carries no type tags for the other values, so a
 * reader must ask for them in the order they were written.
 */
#include "archive.h"

#include <cassert>
#include <limits>

#include "text/file_bytes.h"

namespace corvel {

namespace {
constexpr uint8_t kLongLength = 0xFF;      // the length does not fit in one byte
constexpr uint16_t kWideMark = 0xFFFE;     // after FF: the string is UTF-16
constexpr uint16_t kLength32 = 0xFFFF;     // after FF: a 32-bit length follows
}  // namespace

// ---- writer ----

void ArchiveWriter::write_byte(uint8_t v) { bytes_.push_back(v); }

void ArchiveWriter::write_bool(bool v) { bytes_.push_back(v ? 1 : 0); }

void ArchiveWriter::write_u16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::write_u32(uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
}

void ArchiveWriter::write_i32(int32_t v) { write_u32(static_cast<uint32_t>(v)); }

// The length takes the shortest form that cannot be mistaken for a marker. 254 units give the
// single byte FE; 300 units give FF 2C 01 after the FF FE FF prefix. A length of 65534 would look
// like the wide mark, so it already takes the 32-bit form.
void ArchiveWriter::write_string(std::u16string_view s) {
  assert(s.size() <= std::numeric_limits<uint32_t>::max());
  write_byte(kLongLength);
  write_u16(kWideMark);
  const size_t n = s.size();
  if (n < 0xFF) {
    write_byte(static_cast<uint8_t>(n));
  } else if (n < kWideMark) {
    write_byte(kLongLength);
    write_u16(static_cast<uint16_t>(n));
  } else {
    write_byte(kLongLength);
    write_u16(kLength32);
    write_u32(static_cast<uint32_t>(n));
  }
  bytes_.reserve(bytes_.size() + 2 * n);
  for (char16_t c : s) write_u16(static_cast<uint16_t>(c));
}

void ArchiveWriter::write_int_list(std::span<const int32_t> list) {
  assert(list.size() <= std::numeric_limits<uint32_t>::max());
  write_u32(static_cast<uint32_t>(list.size()));
  for (int32_t v : list) write_i32(v);
}

bool ArchiveWriter::save(const std::string& path) const { return write_file_atomically(path, bytes_); }

// ---- reader ----

bool ArchiveReader::take(size_t n, const uint8_t*& at) {
  // pos_ never exceeds the size, so this subtraction cannot wrap, whereas pos_ + n could for a
  // huge n.
  if (!ok_ || data_.size() - pos_ < n) return fail();
  at = data_.data() + pos_;
  pos_ += n;
  return true;
}

bool ArchiveReader::check_count(uint64_t count, size_t min_record_bytes) {
  if (!ok_) return false;
  const uint64_t remaining = data_.size() - pos_;
  // Dividing avoids the overflow that count * min_record_bytes could have. With 10 bytes left and
  // 4-byte records, 10 / 4 is 2, so a count of 3 fails.
  if (min_record_bytes > 0 && count > remaining / min_record_bytes) return fail();
  return true;
}

bool ArchiveReader::read_byte(uint8_t& out) {
  const uint8_t* p;
  if (!take(1, p)) return false;
  out = p[0];
  return true;
}

bool ArchiveReader::read_bool(bool& out) {
  uint8_t b;
  if (!read_byte(b)) return false;
  out = b != 0;
  return true;
}

bool ArchiveReader::read_u16(uint16_t& out) {
  const uint8_t* p;
  if (!take(2, p)) return false;
  out = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

bool ArchiveReader::read_u32(uint32_t& out) {
  const uint8_t* p;
  if (!take(4, p)) return false;
  // Each byte is widened before the shift, because p[3] << 24 as an int could run into the sign
  // bit.
  out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return true;
}

bool ArchiveReader::read_i32(int32_t& out) {
  uint32_t u;
  if (!read_u32(u)) return false;
  out = static_cast<int32_t>(u);
  return true;
}

bool ArchiveReader::read_string(std::u16string& out) {
  uint8_t first;
  uint16_t mark;
  // An 8-bit string (a plain length with no FFFE mark) is not a form this
  // system writes; taking it for text would only turn corruption into names.
  if (!read_byte(first) || first != kLongLength || !read_u16(mark) || mark != kWideMark) return fail();
  uint8_t short_length;
  if (!read_byte(short_length)) return false;
  uint32_t length = short_length;
  if (short_length == kLongLength) {
    uint16_t mid_length;
    if (!read_u16(mid_length)) return false;
    if (mid_length == kWideMark) return fail();  // a second mark is no length
    length = mid_length;
    // The u16 is itself the length unless it is FFFF, in which case the u32 that follows replaces
    // it.
    if (mid_length == kLength32 && !read_u32(length)) return false;
  }
  if (!check_count(length, 2)) return false;
  const uint8_t* p;
  // check_count has limited length to half the remaining bytes, so the doubling cannot overflow
  // even a 32-bit size_t.
  if (!take(size_t{length} * 2, p)) return false;
  std::u16string s(length, u'\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  out = std::move(s);
  return true;
}

bool ArchiveReader::read_int_list(std::vector<int32_t>& out) {
  uint32_t count;
  if (!read_u32(count) || !check_count(count, 4)) return false;
  std::vector<int32_t> list(count);
  for (int32_t& v : list) read_i32(v);  // cannot fail: the count was checked
  out = std::move(list);
  return true;
}

}  // namespace corvel
