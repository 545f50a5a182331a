#pragma once
// The texts that may still hold a phrase while its units' lists are matched
// one after another, by column: per text its id, where its positions lie
// and how many there are. Each position stands for a phrase end `offset`
// further on (the first list keeps its own positions).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "corpus/index/posting_columns.h"

namespace corvel {

class TaskPool;

// A run of candidates that lie one after another in a set's heads: the
// heads from `at` on are those of the candidates of ranks rank .. rank +
// count - 1. A set built in ranges side by side has one run per range that
// kept anything; one made from a list has one per segment of the list.
struct CandidateRange {
  size_t at = 0;
  size_t rank = 0;
  size_t count = 0;
};

class CandidateSet {
 public:
  CandidateSet() = default;
  // The texts of a checked list, its positions standing for ends `offset`
  // further on. The list must outlive the set.
  static CandidateSet of(const PostingColumns& list, std::shared_ptr<const void> storage, uint32_t offset);

  size_t text_count() const { return texts_; }
  bool empty() const { return texts_ == 0; }
  uint64_t total_positions() const { return positions_; }
  // The set's words (text count, then per text id, count and positions),
  // kept alive by storage(); the ends as stored.
  const uint32_t* words() const { return words_; }
  size_t word_count() const { return word_count_; }
  const std::shared_ptr<const void>& storage() const { return storage_; }
  // Where each text's entry (id, count, ends) starts in words().
  const uint32_t* heads() const { return heads_; }
  // Keeps heads() alive.
  std::shared_ptr<const void> column_storage() const { return columns_; }
  const std::vector<CandidateRange>& ranges() const { return ranges_; }

  // Keeps, of each text, the ends e for which every shift s has a position
  // e - s of the unit in `list` in the same text. The result stores true
  // ends (offset 0). Many candidates are matched in ranges on the pool.
  // `list` is another unit's: a set matched against the list it was made
  // from goes through filter_by_own_repeats.
  CandidateSet filter(const PostingColumns& list, const std::vector<uint32_t>& shifts, TaskPool* pool) const;
  // The same for a set made by of() and matched against its own list (a
  // unit that occurs again in the phrase, at each shift after `offset`):
  // a text is looked up in the list as itself, and needs a place of its
  // own for the end and for each shift.
  CandidateSet filter_by_own_repeats(const std::vector<uint32_t>& shifts, TaskPool* pool) const;

  // Whether words() holds the set in the posting file's layout; a set built
  // in ranges leaves gaps between them, and before them unless the first
  // one is the first of its source.
  bool contiguous() const {
    return gapless_ || ranges_.empty() || (ranges_.size() == 1 && ranges_[0].at == 0);
  }

 private:
  friend class RowMatch;
  // The filters' one body: the list by its words, heads and segments (none
  // when it has no texts, or when it is the set's own).
  CandidateSet match_against(const uint32_t* list_words, const uint32_t* list_heads,
                             const std::vector<PostingColumns::Segment>* list_segments, bool against_itself,
                             const std::vector<uint32_t>& shifts, TaskPool* pool) const;
  std::shared_ptr<const void> storage_;
  const uint32_t* words_ = nullptr;
  size_t word_count_ = 0;
  const uint32_t* heads_ = nullptr;
  std::vector<CandidateRange> ranges_;
  std::shared_ptr<const void> columns_;  // the heads
  size_t texts_ = 0;
  uint64_t positions_ = 0;
  uint32_t offset_ = 0;
  bool gapless_ = false;  // a list's own words, whatever its segments
};

// Whether the shifts (ascending) are offset + 1 .. offset + k: a unit k + 1
// times in a row, its first place at `offset`.
bool shifts_in_a_row(uint32_t offset, std::span<const uint32_t> shifts);

// A phrase that starts (in matching order) with one unit k + 1 times in a
// row: the unit's list matched against itself piece by piece, each piece
// right after it was read and walked, on the thread that did so and while
// its words are still in that thread's cache. Gives what
// CandidateSet::of(list, storage, offset).filter_by_own_repeats({offset + 1
// .. offset + k}) gives.
class RowMatch {
 public:
  // For a list of up to word_count words read in up to max_pieces pieces.
  RowMatch(size_t word_count, size_t max_pieces, uint32_t offset, uint32_t row);
  // After list.run_piece(c), on the same thread.
  void run_piece(const PostingColumns& list, size_t c);
  // Once, after list.finish(): the candidates, when each of its segments
  // is a piece matched here as it stands; none otherwise (the set is then
  // to be filtered by its own repeats as usual).
  std::optional<CandidateSet> result(const PostingColumns& list);

 private:
  struct Piece {
    bool done = false;
    size_t at = 0, count = 0;  // the piece's heads in the list's columns
    size_t kept = 0;           // its texts kept, from `at` on in the heads
    uint64_t positions = 0;
    size_t used = 0;           // where its kept texts end in the words
    // Its last entry when that runs past the piece's own words: matched
    // once every piece has been read.
    bool last_left = false;
  };
  // Matches the entry at h of the list's words w; a text it keeps goes to
  // the piece's end in the words ow, its head to the piece's heads oh.
  void match_entry(const uint32_t* w, size_t h, uint32_t* ow, uint32_t* oh, Piece& p) const;
  uint32_t* out_words(const PostingColumns& list) const;
  uint32_t* out_heads(const PostingColumns& list) const;

  uint32_t offset_, row_;
  size_t words_room_, heads_room_;
  std::shared_ptr<uint32_t[]> words_, heads_;
  std::vector<Piece> pieces_;
};

}  // namespace corvel
