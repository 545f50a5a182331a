#pragma once
// Where the sections of a searchable-text store lie, worked out from its
// counts (searchable_text_store.h gives the layout): what the writer lays
// out and what the reader expects to find.
#include <cstdint>
#include <optional>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/index/searchable_text_store.h"

namespace corvel {

struct StoreLayout {
  uint32_t text_count = 0;
  uint64_t unit_count = 0;
  uint32_t code_bytes = 2;
  uint64_t unit_blocks = 0;
  uint64_t units_at = kStoreLeadBytes, units_bytes = 0;  // padded to 8
  uint64_t bits_at = 0, bits_bytes = 0;
  uint64_t texts_at = 0, texts_bytes = 0;
  uint64_t headings_at = 0, headings_bytes = 0;
  uint64_t table_at = 0, table_bytes = 0;
  uint64_t file_size = 0;

  static constexpr uint64_t kBitBlockBytes = 2 * (kStoreBlockUnits / 64) * 8;

  // None when the counts cannot describe a file of fewer than 2^62 bytes.
  static std::optional<StoreLayout> of(uint32_t text_count, uint64_t unit_count, uint32_t code_bytes) {
    constexpr uint64_t kLimit = uint64_t{1} << 62;
    if ((code_bytes != 2 && code_bytes != 4) || unit_count > kLimit / 8) return std::nullopt;
    StoreLayout l;
    l.text_count = text_count;
    l.unit_count = unit_count;
    l.code_bytes = code_bytes;
    l.unit_blocks = (unit_count + kStoreBlockUnits - 1) / kStoreBlockUnits;
    l.units_bytes = (unit_count * code_bytes + 7) / 8 * 8;
    l.bits_at = l.units_at + l.units_bytes;
    l.bits_bytes = l.unit_blocks * kBitBlockBytes;
    l.texts_at = l.bits_at + l.bits_bytes;
    l.texts_bytes = (uint64_t{text_count} + 1) * 8;
    l.headings_at = l.texts_at + l.texts_bytes;
    l.headings_bytes = uint64_t{text_count} * 8;
    l.table_at = l.headings_at + l.headings_bytes;
    l.table_bytes = 4 + BlockTable::kRecordBytes * (2 + 2 * l.unit_blocks) + 8;
    l.file_size = l.table_at + l.table_bytes + kStoreTrailerBytes;
    return l;
  }

  // The checked regions, in the block table's order: texts, headings, the
  // units blocks, the bit blocks (offsets and lengths; hashes apart).
  uint64_t units_block_at(uint64_t b) const { return units_at + b * kStoreBlockUnits * code_bytes; }
  uint64_t units_block_bytes(uint64_t b) const {
    const uint64_t first = b * kStoreBlockUnits;
    const uint64_t n = unit_count - first < kStoreBlockUnits ? unit_count - first : kStoreBlockUnits;
    return n * code_bytes;
  }
  uint64_t bits_block_at(uint64_t b) const { return bits_at + b * kBitBlockBytes; }
  static constexpr size_t kTextsRegion = 0, kHeadingsRegion = 1;
  size_t units_region(uint64_t b) const { return static_cast<size_t>(2 + b); }
  size_t bits_region(uint64_t b) const { return static_cast<size_t>(2 + unit_blocks + b); }
  std::vector<std::pair<uint64_t, uint64_t>> regions() const {
    std::vector<std::pair<uint64_t, uint64_t>> out{{texts_at, texts_bytes}, {headings_at, headings_bytes}};
    for (uint64_t b = 0; b < unit_blocks; ++b) out.emplace_back(units_block_at(b), units_block_bytes(b));
    for (uint64_t b = 0; b < unit_blocks; ++b) out.emplace_back(bits_block_at(b), kBitBlockBytes);
    return out;
  }
};

}  // namespace corvel
