#pragma once
// A posting list: the texts that hold a unit (or a phrase), in ascending text
// id, each with its positions in ascending order.
//
// The list owns one flat buffer laid out as the posting file lays it out
// (per text: id, position count, positions) plus the index of each text's
// entry in it. A list read from a posting file keeps the bytes it was read
// into as that buffer, so reading a list costs one read and one pass that
// finds the entries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace corvel {

class PostingList {
 public:
  size_t text_count() const { return entry_.size(); }
  bool empty() const { return entry_.empty(); }
  uint32_t text_id(size_t k) const { return words_[entry_[k]]; }
  uint32_t position_count(size_t k) const { return words_[entry_[k] + 1]; }
  std::span<const uint32_t> positions(size_t k) const { return {words_.get() + entry_[k] + 2, position_count(k)}; }
  uint64_t total_positions() const;

 private:
  friend class TextIndex;
  friend class PostingListBuilder;
  std::unique_ptr<uint32_t[]> words_;
  std::vector<uint32_t> entry_;  // index of each text's id in words_
};

// Builds a list text by text; ids must ascend. The capacity is the number
// of words the finished list may need: 2 per text plus 1 per position.
class PostingListBuilder {
 public:
  explicit PostingListBuilder(size_t word_capacity);
  // Starts a text whose positions are then pushed one by one; a text left
  // with none is dropped by the next begin_text or by finish.
  void begin_text(uint32_t text_id);
  void push_position(uint32_t p);
  void add(uint32_t text_id, std::span<const uint32_t> positions);
  PostingList finish();

 private:
  void close_text();
  PostingList list_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool open_ = false;
};

}  // namespace corvel
