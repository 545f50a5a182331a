#pragma once
// The one reader through which every data file is read.
//
// Binary mode serves the stored primitives of the catalogue, text and index
// files (little-endian 16-bit units, u32, u64, bool, 0-terminated UTF-16
// strings) out of a window of up to 8 MiB, with seeks to byte offsets.
// Text mode serves a plain text file line by line, its encoding taken from a
// byte-order mark.
//
// Errors: every read returns false (or none) when the file ends first; the
// window is then released and only read_block still works. Nothing here ever
// allocates more than the file holds: callers check stored counts against
// bytes_remaining() before they allocate for them.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/regular_file.h"

namespace corvel {

// Shown by the shell when open_text() refuses a file's byte-order mark.
inline constexpr const char16_t* kUnsupportedEncodingMessage = u"本程序不支持该编码！";

class BufferedFileReader {
 public:
  static constexpr uint64_t kWindowBytes = 0x800000;

  enum class Encoding { Unsupported = -1, CodePage936 = 0, Utf16LE = 1, Utf16BE = 2, Utf8 = 3 };

  BufferedFileReader() = default;
  ~BufferedFileReader();
  BufferedFileReader(const BufferedFileReader&) = delete;
  BufferedFileReader& operator=(const BufferedFileReader&) = delete;

  // ---- binary mode ----
  // False (and closed) when the file cannot be opened or is empty.
  // With `mapped`, the caller's mapping of the same file (kept for as long
  // as the reader reads), the file is read there instead of through the
  // window; a mapping of another size is not used.
  bool open_binary(const std::string& path, std::span<const uint8_t> mapped = {});
  bool read_units(char16_t* destination, size_t n);
  bool read_u32(uint32_t& out);
  bool read_u64(uint64_t& out);
  bool read_bool(bool& out);
  bool read_string(std::u16string& out);
  // Moves past a string as read_string reads it, keeping none of it.
  bool skip_string();
  // False when the offset lies at or past the end of the file.
  bool seek(uint64_t byte_offset);
  // Reads straight from the file, bypassing the window. A range that runs
  // past the end of the file is cut at the end; nothing is "" .
  std::u16string read_block(uint64_t byte_offset, uint64_t byte_length);
  // Opens a file for read_block only: no window is allocated or
  // filled, so opening a large file read at a few offsets costs nothing.
  // False (and closed) when the file cannot be opened or is empty.
  bool open_for_blocks(const std::string& path);
  void release_window();

  // Byte position of the next unread unit; bytes from there to the end.
  uint64_t position() const;
  uint64_t bytes_remaining() const;
  uint64_t file_size() const { return file_size_; }
  bool is_open() const { return file_ != nullptr; }
  bool has_window() const { return window_data_ != nullptr; }
  // Whether the file is read in the caller's mapping (open_binary).
  bool reads_in_place() const { return mapped_units_ != nullptr; }

  // ---- text mode ----
  // False when the file cannot be opened or is empty; also false, with
  // unsupported_encoding() true, for a byte-order mark this reader refuses
  // (the shell then shows kUnsupportedEncodingMessage).
  bool open_text(const std::string& path);
  bool unsupported_encoding() const { return unsupported_; }
  // The next line without its terminator; none at the end of the file.
  std::optional<std::u16string> read_line();

  void close();

  // Why the last open failed: the file is missing, not a regular file (a
  // folder or FIFO is refused at once, never waited on), unreadable or
  // empty; "" after a successful open.
  const char* open_failure_text() const;

 private:
  bool open_file(const std::string& path);
  bool fill_window_at(uint64_t unit_position);
  template <typename Piece>
  bool walk_string(Piece&& piece);
  size_t read_bytes_at(uint64_t byte_offset, void* dst, size_t n);
  // text mode
  size_t refill_text(size_t keep_from);
  uint16_t text_unit_at(size_t byte_pos) const;
  std::u16string convert_text(size_t begin, size_t end) const;

  std::FILE* file_ = nullptr;
  uint64_t file_size_ = 0;
  bool binary_ = false;

  // binary mode: the window in 16-bit units
  std::vector<char16_t> window_;
  const char16_t* window_data_ = nullptr;  // window_ or the mapping
  const char16_t* mapped_units_ = nullptr;
  size_t mapped_length_ = 0;  // units
  size_t window_capacity_ = 0;  // units
  size_t window_length_ = 0;
  size_t cursor_ = 0;
  uint64_t window_start_ = 0;   // units from the start of the file

  // text mode: the window in bytes
  std::vector<unsigned char> text_window_;
  size_t text_length_ = 0;
  size_t text_cursor_ = 0;
  uint64_t text_file_pos_ = 0;  // byte offset of the next refill
  Encoding encoding_ = Encoding::CodePage936;
  uint16_t last_terminator_ = 0;
  bool unsupported_ = false;
  FileOpenFailure open_failure_ = FileOpenFailure::kNone;
  bool empty_file_ = false;
};

}  // namespace corvel
