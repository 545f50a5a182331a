/*
 * Builds a posting list in one flat word buffer, either freshly allocated or taken over from
 * another list. Each text reserves its two header words first; its position count is filled in
 * once the next text or finish closes it.
 */
#include "posting_list.h"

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
  list_.own_ = words_;
}

// The new list may take no more words than the reused one held.
PostingListBuilder::PostingListBuilder(PostingList&& reuse) {
  if (!reuse.own_ || reuse.word_count_ == 0) return;
  words_ = reuse.own_;
  capacity_ = reuse.word_count_;
  list_.storage_ = std::move(reuse.storage_);
  list_.words_ = words_;
  list_.own_ = words_;
  reuse = PostingList();
}

void PostingListBuilder::begin_text(uint32_t text_id) {
  close_text();
  assert(list_.texts_ == 0 || last_id_ < text_id);
  assert(used_ + 2 <= capacity_);
  open_at_ = used_;
  words_[used_] = text_id;
  used_ += 2;
}

void PostingListBuilder::close_text() {
  if (open_at_ == 0) return;
  // The id and count words are not positions: a text opened at 1 with used_ at 5 has 5 - 1 - 2 =
  // 2.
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

PostingList PostingListBuilder::finish() {
  close_text();
  words_[0] = static_cast<uint32_t>(list_.texts_);
  list_.word_count_ = used_;
  return std::move(list_);
}

}  // namespace corvel
