/*
 * Stores one u32 per text in a checked binary file and reads it back only if every part agrees.
 * The writer lays down lead, sizes, block table and trailer in that order, since the table hashes
 * the sizes and the trailer records where the table starts. The reader begins with the two ends,
 * then takes the table and the blocks, and decodes the sizes last. The layout constants serve both
 * sides, so a change to the layout must be made in both and needs a new kSizeCacheVersion.
 */
#include "corpus/facets/text_size_cache.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "corpus/base/byte_cursor.h"
#include "corpus/base/byte_writer.h"
#include "corpus/base/checked_blocks.h"
#include "corpus/index/pair_file_paths.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'S', 'Z'};
constexpr uint64_t kLeadBytes = 16;
constexpr uint64_t kTrailerBytes = 40;

}  // namespace

std::string text_size_cache_path(const std::string& posting_file, uint64_t fingerprint) {
  std::string path = pair_file_in_cache(posting_file, fingerprint);
  // Swaps the last four characters for the new extension. An empty path stays empty, which the
  // reader and the writer both refuse.
  if (path.size() > 4) path.replace(path.size() - 4, 4, ".tsz");
  return path;
}

std::optional<std::vector<uint32_t>> read_text_size_cache(const std::string& path, uint64_t fingerprint,
                                                          uint32_t text_count) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !read_file_bytes(path, bytes)) return std::nullopt;
  const uint64_t size = bytes.size();
  const uint64_t sizes_bytes = uint64_t{text_count} * 4;
  // Must come before the trailer's address is worked out: with fewer than 56 bytes, lead and
  // trailer would overlap or the subtraction run out of the buffer.
  if (size < kLeadBytes + kTrailerBytes || std::memcmp(bytes.data(), kMagic, 8) != 0) return std::nullopt;
  ByteCursor lead(bytes.data() + 8, 8);
  uint32_t version = 0, zero = 1;
  if (!lead.read_u32(version) || !lead.read_u32(zero) || version != kSizeCacheVersion || zero != 0)
    return std::nullopt;
  const uint8_t* trailer_at = bytes.data() + size - kTrailerBytes;
  ByteCursor trailer(trailer_at, kTrailerBytes);
  uint64_t stored_fingerprint = 0, table_at = 0, stored_size = 0, trailer_hash = 0;
  uint32_t count = 0, pad = 1;
  if (!trailer.read_u64(stored_fingerprint) || !trailer.read_u32(count) || !trailer.read_u32(pad) ||
      !trailer.read_u64(table_at) || !trailer.read_u64(stored_size) || !trailer.read_u64(trailer_hash))
    return std::nullopt;
  // The table must start right after the sizes: for 3 texts at 16 + 12 = 28.
  if (hash_bytes(trailer_at, kTrailerBytes - 8) != trailer_hash || stored_size != size || pad != 0 ||
      stored_fingerprint != fingerprint || count != text_count || table_at != kLeadBytes + sizes_bytes ||
      table_at > size - kTrailerBytes)
    return std::nullopt;
  BlockTable table;
  // Ends before the trailer, so at_end holds only if the table fills the whole gap.
  ByteCursor at_table(bytes.data(), size - kTrailerBytes);
  if (!at_table.seek(table_at) || !table.read(at_table, size) || !at_table.at_end()) return std::nullopt;
  // The blocks must cover the sizes exactly, in order, each verified.
  const uint64_t blocks = (uint64_t{text_count} + kSizeCacheBlockTexts - 1) / kSizeCacheBlockTexts;
  if (table.size() != blocks) return std::nullopt;
  const std::span<const uint8_t> file(bytes.data(), bytes.size());
  for (size_t b = 0; b < table.size(); ++b) {
    const uint64_t first = kLeadBytes + uint64_t{b} * kSizeCacheBlockTexts * 4;
    // The last block may be short. With 65537 texts block 1 starts at 262160 and is 4 bytes long.
    const uint64_t length = std::min<uint64_t>(uint64_t{kSizeCacheBlockTexts} * 4, kLeadBytes + sizes_bytes - first);
    if (table[b].offset != first || table[b].length != length || !table.verify_in(b, file)) return std::nullopt;
  }
  std::vector<uint32_t> sizes(text_count);
  ByteCursor values(bytes.data() + kLeadBytes, sizes_bytes);
  // The checks above place all the sizes inside the buffer, so the result of each read is not
  // tested.
  for (uint32_t& s : sizes) values.read_u32(s);
  return sizes;
}

bool write_text_size_cache(const std::string& path, uint64_t fingerprint, const std::vector<uint32_t>& sizes) {
  if (path.empty() || sizes.size() > UINT32_MAX) return false;
  writers::ByteWriter w;
  for (char c : kMagic) w.bytes().push_back(static_cast<uint8_t>(c));
  w.u32(kSizeCacheVersion);
  w.u32(0);
  for (uint32_t s : sizes) w.u32(s);
  BlockTable table;
  for (size_t first = 0; first < sizes.size(); first += kSizeCacheBlockTexts) {
    const size_t count = std::min<size_t>(kSizeCacheBlockTexts, sizes.size() - first);
    const uint64_t offset = kLeadBytes + uint64_t{first} * 4;
    // The span points into the writer's buffer, which an append could move, so nothing is written
    // during this loop.
    table.add(offset, std::span<const uint8_t>(w.bytes().data() + offset, count * 4));
  }
  const uint64_t table_at = w.size();
  table.append_to(w.bytes());
  const size_t trailer_at = w.size();
  w.u64(fingerprint);
  w.u32(static_cast<uint32_t>(sizes.size()));
  w.u32(0);
  w.u64(table_at);
  w.u64(w.size() + 16);  // the file's size, once the size and the hash follow
  // The hash covers the 32 trailer bytes before it: 8 + 4 + 4 + 8 + 8.
  w.u64(hash_bytes(w.bytes().data() + trailer_at, 32));
  std::error_code ec;
  // An error here is not tested; the result returned is that of the write below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return write_file_atomically(path, std::span<const uint8_t>(w.bytes()));
}

}  // namespace corvel
