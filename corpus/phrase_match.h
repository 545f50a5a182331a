#pragma once
// The texts that may still hold a phrase while its units' lists are matched
// one after another, by column: per text its id, where its positions lie
// and how many there are. Each position stands for a phrase end `offset`
// further on (the first list keeps its own positions).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "posting_columns.h"

namespace corvel {

class TaskPool;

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
  const std::vector<PostingColumns::Segment>& segments() const { return segments_; }

  // Keeps, of each text, the ends e for which every shift s has a position
  // e - s of the unit in `list` in the same text. The result stores true
  // ends (offset 0). Many candidates are matched in ranges on the pool.
  CandidateSet filter(const PostingColumns& list, const std::vector<uint32_t>& shifts, TaskPool* pool) const;

  // Whether words() holds the set in the posting file's layout; a set built
  // in ranges leaves gaps between them, and before them unless the first
  // one is the first of its source.
  bool contiguous() const {
    return gapless_ || segments_.empty() || (segments_.size() == 1 && segments_[0].at == 0);
  }

 private:
  std::shared_ptr<const void> storage_;
  const uint32_t* words_ = nullptr;
  size_t word_count_ = 0;
  const uint32_t* heads_ = nullptr;
  std::vector<PostingColumns::Segment> segments_;
  std::shared_ptr<const void> columns_;  // the heads
  size_t texts_ = 0;
  uint64_t positions_ = 0;
  uint32_t offset_ = 0;
  bool gapless_ = false;  // a list's own words, whatever its segments
};

}  // namespace corvel
