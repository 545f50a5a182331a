/*
 * Lays out book files and text stores byte for byte as BookText and TextStore check them on
 * opening. A book file has its table after the blocks, so the table's position is patched in once
 * the blocks are written. A store has its table first, so each offset is worked out from the text
 * lengths before it. The streaming writers gather bytes in a buffer, hand it on once it passes 512
 * KiB, and end with a commit. TextStoreWriter must get exactly the announced number of texts
 * before finish().
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/file_bytes.h"
#include "corpus/texts/text_writers.h"

namespace corvel::writers {

Bytes encode_book_text(const BookTextRecord& b) {
  ByteWriter w;
  w.u32(b.version);
  const size_t table_at = w.size();
  // Holds the place of the table offset, which is unknown until the blocks are written.
  w.u64(0);
  std::vector<uint32_t> offsets;
  for (const BlockRecord& block : b.blocks) {
    // Offsets count from the start of the file: blocks of 3 and 2 units start at 12 and 18, and
    // end is 22.
    offsets.push_back(static_cast<uint32_t>(w.size()));
    w.units(block.text);
  }
  // The end and the table offset are the same position; BookText::open_file refuses a file where
  // they differ.
  const uint32_t end = static_cast<uint32_t>(w.size());
  w.patch_u64(table_at, w.size());
  w.u32(static_cast<uint32_t>(b.blocks.size()));
  for (size_t i = 0; i < b.blocks.size(); ++i) {
    w.string(b.blocks[i].name);
    w.u32(offsets[i]);
  }
  w.string(b.file_name);
  w.u32(end);
  return w.take();
}

bool write_book_text(const std::string& path, const BookTextRecord& b, std::string* error) {
  return write_file_atomically(path, encode_book_text(b), error);
}

Bytes encode_text_store(const std::vector<std::u16string>& texts) {
  ByteWriter w;
  w.u32(static_cast<uint32_t>(texts.size()));
  // The first text follows the count, the offsets and the end: texts of 3 and 1 units get offsets
  // 16 and 22, and end 24.
  uint64_t at = 4 + 4 * static_cast<uint64_t>(texts.size()) + 4;
  for (const auto& t : texts) {
    w.u32(static_cast<uint32_t>(at));
    at += 2 * t.size();
  }
  w.u32(static_cast<uint32_t>(at));
  for (const auto& t : texts) w.units(t);
  return w.take();
}

// Streamed in pieces rather than encoded whole: a corpus's store runs to a
// hundred megabytes, and the encoded copy doubled the builder's memory for it.
bool write_text_store(const std::string& path, const std::vector<std::u16string>& texts, std::string* error) {
  AtomicFileWriter file(path);
  std::vector<uint8_t> piece;
  piece.reserve(1 << 20);
  auto put_u32 = [&](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) piece.push_back(static_cast<uint8_t>(v >> shift));
  };
  // Checked between texts, so one long text can grow the piece past its reserve; flush(0) writes
  // whatever remains.
  auto flush = [&](size_t above) {
    if (piece.size() <= above) return;
    file.write(piece);
    piece.clear();
  };
  put_u32(static_cast<uint32_t>(texts.size()));
  uint64_t at = 4 + 4 * static_cast<uint64_t>(texts.size()) + 4;
  for (const auto& t : texts) {
    put_u32(static_cast<uint32_t>(at));
    at += 2 * t.size();
    flush(1 << 19);
  }
  put_u32(static_cast<uint32_t>(at));
  for (const auto& t : texts) {
    for (char16_t c : t) {
      piece.push_back(static_cast<uint8_t>(c));
      piece.push_back(static_cast<uint8_t>(c >> 8));
    }
    flush(1 << 19);
  }
  flush(0);
  // Cleared so that the message below doesn't report a reason left over from an earlier call.
  errno = 0;
  if (file.commit()) return true;
  if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

TextStoreWriter::TextStoreWriter(const std::string& path, uint32_t text_count)
    : path_(path), file_(path), text_count_(text_count), at_(4 + 4 * uint64_t(text_count) + 4) {
  offsets_.reserve(text_count);
  piece_.reserve(1 << 20);
  // The head, filled in by finish(): the count, the offsets and the end.
  piece_.assign(static_cast<size_t>(std::min<uint64_t>(at_, 1 << 19)), 0);
  // The head is at least 8 bytes even for no texts, so the piece is never empty and the loop
  // always advances.
  for (uint64_t left = at_; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece_.size()));
    file_.write(std::span(piece_.data(), n));
    left -= n;
  }
  piece_.clear();
}

void TextStoreWriter::flush(size_t above) {
  if (piece_.size() <= above) return;
  file_.write(piece_);
  piece_.clear();
}

bool TextStoreWriter::add(std::u16string_view text) {
  // Summed in 64 bits and tested before anything changes, so a refused text leaves the offsets and
  // the piece as they were.
  if (offsets_.size() >= text_count_ || at_ + 2 * uint64_t(text.size()) > 0xFFFFFFFFull) return false;
  offsets_.push_back(static_cast<uint32_t>(at_));
  at_ += 2 * uint64_t(text.size());
  for (char16_t c : text) {
    piece_.push_back(static_cast<uint8_t>(c));
    piece_.push_back(static_cast<uint8_t>(c >> 8));
  }
  flush(1 << 19);
  return true;
}

bool TextStoreWriter::finish(std::string* error) {
  if (offsets_.size() != text_count_) {
    if (error) *error = path_ + ": " + std::to_string(offsets_.size()) + " of " + std::to_string(text_count_) + " texts";
    return false;
  }
  flush(0);
  std::vector<uint8_t> head;
  head.reserve(4 * (size_t(text_count_) + 2));
  auto put_u32 = [&](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) head.push_back(static_cast<uint8_t>(v >> shift));
  };
  put_u32(text_count_);
  for (uint32_t o : offsets_) put_u32(o);
  put_u32(static_cast<uint32_t>(at_));
  // The head is 4 * (count + 2) bytes, exactly the zeros the constructor wrote, so the first text
  // stays intact.
  file_.write_at(0, head);
  errno = 0;
  if (file_.commit()) return true;
  if (error) *error = "cannot write " + path_ + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace corvel::writers
