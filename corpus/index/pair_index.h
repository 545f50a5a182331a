#pragma once
// The pair file (.pdx) beside an index: for pairs of units that follow one
// another and whose own lists are long, the positions of the pair's second
// unit wherever the first one stands right before it. A phrase of two
// units or more can then be matched on a few pair lists instead of every
// unit's list. It only speeds up: the word and posting files stay the
// source of truth, and without a pair file (missing, stale, damaged) the
// search reads the units' lists and gives the same answer.
//
// Layout, little-endian:
//   header (112 bytes): "CORVELPX", u32 version (1), u32 block (entries per
//     block, a power of two), u64 pair count N, u64 word file size, u64
//     posting file size, u64 word file hash (word_units_hash), u64 where the
//     entries start, u64 where the lists start, u64 the file's size, u64
//     coded unit count K, u64 where the codes start, u64 where the pair
//     bits start, u64 triple filter blocks F, u64 where the filter starts;
//   block keys: ceil(N / block) x u64, the key of each block's first entry;
//   entries: N x (u32 first unit, u32 second unit, u64 list offset), keys
//     strictly ascending, units named by where their key starts in the word
//     file (in units), offsets ascending, the first where the lists start;
//     each list ends where the next begins, the last at the file's end;
//   codes: K x (u32 unit, u32 code 0 .. K - 1), units strictly ascending,
//     each code once: the units laid out by place when the file was built;
//   pair bits: K x K bits, padded to whole words, bit a * K + b set when
//     the unit coded a stands right before the one coded b anywhere (a pair
//     of coded units whose bit is clear occurs nowhere, with or without a
//     list here);
//   triple filter: F blocks of 64 bytes, a filter of the triples of coded
//     units that stand in a row anywhere (triple_filter_bits): a triple it
//     does not hold occurs nowhere;
//   lists: in the posting file's layout (T, then per text id, P, positions).
// Opening checks the header against the index and the file's own sizes; a
// lookup checks the block it reads; a list is checked as it is read, as a
// posting list is.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corpus/index/posting_file.h"

namespace corvel {

inline constexpr char kPairFileMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'P', 'X'};
inline constexpr uint32_t kPairFileVersion = 1;
inline constexpr uint64_t kPairHeaderBytes = 112;
inline constexpr uint64_t kPairEntryBytes = 16;

// The hash that ties a pair file to its word file: over the word file's
// units (as u16 values, whatever the byte order).
uint64_t word_units_hash(const char16_t* units, size_t count);

inline constexpr uint64_t kTripleBlockBytes = 64;

// The block of a triple of codes in a filter of `blocks` blocks, and its
// four bits in that block (each 0 .. 511).
struct TripleBits {
  uint64_t block;
  uint16_t bits[4];
};
inline TripleBits triple_filter_bits(uint32_t a, uint32_t b, uint32_t c, uint64_t blocks) {
  uint64_t h = (uint64_t{a} << 32 | uint64_t{b} << 16 | c) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  const uint64_t block = static_cast<uint64_t>((static_cast<unsigned __int128>(h >> 32) * blocks) >> 32);
  return {block,
          {static_cast<uint16_t>(h & 511), static_cast<uint16_t>((h >> 9) & 511),
           static_cast<uint16_t>((h >> 18) & 511), static_cast<uint16_t>(((h >> 27) ^ (h >> 45)) & 511)}};
}

inline uint64_t pair_key(uint32_t first_unit_at, uint32_t second_unit_at) {
  return (uint64_t{first_unit_at} << 32) | second_unit_at;
}

class PairIndex {
 public:
  // Where a pair's list lies in the pair file.
  struct List {
    uint64_t offset = 0;
    uint64_t bytes = 0;
  };
  enum class OpenResult { Ok, Missing, Stale, Damaged };

  // Opens the file when it belongs to the index described (sizes and word
  // hash); anything but Ok leaves it closed.
  OpenResult open(const std::string& path, uint64_t word_file_size, uint64_t posting_file_size, uint64_t word_hash);
  void close();
  bool is_open() const { return file_.is_open(); }
  const PostingFile& file() const { return file_; }

  // The list of the pair, none when the pair has none here. A block that
  // does not read as the header promised marks the file damaged (damaged()),
  // and every later lookup gives none.
  std::optional<List> find(uint32_t first_unit_at, uint32_t second_unit_at) const;
  bool damaged() const { return damaged_; }
  // Whether the two units stand side by side anywhere: false when both were
  // laid out by place and never do, none when that is not known here.
  std::optional<bool> pair_occurs(uint32_t first_unit_at, uint32_t second_unit_at) const;
  // Whether the three units may stand in a row: false only when all three
  // were laid out by place and the filter says they never do.
  bool triple_may_occur(uint32_t first_unit_at, uint32_t second_unit_at, uint32_t third_unit_at) const;
  // After a list of the file was found corrupt: the file is not used again.
  void mark_damaged() const { damaged_ = true; }

 private:
  PostingFile file_;
  uint64_t count_ = 0;
  uint32_t block_ = 0;
  uint64_t entries_at_ = 0, lists_at_ = 0;
  std::vector<uint64_t> block_keys_;
  std::vector<std::pair<uint32_t, uint32_t>> codes_;  // (unit, code), by unit
  uint64_t bits_at_ = 0;
  uint64_t filter_blocks_ = 0, filter_at_ = 0;
  std::optional<uint32_t> code_of(uint32_t unit_at) const;
  mutable bool damaged_ = false;
};

}  // namespace corvel
