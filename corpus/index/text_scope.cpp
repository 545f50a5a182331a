/*
 * Keeps a set of text ids as ascending half-open ranges with gaps between them, built from loose
 * ranges or a bitmap. Both lookups rely on that order; the walker also resumes from its last
 * position, so its ids must not descend.
 */
#include <algorithm>
#include <bit>

#include "corpus/index/phrase_search.h"

namespace corvel {

TextScope TextScope::of_ranges(std::vector<std::pair<uint32_t, uint32_t>> ranges) {
  std::erase_if(ranges, [](const auto& r) { return r.first >= r.second; });
  std::sort(ranges.begin(), ranges.end());
  TextScope out;
  out.everything_ = false;
  for (const auto& r : ranges) {
    // Touching ranges join too: {1,4} and {4,6} become {1,6}. The max keeps the longer end when
    // one range lies inside another.
    if (!out.ranges_.empty() && r.first <= out.ranges_.back().second)
      out.ranges_.back().second = std::max(out.ranges_.back().second, r.second);
    else
      out.ranges_.push_back(r);
  }
  return out;
}

TextScope TextScope::of_bits(std::span<const uint64_t> bits) {
  TextScope out;
  out.everything_ = false;
  for (size_t w = 0; w < bits.size(); ++w) {
    uint64_t word = bits[w];
    while (word != 0) {
      const uint32_t bit = static_cast<uint32_t>(std::countr_zero(word));
      const uint32_t first = static_cast<uint32_t>(w * 64 + bit);
      // The run of set bits from `bit` on, within this word and the next.
      const uint64_t from_bit = ~word >> bit;
      const uint32_t run = from_bit == 0 ? 64 - bit : static_cast<uint32_t>(std::countr_zero(from_bit));
      // A run may cross words: bits 62 to 65 give {62,64}, which the next word extends to {62,66}.
      if (!out.ranges_.empty() && out.ranges_.back().second == first) out.ranges_.back().second += run;
      else out.ranges_.push_back({first, first + run});
      // A shift by 64 is undefined, so a run reaching the top bit ends the word without one.
      word = run + bit >= 64 ? 0 : word & (~uint64_t{0} << (bit + run));
    }
  }
  return out;
}

bool TextScope::contains(uint32_t id) const {
  if (everything_) return true;
  const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), id,
                                   [](uint32_t v, const std::pair<uint32_t, uint32_t>& r) { return v < r.first; });
  return it != ranges_.begin() && id < std::prev(it)->second;
}

bool TextScope::Walker::contains(uint32_t id) {
  if (scope_.everything_) return true;
  const auto& r = scope_.ranges_;
  // Gallop forward from where the last id stood: ids ascend, so ranges
  // behind it are never wanted again.
  size_t step = 1;
  size_t hi = at_;
  while (hi < r.size() && r[hi].second <= id) {
    at_ = hi;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, r.size());
  // Halves down to the first range ending after id; hi stays a candidate, and equals the size when
  // none does.
  while (at_ < hi && r[at_].second <= id) {
    const size_t mid = at_ + (hi - at_) / 2;
    if (r[mid].second <= id) at_ = mid + 1;
    else hi = mid;
  }
  return at_ < r.size() && r[at_].first <= id;
}

}  // namespace corvel
