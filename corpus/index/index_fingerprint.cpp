#include "corpus/index/index_fingerprint.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/base/task_pool.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

// The longest range of the posting file read in one go for the heads in
// it: reading a little more costs less than another read.
constexpr uint64_t kRangeBytes = 16 * 1024;

void add_word_file(ByteHasher& hasher, std::span<const char16_t> units) {
  if constexpr (std::endian::native == std::endian::little) {
    hasher.add(units.data(), units.size_bytes());
  } else {
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size_bytes());
    for (char16_t u : units) {
      bytes.push_back(static_cast<uint8_t>(u));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    hasher.add(bytes);
  }
}

}  // namespace

std::optional<uint64_t> index_fingerprint(const TextIndex& index) {
  if (!index.is_open()) return std::nullopt;
  const PostingFile& postings = index.postings();
  const uint64_t size = postings.file_size();
  const std::vector<TextIndex::ListExtent> lists = index.list_extents();
  // The heads in file order, cut into ranges read whole: most lists are
  // short, so one read brings in the heads of many.
  std::vector<uint32_t> by_offset(lists.size());
  for (uint32_t k = 0; k < by_offset.size(); ++k) by_offset[k] = k;
  std::sort(by_offset.begin(), by_offset.end(),
            [&](uint32_t a, uint32_t b) { return lists[a].offset < lists[b].offset; });
  struct Range {
    size_t first, last;  // in by_offset, last not included
  };
  std::vector<Range> ranges;
  for (size_t i = 0; i < by_offset.size();) {
    const uint64_t start = lists[by_offset[i]].offset;
    size_t j = i + 1;
    while (j < by_offset.size() && lists[by_offset[j]].offset + kFingerprintHeadBytes - start <= kRangeBytes) ++j;
    ranges.push_back({i, j});
    i = j;
  }
  std::vector<uint8_t> heads(lists.size() * kFingerprintHeadBytes, 0);
  std::atomic<bool> failed{false};
  TaskPool::shared().run(ranges.size(), [&](size_t r) {
    const uint64_t start = lists[by_offset[ranges[r].first]].offset;
    if (start >= size) return;  // heads past the end stay zeros: the file holds nothing there
    const uint64_t end = std::min(size, lists[by_offset[ranges[r].last - 1]].offset + kFingerprintHeadBytes);
    std::vector<uint8_t> bytes(static_cast<size_t>(end - start));
    if (!postings.read_bytes(start, bytes.size(), bytes.data())) {
      failed = true;
      return;
    }
    for (size_t i = ranges[r].first; i < ranges[r].last; ++i) {
      const uint64_t at = lists[by_offset[i]].offset - start;
      if (at >= bytes.size()) continue;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kFingerprintHeadBytes, bytes.size() - at));
      std::copy_n(bytes.data() + at, n, heads.data() + size_t{by_offset[i]} * kFingerprintHeadBytes);
    }
  });
  if (failed) return std::nullopt;
  ByteHasher hasher;
  add_word_file(hasher, index.word_file_units());
  uint8_t size_bytes[8];
  for (int i = 0; i < 8; ++i) size_bytes[i] = static_cast<uint8_t>(size >> (8 * i));
  hasher.add(size_bytes, sizeof size_bytes);
  hasher.add(heads);
  return hasher.value();
}

}  // namespace corvel
