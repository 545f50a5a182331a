#pragma once
// The pair file (.pdx) beside an index: side data that lets a phrase search
// read only what its answer needs. It holds, for the units with long lists,
// skip data into their posting lists (every k-th entry's text id and where
// it starts), so that a text is found in a list without reading the list;
// and, for pairs of units that follow one another and whose own lists are
// long, the positions of the pair's second unit wherever the first stands
// right before it. It only speeds up: the word and posting files stay the
// truth, and without a pair file (missing, stale, damaged) the search reads
// the units' lists and gives the same answer.
//
// Every byte the reader uses is checked before it is used. The file is
// tied to its index by content (index_fingerprint.h); its header, its
// tables and each block of them carry an XXH3 hash in the file's block
// table (checked_blocks.h), and each pair list carries its own hash in its
// entry. A hash that does not match sets the whole file aside (damaged())
// for as long as it is open; the search then answers from the units' lists.
//
// Layout, little-endian:
//   header (64 bytes): "CORVELPX", u32 version (2), u32 skip step k, u64
//     index fingerprint, u64 file size, u64 where the block table starts,
//     u32 coded unit count K, u32 entries per pair block, u64 pair count N,
//     u64 triple filter blocks F;
//   pair lists: in the posting file's layout (T, then per text id, P,
//     positions), anywhere after the header and before the block table;
//   the regions named by the block table, in its order:
//     0        the header;
//     1        units: U x (u32 unit, u32 text count, u32 skip count S, u32
//              code or kNoCode), units (where their key starts in the word
//              file, in units) strictly ascending; codes 0 .. K - 1 each
//              once: the units laid out by place when the file was built;
//     2        pair block keys: ceil(N / block) x u64, each block's first key;
//     3 ..     the pair entry blocks, `block` entries each (the last fewer):
//              (u32 first unit, u32 second unit, u64 list offset, u32 list
//              words, u32 text count, u64 list hash), keys strictly ascending;
//     then     the pair bits in chunks of kPairChunkBytes: K x K bits padded
//              to whole words, bit a * K + b set when the unit coded a stands
//              right before the one coded b anywhere;
//     then     the triple filter in chunks of kPairChunkBytes: F blocks of 64
//              bytes (triple_filter_bits), a triple it does not hold occurs
//              nowhere;
//     then     one skip table per unit with S > 0, in the units' order: S x
//              (u32 text id, u32 word offset in the unit's posting list) of
//              the list's entries 0, k, 2k, ...;
//   the block table to the file's end.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/index/posting_file.h"

namespace corvel {

inline constexpr char kPairFileMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'P', 'X'};
inline constexpr uint32_t kPairFileVersion = 2;
inline constexpr uint64_t kPairHeaderBytes = 64;
inline constexpr uint64_t kPairEntryBytes = 32;
inline constexpr uint64_t kPairUnitBytes = 16;
inline constexpr uint64_t kPairChunkBytes = 64 * 1024;
inline constexpr uint32_t kNoCode = 0xFFFFFFFF;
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

// A hash of the word file's units (as u16 values, whatever the byte order)
// that names an index's pair file in the cache folder.
uint64_t word_units_hash(const char16_t* units, size_t count);

inline uint64_t pair_key(uint32_t first_unit_at, uint32_t second_unit_at) {
  return (uint64_t{first_unit_at} << 32) | second_unit_at;
}

class PairIndex {
 public:
  // Where a pair's list lies in the pair file, and what it must hash to.
  struct List {
    uint64_t offset = 0;
    uint64_t bytes = 0;
    uint32_t texts = 0;
    uint64_t hash = 0;
  };
  // What the file knows of a unit.
  struct Unit {
    uint32_t texts = 0;
    uint32_t skips = 0;  // entries of its skip table (0: none)
    uint32_t code = kNoCode;
  };
  // One entry of a skip table: the list's entry rank * k starts at word
  // `word` of the list (counting its text count as word 0) with `text_id`.
  struct Skip {
    uint32_t text_id;
    uint32_t word;
  };
  enum class OpenResult { Ok, Missing, Stale, Damaged };

  PairIndex() = default;
  PairIndex(const PairIndex&) = delete;
  PairIndex& operator=(const PairIndex&) = delete;

  // Opens the file when it is sound so far as it is read at open (header,
  // block table, units, block keys) and belongs to the index of that
  // fingerprint; anything but Ok leaves it closed. Stale: another version
  // or another index's file.
  OpenResult open(const std::string& path, uint64_t index_fingerprint);
  void close();
  bool is_open() const { return file_.is_open(); }
  const PostingFile& file() const { return file_; }
  // Maps the file for the planned search (PostingFile::map).
  bool map_file() { return file_.map() != nullptr; }
  uint32_t skip_step() const { return skip_step_; }

  // Every lookup below checks what it reads; one that finds damage marks
  // the file damaged and answers as if the file said nothing (none, or
  // "may occur"). Safe from several threads at once.
  std::optional<Unit> unit(uint32_t unit_at) const;
  // The pair's list; none when the pair has none here.
  std::optional<List> find(uint32_t first_unit_at, uint32_t second_unit_at) const;
  // Whether the two units stand side by side anywhere: false when both are
  // coded and never do, none when that is not known here.
  std::optional<bool> pair_occurs(uint32_t first_unit_at, uint32_t second_unit_at) const;
  // False only when all three are coded and the filter says they never
  // stand in a row.
  bool triple_may_occur(uint32_t first_unit_at, uint32_t second_unit_at, uint32_t third_unit_at) const;
  // The unit's skip table, checked; empty when it has none (or on damage).
  // Kept in memory once read.
  std::shared_ptr<const std::vector<Skip>> skips(uint32_t unit_at) const;
  // Whether a pair list read from the file hashes as its entry says (the
  // bytes as they lie in the file); marks the file damaged when not.
  bool verify_list(const List& list, std::span<const uint8_t> bytes) const;

  bool damaged() const { return damaged_.load(std::memory_order_relaxed); }
  // After something read through the file was found wrong: not used again.
  void mark_damaged() const { damaged_.store(true, std::memory_order_relaxed); }

 private:
  // Region i of the block table, read and checked, kept once read; null on
  // damage.
  std::shared_ptr<const std::vector<uint8_t>> region(size_t i) const;
  bool table_lengths_agree();
  std::optional<size_t> unit_rank(uint32_t unit_at) const;
  bool bit_at(size_t first_chunk_region, uint64_t bit) const;

  PostingFile file_;
  BlockTable table_;
  uint32_t skip_step_ = 0;
  uint32_t coded_ = 0;
  uint32_t block_ = 0;
  uint64_t count_ = 0;
  uint64_t filter_blocks_ = 0;
  std::vector<uint8_t> units_;          // region 1, checked
  std::vector<uint64_t> block_keys_;    // region 2, checked
  std::vector<uint32_t> skip_region_;   // per unit rank: its skip region, 0 for none
  size_t bits_region_ = 0, filter_region_ = 0;
  mutable std::mutex m_;
  mutable std::vector<std::shared_ptr<const std::vector<uint8_t>>> kept_;  // per region
  mutable std::vector<std::shared_ptr<const std::vector<Skip>>> skips_;    // per skip region
  mutable std::atomic<bool> damaged_{false};
};

}  // namespace corvel
