#pragma once
// The index file of unihan.h, shared by its writer and its reader. All
// numbers little-endian:
//
//   "CVUH" | u32 format version | u32 source count |
//   source count x (u64 size, i64 modification time in ns) |
//   block table (checked_blocks.h) with one region: the payload |
//   payload:
//     u32 entries | entries x (u32 code point, u32 record offset), ascending |
//     u32 namings | namings x (u32 named, u32 naming, u32 kind), ascending |
//     u32 blocks  | blocks x (u32 first, u32 last, u32 name offset), ascending |
//     u32 record bytes | the records and the block names
//
// A record: 8 strings (u16 byte count, UTF-8 bytes) — kRSUnicode,
// kMandarin, kCantonese, kTang, kJapaneseOn, kKorean, kDefinition, the
// components — then u16 total strokes, then per variant kind a u8 count and
// that many u32 code points. A block name is one such string.
#include <cstdint>
#include <string>
#include <vector>

#include "chars/unihan.h"

namespace corvel::unihan_format {

inline constexpr char kMagic[4] = {'C', 'V', 'U', 'H'};
inline constexpr uint32_t kVersion = 1;
inline constexpr int kStringFields = 8;

// The files an index is built from, in the order their stamps are stored.
std::vector<std::string> source_paths(const UnihanSources& sources);

struct SourceStamp {
  uint64_t size = 0;
  int64_t modified_ns = 0;  // 0 and 0: the file is not there
  bool operator==(const SourceStamp&) const = default;
};
SourceStamp stamp_of(const std::string& path);

struct UnicodeBlock {
  char32_t first, last;
  std::string name;
};

// Everything an index holds, before it is laid out.
struct Contents {
  std::vector<UnihanEntry> entries;  // ascending code point
  std::vector<UnicodeBlock> blocks;  // ascending
};

// Reads the sources (Unihan's bz2 files with libbz2, Blocks.txt, CHISE).
// False, with a message, when a Unihan file cannot be read.
bool read_sources(const UnihanSources& sources, Contents& out, std::string& error);

// The whole file for these contents and stamps.
std::vector<uint8_t> lay_out(const Contents& contents, const std::vector<SourceStamp>& stamps);

}  // namespace corvel::unihan_format
