#include "posting_list.h"

#include <cassert>
#include <cstring>

namespace corvel {

uint64_t PostingList::total_positions() const {
  uint64_t n = 0;
  for (uint32_t e : entry_) n += words_[e + 1];
  return n;
}

PostingListBuilder::PostingListBuilder(size_t word_capacity) : capacity_(word_capacity) {
  list_.words_ = std::make_unique_for_overwrite<uint32_t[]>(word_capacity ? word_capacity : 1);
}

void PostingListBuilder::begin_text(uint32_t text_id) {
  close_text();
  assert(list_.entry_.empty() || list_.text_id(list_.entry_.size() - 1) < text_id);
  assert(used_ + 2 <= capacity_);
  list_.entry_.push_back(static_cast<uint32_t>(used_));
  list_.words_[used_] = text_id;
  list_.words_[used_ + 1] = 0;
  used_ += 2;
  open_ = true;
}

void PostingListBuilder::push_position(uint32_t p) {
  assert(open_ && used_ < capacity_);
  list_.words_[used_++] = p;
}

void PostingListBuilder::add(uint32_t text_id, std::span<const uint32_t> positions) {
  if (positions.empty()) return;
  begin_text(text_id);
  assert(used_ + positions.size() <= capacity_);
  std::memcpy(list_.words_.get() + used_, positions.data(), positions.size() * sizeof(uint32_t));
  used_ += positions.size();
  close_text();
}

void PostingListBuilder::close_text() {
  if (!open_) return;
  open_ = false;
  const size_t at = list_.entry_.back();
  const size_t n = used_ - at - 2;
  if (n == 0) {
    list_.entry_.pop_back();
    used_ = at;
  } else {
    list_.words_[at + 1] = static_cast<uint32_t>(n);
  }
}

PostingList PostingListBuilder::finish() {
  close_text();
  return std::move(list_);
}

}  // namespace corvel
