/*
 * Sums a list's positions by walking its entries, and hands a builder's buffer over as a finished
 * list.
 */
#include "corpus/index/posting_list.h"

#include <cassert>

namespace corvel {

uint64_t PostingList::total_positions() const {
  uint64_t n = 0;
  for (Entry e : *this) n += e.positions.size();
  return n;
}

PostingListBuilder::PostingListBuilder(size_t word_capacity) : capacity_(word_capacity < 1 ? 1 : word_capacity) {
  std::shared_ptr<uint32_t[]> buffer(std::make_unique_for_overwrite<uint32_t[]>(capacity_));
  words_ = buffer.get();
  list_.words_ = words_;
  list_.storage_ = std::move(buffer);
}

PostingList PostingListBuilder::finish() {
  // The last text is still open; closing it first settles the count and length stored below.
  close_text();
  words_[0] = static_cast<uint32_t>(list_.texts_);
  list_.word_count_ = used_;
  return std::move(list_);
}

}  // namespace corvel
