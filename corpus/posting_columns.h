#pragma once
// A posting list (the posting file's words: text count T, then per text its
// id, its position count P and P positions) checked once and laid out by
// column: per text its id, its position count and where its entry starts in
// the words. The phrase match then finds a text's entry by its rank instead
// of walking the list again.
//
// Long lists are walked in ranges side by side. An entry's length depends on
// the one before it, so each range but the first starts at the first place
// that reads as a run of well-formed entries, and the ranges are accepted
// only when each one's walk ends exactly where the next began; otherwise the
// list is walked again from the first range that does not fit. The columns
// then come in segments, one per range, in ascending rank.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvel {

class TaskPool;

class PostingColumns {
 public:
  struct Segment {
    size_t at = 0;     // index into the columns of its first text
    size_t rank = 0;   // rank of its first text in the list
    size_t count = 0;  // texts
  };

  // Checks the list in words[0, word_count) and fills the columns. The list
  // must have T well-formed entries with ascending ids within the words.
  // Ranges of at least `range_words` words run on the pool when one is
  // given; they are used only for a list that ends exactly at word_count (as
  // every list of a valid posting file ends where the next begins), and any
  // other list is walked in one piece. False when the list is corrupt; the
  // columns are then empty.
  bool decode(const uint32_t* words, size_t word_count, TaskPool* pool, size_t range_words);

  const uint32_t* words() const { return words_; }
  size_t text_count() const { return texts_; }
  // Words the list takes (its entries end there).
  size_t used_words() const { return used_; }
  uint64_t total_positions() const { return positions_; }
  const std::vector<Segment>& segments() const { return segments_; }
  const uint32_t* ids() const { return ids_; }
  const uint32_t* hits() const { return hits_; }
  const uint32_t* heads() const { return heads_; }

 private:
  void clear();
  bool walk_whole();
  bool reserve(size_t texts);

  const uint32_t* words_ = nullptr;
  size_t word_count_ = 0;
  size_t texts_ = 0;
  size_t used_ = 0;
  uint64_t positions_ = 0;
  std::shared_ptr<uint32_t[]> columns_;  // ids, then hits, then heads
  uint32_t* ids_ = nullptr;
  uint32_t* hits_ = nullptr;
  uint32_t* heads_ = nullptr;
  size_t capacity_ = 0;
  std::vector<Segment> segments_;
};

// Finds the column index of a rank, for ranks asked in ascending order.
class RankCursor {
 public:
  explicit RankCursor(const std::vector<PostingColumns::Segment>& s) : segs_(s) {}
  size_t at(size_t rank) {
    while (rank >= segs_[k_].rank + segs_[k_].count) ++k_;
    return segs_[k_].at + (rank - segs_[k_].rank);
  }

 private:
  const std::vector<PostingColumns::Segment>& segs_;
  size_t k_ = 0;
};

}  // namespace corvel
