#pragma once
// A posting list: the texts that hold a unit (or a phrase), in ascending text
// id, each with its positions in ascending order.
//
// The list keeps the posting file's own layout in one flat run of u32
// words: text count T, then per text its id, its position count P and P
// positions. A list read from a posting file is those words where they were
// read and checked; a list built by a search is laid out the same way in a
// buffer of its own. (The search itself matches lists by column, see
// posting_columns.h; this is the form its answer is handed out in.)
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace corvel {

class PostingList {
 public:
  struct Entry {
    uint32_t text_id;
    std::span<const uint32_t> positions;
  };

  // Walks a list that has been checked (every list a PostingList holds is).
  class Iterator {
   public:
    Iterator(const uint32_t* words, size_t remaining) : w_(words), left_(remaining) {}
    Entry operator*() const { return {w_[0], {w_ + 2, w_[1]}}; }
    Iterator& operator++() {
      w_ += 2 + static_cast<size_t>(w_[1]);
      --left_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return left_ == o.left_; }

   private:
    const uint32_t* w_;
    size_t left_;
  };

  size_t text_count() const { return texts_; }
  bool empty() const { return texts_ == 0; }
  uint64_t total_positions() const;
  // The list's words in the posting file's layout (empty for an empty list
  // that holds no buffer).
  std::span<const uint32_t> words() const { return {words_, word_count_}; }
  Iterator begin() const { return {words_ ? words_ + 1 : nullptr, texts_}; }
  Iterator end() const { return {nullptr, 0}; }

 private:
  friend class TextIndex;
  friend class PostingListBuilder;
  std::shared_ptr<const void> storage_;  // keeps words_ alive
  const uint32_t* words_ = nullptr;
  size_t word_count_ = 0;
  size_t texts_ = 0;
};

// Builds a list text by text; ids must ascend. The capacity is the number
// of words the finished list may need: 1, plus 2 per text and 1 per position.
class PostingListBuilder {
 public:
  explicit PostingListBuilder(size_t word_capacity);
  // Starts a text whose positions are then written at tail(); a text left
  // with none is dropped by the next begin_text or by finish.
  void begin_text(uint32_t text_id) {
    close_text();
    assert(list_.texts_ == 0 || last_id_ < text_id);
    assert(used_ + 2 <= capacity_);
    open_at_ = used_;
    words_[used_] = text_id;
    used_ += 2;
  }
  // Where the open text's next position goes, and how many were written
  // there (within the capacity).
  uint32_t* tail() { return words_ + used_; }
  void advance(size_t n) { used_ += n; }
  PostingList finish();

 private:
  void close_text() {
    if (open_at_ == 0) return;
    const size_t n = used_ - open_at_ - 2;
    if (n == 0) {
      used_ = open_at_;
    } else {
      assert(used_ <= capacity_);
      words_[open_at_ + 1] = static_cast<uint32_t>(n);
      last_id_ = words_[open_at_];
      ++list_.texts_;
    }
    open_at_ = 0;
  }
  PostingList list_;
  uint32_t* words_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 1;
  size_t open_at_ = 0;  // where the open text's id is; 0 = none open
  uint32_t last_id_ = 0;
};

}  // namespace corvel
