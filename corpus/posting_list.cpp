#include "posting_list.h"

#include <cassert>

namespace corvel {

uint64_t PostingList::total_positions() const {
  uint64_t n = 0;
  for (Entry e : *this) n += e.positions.size();
  return n;
}

PostingListBuilder::PostingListBuilder(size_t word_capacity) : capacity_(word_capacity < 1 ? 1 : word_capacity) {
  list_.words_ = std::make_unique_for_overwrite<uint32_t[]>(capacity_);
}

void PostingListBuilder::begin_text(uint32_t text_id) {
  close_text();
  assert(list_.texts_ == 0 || last_id_ < text_id);
  assert(used_ + 2 <= capacity_);
  open_at_ = used_;
  list_.words_[used_] = text_id;
  used_ += 2;
}

void PostingListBuilder::close_text() {
  if (open_at_ == 0) return;
  const size_t n = used_ - open_at_ - 2;
  if (n == 0) {
    used_ = open_at_;
  } else {
    assert(used_ <= capacity_);
    list_.words_[open_at_ + 1] = static_cast<uint32_t>(n);
    last_id_ = list_.words_[open_at_];
    ++list_.texts_;
  }
  open_at_ = 0;
}

PostingList PostingListBuilder::finish() {
  close_text();
  list_.words_[0] = static_cast<uint32_t>(list_.texts_);
  list_.word_count_ = used_;
  return std::move(list_);
}

}  // namespace corvel
