#include "corpus/texts/text_store.h"

namespace corvel {

void TextStore::close() {
  reader_.close();
  std::vector<uint32_t>().swap(offsets_);
  end_ = 0;
}

bool TextStore::open_store(const std::string& path) {
  close();
  if (!reader_.open_binary(path)) return false;
  uint32_t count = 0;
  // The table is the count, one offset per text and the end offset.
  if (!reader_.read_u32(count) || static_cast<uint64_t>(count) * 4 + 4 > reader_.bytes_remaining()) {
    close();
    return false;
  }
  offsets_.resize(count);
  for (uint32_t& offset : offsets_) {
    if (!reader_.read_u32(offset)) {
      close();
      return false;
    }
  }
  if (!reader_.read_u32(end_) || !texts_fill_the_file()) {
    close();
    return false;
  }
  // Texts are read straight from the file from now on.
  reader_.release_window();
  return true;
}

// The texts follow the table one after another and the last one ends the
// file. A store that was cut, padded, had a count or an offset changed, or is
// another file altogether fails this, where reading on would hand out texts
// cut at the wrong places.
bool TextStore::texts_fill_the_file() const {
  uint64_t previous = reader_.position();
  if (!offsets_.empty() && offsets_.front() != previous) return false;
  for (uint32_t offset : offsets_) {
    if (offset < previous || (offset - previous) % 2 != 0) return false;
    previous = offset;
  }
  return end_ >= previous && (end_ - previous) % 2 == 0 && end_ == reader_.file_size();
}

std::optional<std::u16string> TextStore::text(int a) {
  if (a < 0 || a >= text_count()) return std::nullopt;
  uint64_t begin = offsets_[static_cast<size_t>(a)];
  uint64_t end = a + 1 < text_count() ? offsets_[static_cast<size_t>(a) + 1] : end_;
  if (begin > end || end > reader_.file_size()) return std::u16string();
  if (begin == end) return std::u16string();
  return reader_.read_block(begin, end - begin);
}

}  // namespace corvel
