#include <cerrno>
#include <cstring>

#include "text/file_bytes.h"
#include "corpus/texts/text_writers.h"

namespace corvel::writers {

Bytes encode_book_text(const BookTextRecord& b) {
  ByteWriter w;
  w.u32(b.version);
  const size_t table_at = w.size();
  w.u64(0);
  std::vector<uint32_t> offsets;
  for (const BlockRecord& block : b.blocks) {
    offsets.push_back(static_cast<uint32_t>(w.size()));
    w.units(block.text);
  }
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
  errno = 0;
  if (file.commit()) return true;
  if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace corvel::writers
