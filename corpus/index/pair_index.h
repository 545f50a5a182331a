#pragma once
// The pair file (.pdx) beside an index: side data that lets a phrase search
// read only what its answer needs. It holds a list (gram_list.h) for every
// pair of units that stands side by side anywhere, and for every triple
// whose two pairs are both common (each in at least L texts): the texts
// where it stands and the positions of its last unit. A phrase is then
// matched on the lists of its pairs and triples, driven by the rarest,
// instead of on its units' long lists. It only speeds up: the word and
// posting files stay the truth, and without a pair file (missing, stale,
// damaged) the search reads the units' lists and gives the same answer.
//
// Because every pair that occurs has a list, a pair the file does not
// hold never occurs; the same holds for a triple whose two pairs both hold
// at least L texts, when the file keeps the triples of its first pair (the
// frequent pairs table; a builder short of room keeps fewer).
//
// Every byte the reader uses is checked before it is used. The file is
// tied to its index by content (index_fingerprint.h); its header carries
// its own hash, and everything after it, up to the block table, is cut
// into chunks of C bytes whose hashes the block table holds
// (checked_blocks.h); a chunk is checked the first time a search reads in
// it. A hash that does not match sets the whole file aside (damaged()) for
// as long as it is open; the search then answers from the units' lists.
// The file is read where it is mapped (mapped_file.h): a file cut short in
// place reads as zeros, which the search that saw it drops.
//
// Layout, little-endian. Units are coded by their entry's rank in the word
// file's key order (0 .. U - 1).
//   header (128 bytes): "CORVELPX", u32 version (3), u32 skip step k, u64
//     index fingerprint, u64 file size, u64 where the block table starts,
//     u32 unit count U, u32 L (0: no triples), u64 pair count N2, u64
//     triple count N3, u32 frequent pair count F, u32 entries per block B,
//     u32 chunk bytes C, u32 skip from (lists of at least that many texts
//     carry skip records), u64 where the lists end; zeros; at byte 120 the
//     XXH3 of bytes 0 .. 119;
//   lists: the pairs' lists in pair order, then the triples' in triple
//     order, one after another from byte 128;
//   tables, each from a multiple of 8 bytes, in this order:
//     pair starts      (U + 1) x u32: the pairs whose first unit is coded a
//                      are numbers s[a] .. s[a + 1] - 1;
//     frequent pairs   (F + 1) x (u32 pair number, u32 first triple): the
//                      pairs whose triples are kept, by number, each with
//                      the number of its first triple; the last (N2, N3);
//     pair bases       (ceil(N2 / B) + 1) x u64: where the lists of each
//                      block of B pairs start; the last, where they end;
//     pair entries     N2 x (u32 second unit, u32 texts, u32 where its list
//                      starts, from its block's base), by (first unit,
//                      second unit);
//     triple bases, triple entries: the same for the triples (u32 third
//                      unit, ...), by (pair number, third unit);
//   the block table to the file's end.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "corpus/base/checked_blocks.h"
#include "corpus/base/mapped_file.h"
#include "corpus/index/gram_list.h"

namespace corvel {

inline constexpr char kPairFileMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'P', 'X'};
inline constexpr uint32_t kPairFileVersion = 3;
inline constexpr uint64_t kPairHeaderBytes = 128;
inline constexpr uint64_t kPairEntryBytes = 12;
inline constexpr uint64_t kFrequentPairBytes = 8;

// Where each table of a pair file starts, from its header's counts.
struct PairFileTables {
  uint64_t starts = 0, frequent = 0, pair_bases = 0, pair_entries = 0, triple_bases = 0, triple_entries = 0;
  uint64_t end = 0;  // where the block table starts
  static PairFileTables after(uint64_t lists_end, uint64_t units, uint64_t frequent_pairs, uint64_t pairs,
                              uint64_t triples, uint64_t block);
};

// A hash of the word file's units (as u16 values, whatever the byte order)
// that names an index's pair file in the cache folder.
uint64_t word_units_hash(const char16_t* units, size_t count);

class PairIndex {
 public:
  // A pair's or a triple's list: its number among the pairs or the
  // triples, its texts, and where it lies in the file.
  struct Gram {
    uint64_t number = 0;
    uint32_t texts = 0;
    uint64_t offset = 0, bytes = 0;
  };
  // What a lookup found: the list, that the gram never occurs, or that
  // this file cannot tell (not kept here, or damage: damaged() then says).
  enum class Find { Found, Absent, Unknown };
  enum class OpenResult { Ok, Missing, Stale, Damaged };

  PairIndex() = default;
  PairIndex(const PairIndex&) = delete;
  PairIndex& operator=(const PairIndex&) = delete;

  // Opens and maps the file when its header and block table are sound and
  // it belongs to the index of that fingerprint and unit count; anything
  // but Ok leaves it closed. Stale: another version or another index's
  // file; Missing: no file, or one that cannot be mapped.
  OpenResult open(const std::string& path, uint64_t index_fingerprint, uint32_t unit_count);
  void close();
  bool is_open() const { return map_ != nullptr; }
  // The file was cut short under the mapping (what was read since may be
  // zeros: a search that sees this drops what it read), or it is another
  // file or was written since it was opened.
  bool changed_underneath() const { return file_.changed_underneath(); }
  bool changed_since_open() const { return file_.changed_since_open(); }

  uint32_t skip_step() const { return skip_step_; }
  uint32_t skip_from() const { return skip_from_; }
  // Triples are kept for pairs of at least this many texts (0: none).
  uint32_t triple_from() const { return triple_from_; }

  // Every lookup below checks what it reads; one that finds damage marks
  // the file damaged and answers Unknown. Safe from several threads.
  // The list of the units coded `first` and `second`, in that order.
  Find pair(uint32_t first, uint32_t second, Gram& out) const;
  // The list of the triple made of a pair and the unit coded `third`
  // after it, given the texts of the pair of its last two units: Found or
  // Absent when the file keeps the first pair's triples and that second
  // pair holds at least triple_from() texts; Unknown otherwise.
  Find triple(const Gram& first_pair, uint32_t second_pair_texts, uint32_t third, Gram& out) const;
  // The gram's list where the file is mapped, checked; false on damage.
  bool list(const Gram& gram, GramList& out) const;

  bool damaged() const { return damaged_.load(std::memory_order_relaxed); }
  // After something read through the file was found wrong: not used again.
  void mark_damaged() const { damaged_.store(true, std::memory_order_relaxed); }

 private:
  // The file's bytes [offset, offset + bytes), every chunk they touch
  // checked (once); null on damage or bytes outside the chunks.
  const uint8_t* checked(uint64_t offset, uint64_t bytes) const;
  // Entry `number` of a directory (pairs or triples) and where its list
  // lies; false on damage.
  struct Directory {
    uint64_t count = 0, bases = 0, entries = 0;
    uint64_t lists_begin = 0, lists_end = 0;
  };
  bool gram_at(const Directory& d, uint64_t number, const uint8_t* entry, Gram& out) const;
  // Binary search of `code` among entries [first, last) of a directory.
  Find search(const Directory& d, uint64_t first, uint64_t last, uint32_t code, Gram& out) const;

  MappedFile file_;
  const uint8_t* map_ = nullptr;
  BlockTable table_;
  std::unique_ptr<std::atomic<uint8_t>[]> chunk_checked_;
  uint32_t skip_step_ = 0, skip_from_ = 0, triple_from_ = 0, units_ = 0, frequent_ = 0, block_ = 0;
  uint64_t chunk_bytes_ = 0, chunks_end_ = 0;
  PairFileTables tables_;
  Directory pairs_, triples_;
  mutable std::atomic<bool> damaged_{false};
};

}  // namespace corvel
