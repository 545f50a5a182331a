#include "posting_columns.h"

#include <algorithm>

#include "scratch_memory.h"
#include "task_pool.h"

namespace corvel {
namespace {

// Entries that must read well-formed, one after another, before a range
// trusts a place as the start of an entry.
constexpr int kSyncEntries = 8;
// Positions of each of those entries checked for ascending order.
constexpr uint32_t kSyncPositions = 8;
// Places a range tries before it gives up looking for a start.
constexpr size_t kSyncTries = 4096;

bool reads_as_entries(const uint32_t* w, size_t n, size_t i) {
  uint32_t prev_id = 0;
  for (int k = 0; k < kSyncEntries; ++k) {
    if (i == n) return true;
    if (n - i < 3) return false;
    const uint32_t p = w[i + 1];
    if (p == 0 || p > n - i - 2) return false;
    if (k > 0 && w[i] <= prev_id) return false;
    const uint32_t checked = std::min(p, kSyncPositions);
    for (uint32_t q = 1; q < checked; ++q)
      if (w[i + 2 + q] <= w[i + 1 + q]) return false;
    prev_id = w[i];
    i += 2 + static_cast<size_t>(p);
  }
  return true;
}

struct RangeWalk {
  size_t start = 0;  // where the walk began; == end when it found no start
  size_t exit = 0;   // the first entry at or past the range's end
  size_t at = 0;     // where its columns begin
  size_t count = 0;
  uint64_t positions = 0;
  bool bad = false;
};

}  // namespace

void PostingColumns::clear() {
  words_ = nullptr;
  word_count_ = texts_ = used_ = 0;
  positions_ = 0;
  segments_.clear();
}

bool PostingColumns::reserve(size_t texts) {
  if (texts <= capacity_ && columns_) return true;
  columns_ = scratch_array<uint32_t>(3 * texts);
  capacity_ = columns_ ? texts : 0;
  ids_ = columns_.get();
  hits_ = ids_ ? ids_ + texts : nullptr;
  heads_ = ids_ ? hits_ + texts : nullptr;
  return columns_ != nullptr;
}

bool PostingColumns::walk_whole() {
  const uint32_t* w = words_;
  const size_t n = word_count_;
  size_t a = 1;
  uint32_t prev = 0;
  uint64_t positions = 0;
  for (size_t k = 0; k < texts_; ++k) {
    if (n - a < 2) return false;
    const uint32_t p = w[a + 1];
    const uint32_t id = w[a];
    if (p > n - a - 2 || (k > 0 && id <= prev)) return false;
    prev = id;
    ids_[k] = id;
    hits_[k] = p;
    heads_[k] = static_cast<uint32_t>(a);
    positions += p;
    a += 2 + static_cast<size_t>(p);
  }
  if (texts_ > 0) segments_.push_back({0, 0, texts_});
  positions_ = positions;
  used_ = a;
  return true;
}

bool PostingColumns::decode(const uint32_t* words, size_t word_count, TaskPool* pool, size_t range_words) {
  clear();
  if (!words || word_count == 0 || word_count > UINT32_MAX) return false;
  const uint32_t* w = words;
  const size_t n = word_count;
  const size_t t = w[0];
  if (t > (n - 1) / 2) return false;
  words_ = words;
  word_count_ = n;
  texts_ = t;

  size_t ranges = 1;
  if (pool && range_words > 0) ranges = std::min(pool->width(), n / range_words);
  if (ranges > 1 && t > 0) {
    std::vector<size_t> from(ranges + 1);
    for (size_t c = 0; c <= ranges; ++c) from[c] = 1 + (n - 1) * c / ranges;
    std::vector<RangeWalk> walks(ranges);
    size_t cap = 0;
    for (size_t c = 0; c < ranges; ++c) {
      walks[c].at = cap;
      cap += (from[c + 1] - from[c]) / 2 + 1;  // an entry takes two words at least
    }
    if (!reserve(cap)) {
      clear();
      return false;
    }
    uint32_t* const ids = ids_;
    uint32_t* const hits = hits_;
    uint32_t* const heads = heads_;
    pool->run(ranges, [&](size_t c) {
      RangeWalk& r = walks[c];
      const size_t end = from[c + 1];
      size_t a = from[c];
      if (c > 0) {
        const size_t last_try = std::min(end, a + kSyncTries);
        while (a < last_try && !reads_as_entries(w, n, a)) ++a;
        if (a == last_try) a = end;
      }
      r.start = a;
      size_t m = 0;
      uint64_t positions = 0;
      uint32_t prev = 0;
      while (a < end) {
        if (n - a < 2) {
          r.bad = true;
          break;
        }
        const uint32_t p = w[a + 1];
        const uint32_t id = w[a];
        if (p > n - a - 2 || (m > 0 && id <= prev)) {
          r.bad = true;
          break;
        }
        ids[r.at + m] = id;
        hits[r.at + m] = p;
        heads[r.at + m] = static_cast<uint32_t>(a);
        ++m;
        positions += p;
        prev = id;
        a += 2 + static_cast<size_t>(p);
      }
      r.exit = a;
      r.count = m;
      r.positions = positions;
    });
    // The ranges hold the list when each walk began where the one before
    // it ended, and together they are its T entries, ending at its last word.
    bool fits = true;
    size_t expect = 1, rank = 0;
    for (size_t c = 0; c < ranges && fits; ++c) {
      const RangeWalk& r = walks[c];
      fits = !r.bad && r.start == expect;
      if (fits && r.count > 0 && rank > 0) fits = ids[r.at] > ids[segments_.back().at + segments_.back().count - 1];
      if (!fits) break;
      if (r.count > 0) segments_.push_back({r.at, rank, r.count});
      rank += r.count;
      positions_ += r.positions;
      expect = r.exit;
    }
    if (fits && rank == t && expect == n) {
      used_ = n;
      return true;
    }
    segments_.clear();
    positions_ = 0;
  }
  if (!reserve(t) || !walk_whole()) {
    clear();
    return false;
  }
  return true;
}

}  // namespace corvel
