/*
 * Encodes book texts and text stores into byte buffers and hands them to the atomic writer. A
 * book's block table follows its texts, at a position patched in near the start. A store's offsets
 * come first, computed from the text lengths.
 */
#include "writers/writers.h"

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
  // Texts start after the count, one offset per text and the end offset: with two texts, 4 + 8 + 4
  // = 16, and a first text of 3 units puts the second at 22.
  uint64_t at = 4 + 4 * static_cast<uint64_t>(texts.size()) + 4;
  for (const auto& t : texts) {
    w.u32(static_cast<uint32_t>(at));
    at += 2 * t.size();
  }
  w.u32(static_cast<uint32_t>(at));
  for (const auto& t : texts) w.units(t);
  return w.take();
}

bool write_text_store(const std::string& path, const std::vector<std::u16string>& texts, std::string* error) {
  return write_file_atomically(path, encode_text_store(texts), error);
}

}  // namespace corvel::writers
