#pragma once
// The searchable-text store (.stx) beside a full-text index: every text's
// searchable text (text/searchable_text.h) exactly as the posting file
// positions it, unit p of text t being the unit the posting file records at
// (t, p), as compact codes, with the text's structure: where each verse line
// and each paragraph (stanza) starts and where the body starts after the
// heading. Work that must look at the text around a position (verifying a
// candidate window, checking that two units stand in one verse line,
// counting a text's characters, leaving out the heading's hits) reads it
// here instead of reading and transforming the stored texts.
//
// It only speeds an answer up or makes one affordable: the index and the
// texts stay the source of truth. A store that is missing, stale (built for
// another index) or damaged is set aside for the run and its callers answer
// from the texts instead (each caller says how), with the same result.
//
// Contract for the units:
//  - Text ids are catalogue line indices, 0 .. text_count() - 1, as in the
//    index; a line without a text of its own has length 0.
//  - length(t) is the text's number of units: its size in characters (a
//    composition group and a surrogate pair count one each; markup,
//    punctuation and line identifiers none).
//  - A code stands for the unit of the word file's entry with that number
//    (entries counted from 0 in the word file's key order), so codes run
//    0 .. code_count() - 1 and code_of / unit_of translate; the units
//    compare folded, as the index holds them.
//  - Boundaries, as unit positions in the text (searchable_text.h defines
//    them): a verse line (同一句) runs between two clause marks (，。？！；：
//    or a paragraph's end; 、, quotation marks, brackets and printed-line
//    markers are not clause marks); a paragraph is a stanza of a poem or a
//    paragraph of prose; the heading is the title, then the byline (the
//    author line), then the body begins. A whole text is the poem.
//
// Layout, little-endian:
//   lead (16 bytes): "CORVELST", u32 version (1), u32 0;
//   units: U codes of code_bytes (2 when code_count <= 65536, else 4), the
//     texts' units one text after another, then zeros to a multiple of 8;
//   boundary bits: per block of kStoreBlockUnits units, the block's
//     verse-line start bits then its paragraph start bits, each
//     kStoreBlockUnits / 64 u64 words (bit p % 64 of word p / 64 for the
//     block's unit p; the last block padded with zero bits);
//   texts: (N + 1) x u64, where each text's units begin among the U, the
//     last entry U;
//   headings: N x (u32 title end, u32 body start), unit positions in the
//     text, title end <= body start <= length;
//   block table (corpus/base/checked_blocks.h), listing in this order the
//     texts, the headings, each units block, each bit block: their places
//     and XXH3 hashes;
//   trailer (64 bytes): u64 index fingerprint (index_fingerprint.h), u32 N,
//     u32 code_count, u64 U, u32 code_bytes, u32 kStoreBlockUnits, u64 where
//     the block table starts, u64 the file's size, u64 0, u64 XXH3 of the
//     trailer's first 56 bytes.
// Opening checks the lead, the trailer, the block table and the layout they
// describe against the file's size, the fingerprint and code count against
// the index, and verifies the texts and headings; a units or bit block is
// verified the first time it is read. Any failure after opening marks the
// store damaged: every later call answers none (damaged() then says so).
//
// Thread-safe once opened: any number of threads may read at once.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/base/mapped_file.h"

namespace corvel {

class TextIndex;

static_assert(std::endian::native == std::endian::little, "the store's codes are read in place");

inline constexpr char kStoreMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'S', 'T'};
inline constexpr uint32_t kStoreVersion = 1;
inline constexpr uint64_t kStoreLeadBytes = 16;
inline constexpr uint64_t kStoreTrailerBytes = 64;
inline constexpr uint32_t kStoreBlockUnits = 65536;

// DIR/NAME.ndx -> DIR/NAME.stx.
std::string searchable_text_store_beside(const std::string& posting_file);
// $XDG_CACHE_HOME/corvel/NAME-FINGERPRINT.stx (~/.cache when XDG_CACHE_HOME
// is unset or not absolute); empty when neither is known.
std::string searchable_text_store_in_cache(const std::string& posting_file, uint64_t fingerprint);

// One text's units as codes, read in place.
class UnitCodes {
 public:
  UnitCodes() = default;
  UnitCodes(const uint8_t* at, size_t count, uint32_t code_bytes) : at_(at), count_(count), wide_(code_bytes == 4) {}
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  uint32_t operator[](size_t p) const {
    return wide_ ? reinterpret_cast<const uint32_t*>(at_)[p] : reinterpret_cast<const uint16_t*>(at_)[p];
  }
  // The codes as they lie: one of the two spans is empty.
  std::span<const uint16_t> narrow() const {
    return wide_ ? std::span<const uint16_t>() : std::span<const uint16_t>(reinterpret_cast<const uint16_t*>(at_), count_);
  }
  std::span<const uint32_t> wide() const {
    return wide_ ? std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(at_), count_) : std::span<const uint32_t>();
  }

 private:
  const uint8_t* at_ = nullptr;
  size_t count_ = 0;
  bool wide_ = false;
};

// One text's structure, as unit positions in ascending order.
struct TextBoundaries {
  uint32_t title_end = 0;   // units [0, title_end) are the title
  uint32_t body_start = 0;  // units [title_end, body_start) the byline; the body from here
  std::vector<uint32_t> line_starts;       // every verse line's first unit (0 first, when there are units)
  std::vector<uint32_t> paragraph_starts;  // every paragraph's first unit (0 first, when there are units)
};

class SearchableTextStore {
 public:
  enum class OpenResult { kOk, kMissing, kStale, kDamaged };

  SearchableTextStore();
  ~SearchableTextStore();
  SearchableTextStore(const SearchableTextStore&) = delete;
  SearchableTextStore& operator=(const SearchableTextStore&) = delete;

  // Opens the store when it was built for this open index (its fingerprint
  // and word file); takes the units of the codes from the index's word
  // file. Anything but kOk leaves it closed.
  OpenResult open(const std::string& path, const TextIndex& index);
  // The same checks against a fingerprint and a code count given here;
  // unit_of and code_of then know no units. (The fuzz target's way in.)
  OpenResult open(const std::string& path, uint64_t fingerprint, uint32_t code_count);
  void close();
  bool is_open() const { return open_; }
  // A block read after opening did not match its hash: the store answers
  // nothing more until it is opened again.
  bool damaged() const;

  uint32_t text_count() const { return text_count_; }
  uint64_t unit_count() const { return unit_count_; }
  uint32_t code_count() const { return code_count_; }
  uint32_t code_bytes() const { return code_bytes_; }
  // The text's number of units; 0 for a text out of range or a closed store.
  uint32_t length(uint32_t text) const;
  // The text's units; none when the store is closed or damaged or the text
  // is out of range.
  std::optional<UnitCodes> units(uint32_t text) const;
  // The text's structure; none as for units().
  std::optional<TextBoundaries> boundaries(uint32_t text) const;

  // Code <-> unit, through the word file the store was opened with: "" and
  // none for what it does not hold.
  std::u16string_view unit_of(uint32_t code) const;
  std::optional<uint32_t> code_of(std::u16string_view unit) const;

 private:
  OpenResult open_mapped(uint64_t fingerprint, uint32_t code_count);
  bool read_tables();
  void take_units_from(const TextIndex& index);
  // Verifies (once) the units and bit blocks that hold units [first, end).
  bool verify_units(uint64_t first, uint64_t end) const;
  bool verify_block(size_t block) const;
  void set_damaged() const;

  MappedFile file_;
  bool open_ = false;
  BlockTable table_;
  uint32_t text_count_ = 0, code_count_ = 0, code_bytes_ = 0;
  uint64_t unit_count_ = 0, units_at_ = 0, bits_at_ = 0, unit_blocks_ = 0;
  const uint64_t* starts_ = nullptr;  // texts table, in the mapping
  const uint32_t* headings_ = nullptr;
  // Per block of the table: 0 not yet verified, 1 good, 2 damaged.
  std::unique_ptr<std::atomic<uint8_t>[]> verified_;
  mutable std::atomic<bool> damaged_{false};
  // The word file's units by code, and the codes by unit for code_of.
  std::vector<std::u16string> units_;
  std::vector<uint32_t> codes_by_unit_;
};

// Finds and opens the store of an open full-text index: beside its posting
// file, else in the cache folder. kMissing when neither exists.
SearchableTextStore::OpenResult open_searchable_text_store(SearchableTextStore& store, const TextIndex& index,
                                                           const std::string& posting_file);

}  // namespace corvel
