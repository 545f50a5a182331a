/*
 * Reads a file either as 16-bit units or as lines of text, through a window that moves over it. In
 * binary mode the typed reads go through read_units() and strings through walk_string(); both call
 * fill_window_at() when the window runs out, and a caller's mapping can stand in for the window.
 * In text mode open_text() picks the encoding from the first bytes, and read_line() cuts lines and
 * converts them. Both modes share the stream and file_size_, with binary_ telling them apart.
 * Binary data that ends early releases the window, and reads then fail until a seek() succeeds.
 */
#include "file_reader.h"

#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "regular_file.h"
#include "utf16.h"

namespace corvel {

BufferedFileReader::~BufferedFileReader() { close(); }

const char* BufferedFileReader::open_failure_text() const {
  // An empty file is noticed only by its size, after the open itself has succeeded, so it has its
  // own flag, which is asked first.
  return empty_file_ ? "文件为空" : file_open_failure_text(open_failure_);
}

void BufferedFileReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_size_ = 0;
  // Swapping with a fresh vector gives the memory back; clear() would keep the capacity.
  std::vector<char16_t>().swap(window_);
  window_data_ = nullptr;
  mapped_units_ = nullptr;
  mapped_length_ = 0;
  std::vector<unsigned char>().swap(text_window_);
  window_capacity_ = window_length_ = cursor_ = 0;
  window_start_ = 0;
  text_length_ = text_cursor_ = 0;
  text_file_pos_ = 0;
  last_terminator_ = 0;
}

bool BufferedFileReader::open_file(const std::string& path) {
  close();
  unsupported_ = false;
  open_failure_ = FileOpenFailure::kNone;
  empty_file_ = false;
  file_ = open_regular_stream(path, &open_failure_);
  if (!file_) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    close();
    return false;
  }
  long size = std::ftell(file_);
  if (size <= 0) {
    // Recorded before close(), which leaves the failure fields alone so that open_failure_text()
    // can still be asked. A size below zero means that ftell() failed.
    empty_file_ = size == 0;
    if (!empty_file_) open_failure_ = FileOpenFailure::kUnreadable;
    close();
    return false;
  }
  file_size_ = static_cast<uint64_t>(size);
  return true;
}

size_t BufferedFileReader::read_bytes_at(uint64_t byte_offset, void* dst, size_t n) {
  if (!file_ || byte_offset >= file_size_) return 0;
  // Seeking before each read lets read_block() and the window fills share the stream: neither
  // relies on where the other left it.
  if (std::fseek(file_, static_cast<long>(byte_offset), SEEK_SET) != 0) return 0;
  return std::fread(dst, 1, n, file_);
}

// ---------------------------------------------------------------- binary

bool BufferedFileReader::open_binary(const std::string& path, std::span<const uint8_t> mapped) {
  if (!open_file(path)) return false;
  binary_ = true;
  // The file's own mapping, when the caller holds one of this very file:
  // read in place, with nothing copied.
  if (!mapped.empty() && mapped.size() == file_size_ &&
      reinterpret_cast<uintptr_t>(mapped.data()) % alignof(char16_t) == 0) {
    // Used only when the mapping is as long as the opened file and aligned for char16_t; otherwise
    // the window below serves. An odd last byte is left out: 7 bytes give 3 units.
    mapped_units_ = reinterpret_cast<const char16_t*>(mapped.data());
    mapped_length_ = static_cast<size_t>(file_size_ / 2);
  } else {
    // A small file gets a window of its own size: the 8 MiB are a ceiling.
    window_capacity_ = static_cast<size_t>(std::min(kWindowBytes, file_size_ + 1) / 2);
    if (window_capacity_ == 0) window_capacity_ = 1;
  }
  if (!fill_window_at(0)) {
    close();
    return false;
  }
  return true;
}

bool BufferedFileReader::fill_window_at(uint64_t unit_position) {
  if (mapped_units_) {
    // One window over the whole file: only a released one comes back.
    if (unit_position >= mapped_length_) return false;
    window_data_ = mapped_units_;
    window_start_ = 0;
    window_length_ = mapped_length_;
    cursor_ = static_cast<size_t>(unit_position);
    return true;
  }
  // Allocated on first use and again after release_window(). The extra unit holds the 0 written
  // behind the data.
  if (window_.empty()) window_.assign(window_capacity_ + 1, 0);
  window_data_ = window_.data();
  size_t got = read_bytes_at(unit_position * 2, window_.data(), window_capacity_ * 2);
  window_start_ = unit_position;
  window_length_ = got / 2;
  cursor_ = 0;
  window_[window_length_] = 0;
  // Success means at least one unit, so the loops that refill and try again make progress each
  // time.
  return window_length_ > 0;
}

void BufferedFileReader::release_window() {
  // window_start_ and the mapping stay, so a later seek() can bring a window back.
  std::vector<char16_t>().swap(window_);
  window_data_ = nullptr;
  window_length_ = cursor_ = 0;
}

// In bytes from the start of the file: a window starting at unit 4096 with the cursor at 3 gives
// 8198.
uint64_t BufferedFileReader::position() const { return (window_start_ + cursor_) * 2; }

uint64_t BufferedFileReader::bytes_remaining() const {
  if (!window_data_) return 0;
  uint64_t pos = position();
  return pos < file_size_ ? file_size_ - pos : 0;
}

// Copies what the window still holds, then goes on in the next one, so a value may straddle two
// windows. On failure the destination may be partly filled.
bool BufferedFileReader::read_units(char16_t* destination, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (!window_data_) return false;
    size_t take = std::min(window_length_ - cursor_, n - done);
    std::memcpy(destination + done, window_data_ + cursor_, take * 2);
    cursor_ += take;
    done += take;
    if (done < n && !fill_window_at(window_start_ + window_length_)) {
      release_window();
      return false;
    }
  }
  return true;
}

bool BufferedFileReader::read_u32(uint32_t& out) {
  char16_t u[2];
  if (!read_units(u, 2)) return false;
  // The low half comes first: units 0x5678 and 0x1234 give 0x12345678.
  out = static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 16);
  return true;
}

bool BufferedFileReader::read_u64(uint64_t& out) {
  char16_t u[4];
  if (!read_units(u, 4)) return false;
  out = 0;
  // Starts from the highest unit, so each shift makes room for the next lower one: units 0, 1, 0,
  // 0 give 65536.
  for (int i = 3; i >= 0; --i) out = (out << 16) | u[i];
  return true;
}

bool BufferedFileReader::read_bool(bool& out) {
  char16_t u;
  if (!read_units(&u, 1)) return false;
  out = u != 0;
  return true;
}

// A string runs to its 0 unit, perhaps across windows: piece(begin, end)
// is called for each stretch of it, the 0 not included.
template <typename Piece>
bool BufferedFileReader::walk_string(Piece&& piece) {
  for (;;) {
    if (!window_data_) return false;
    const char16_t* begin = window_data_ + cursor_;
    const char16_t* end = window_data_ + window_length_;
    const char16_t* zero = std::find(begin, end, u'\0');
    piece(begin, zero);
    if (zero != end) {
      // One past the 0 unit, where the next value starts.
      cursor_ = static_cast<size_t>(zero - window_data_) + 1;
      return true;
    }
    if (!fill_window_at(window_start_ + window_length_)) {
      release_window();
      return false;
    }
  }
}

bool BufferedFileReader::read_string(std::u16string& out) {
  // When the data ends before a 0 unit, the result is false and the text found so far stays in
  // `out`.
  out.clear();
  return walk_string([&out](const char16_t* begin, const char16_t* end) { out.append(begin, end); });
}

bool BufferedFileReader::skip_string() {
  return walk_string([](const char16_t*, const char16_t*) {});
}

bool BufferedFileReader::seek(uint64_t byte_offset) {
  if (!file_ || !binary_) return false;
  // An odd offset is rounded down to the unit that contains it: 9 leads to unit 4.
  uint64_t target = byte_offset / 2;
  // A target inside the current window only moves the cursor, with no read.
  if (window_data_ && target >= window_start_ && target < window_start_ + window_length_) {
    cursor_ = static_cast<size_t>(target - window_start_);
    return true;
  }
  // Refused before anything changes, so the reader stays where it was; a failed fill below
  // releases the window instead.
  if (byte_offset >= file_size_) return false;
  if (!fill_window_at(target)) {
    release_window();
    return false;
  }
  return true;
}

std::u16string BufferedFileReader::read_block(uint64_t byte_offset, uint64_t byte_length) {
  if (!file_ || byte_offset >= file_size_) return {};
  // Cut to what the file has left: 100 bytes asked at offset 10 of a 16-byte file become 6, or 3
  // units. The check above keeps the subtraction from wrapping.
  byte_length = std::min(byte_length, file_size_ - byte_offset);
  std::u16string out(static_cast<size_t>(byte_length / 2), u'\0');
  size_t want = out.size() * 2;
  size_t got = want ? read_bytes_at(byte_offset, out.data(), want) : 0;
  out.resize(got / 2);
  return out;
}

bool BufferedFileReader::open_for_blocks(const std::string& path) {
  if (!open_file(path)) return false;
  // No window is set up and its capacity stays 0, so the typed reads fail and read_block() is the
  // one to use.
  binary_ = true;
  return true;
}

// ---------------------------------------------------------------- text

bool BufferedFileReader::open_text(const std::string& path) {
  if (!open_file(path)) return false;
  binary_ = false;
  text_window_.assign(static_cast<size_t>(std::min(kWindowBytes, file_size_)) + 2, 0);
  // The last two bytes of the buffer are left out of every read; refill_text() keeps to the same
  // limit.
  text_length_ = read_bytes_at(0, text_window_.data(), text_window_.size() - 2);
  text_file_pos_ = text_length_;
  text_cursor_ = 0;
  const unsigned char* b = text_window_.data();
  size_t n = text_length_;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding_ = Encoding::Utf16LE;
    text_cursor_ = 2;
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    encoding_ = Encoding::Utf16BE;
    text_cursor_ = 2;
  } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    encoding_ = Encoding::Utf8;
    text_cursor_ = 3;
  } else if ((n >= 3 && b[0] == 0xEF && b[1] == 0xBB) || (n >= 2 && b[0] == 0xFF && b[1] == 0xFF)) {
    // The first two bytes of a UTF-8 mark with a different third one, or FF FF, are refused rather
    // than taken for code page 936.
    encoding_ = Encoding::Unsupported;
    close();
    unsupported_ = true;
    return false;
  } else {
    // Text without a mark is taken as code page 936, and the cursor stays at 0 since there is
    // nothing to skip.
    encoding_ = Encoding::CodePage936;
  }
  return true;
}

uint16_t BufferedFileReader::text_unit_at(size_t p) const {
  const unsigned char* b = text_window_.data() + p;
  switch (encoding_) {
    case Encoding::Utf16LE: return static_cast<uint16_t>(b[0] | (b[1] << 8));
    case Encoding::Utf16BE: return static_cast<uint16_t>((b[0] << 8) | b[1]);
    default: return b[0];
  }
}

// Moves the bytes from keep_from on to the front and fills the rest of the
// window from the file. Returns the number of bytes added.
size_t BufferedFileReader::refill_text(size_t keep_from) {
  // Positions held by the caller are stale after this call: the byte at keep_from is now at 0.
  // With 10 bytes in the window and keep_from 6, 4 are kept.
  size_t kept = text_length_ - keep_from;
  std::memmove(text_window_.data(), text_window_.data() + keep_from, kept);
  size_t room = text_window_.size() - 2 - kept;
  size_t got = room ? read_bytes_at(text_file_pos_, text_window_.data() + kept, room) : 0;
  text_file_pos_ += got;
  text_length_ = kept + got;
  text_cursor_ = 0;
  return got;
}

std::u16string BufferedFileReader::convert_text(size_t begin, size_t end) const {
  const unsigned char* b = text_window_.data();
  switch (encoding_) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      std::u16string out;
      out.reserve((end - begin) / 2);
      for (size_t p = begin; p + 2 <= end; p += 2) out += static_cast<char16_t>(text_unit_at(p));
      return out;
    }
    case Encoding::Utf8:
      return from_utf8(std::string_view(reinterpret_cast<const char*>(b + begin), end - begin));
    default:
      return decode_codepage(kCodePageGbk, std::string_view(reinterpret_cast<const char*>(b + begin), end - begin));
  }
}

std::optional<std::u16string> BufferedFileReader::read_line() {
  if (!file_ || binary_ || text_window_.empty()) return std::nullopt;
  const size_t w = (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE) ? 2 : 1;
  // A terminator ending the window must still pair with an LF that opens the
  // next one, so refill before looking for it.
  for (;;) {
    if (text_cursor_ + w > text_length_) {
      // With less than one unit left and nothing more to read, the text is over. A terminator at
      // the very end therefore adds no empty line.
      if (refill_text(text_cursor_) == 0 && text_length_ < w) return std::nullopt;
      if (text_length_ < w) continue;
    }
    if (last_terminator_ == '\r' && text_unit_at(text_cursor_) == '\n') {
      // The LF of a CR LF pair whose CR ended the previous line. Clearing the mark makes this
      // happen once: "a\r\n\nb" gives "a", an empty line and "b".
      last_terminator_ = 0;
      text_cursor_ += w;
      continue;
    }
    break;
  }
  last_terminator_ = 0;
  size_t scan = text_cursor_;
  for (;;) {
    // Stepping by whole units is enough: no byte of a multi-byte UTF-8 character and no second
    // byte of a GBK one equals CR or LF.
    for (; scan + w <= text_length_; scan += w) {
      uint16_t u = text_unit_at(scan);
      if (u == '\r' || u == '\n') {
        last_terminator_ = u;
        std::u16string line = convert_text(text_cursor_, scan);
        text_cursor_ = scan + w;
        return line;
      }
    }
    size_t rest = text_length_ - text_cursor_;
    if (rest < text_cursor_) {
      // Kept as a distance from the line's start, because the refill moves that start to 0: a line
      // at 900 scanned up to 1000 goes on at 100.
      size_t scanned = scan - text_cursor_;
      if (refill_text(text_cursor_) > 0) {
        scan = scanned;
        continue;
      }
    }
    // Text that reaches the end of the file without a terminator is still returned as a line. The
    // rounding leaves out half a UTF-16 unit: 5 bytes convert as 4.
    std::u16string line = convert_text(text_cursor_, text_cursor_ + (rest / w) * w);
    text_cursor_ = text_length_;
    return line;
  }
}

}  // namespace corvel
