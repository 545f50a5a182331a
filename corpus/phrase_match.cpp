#include "phrase_match.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <span>

#include "scratch_memory.h"
#include "task_pool.h"

namespace corvel {
namespace {

// Whether value occurs in the ascending run from `at` on; moves `at` past the
// smaller values so that a caller asking ascending values walks the run once.
bool advance_to(std::span<const uint32_t> run, size_t& at, uint64_t value) {
  while (at < run.size() && run[at] < value) ++at;
  return at < run.size() && run[at] == value;
}

// Writes to out the values a + a_shift that also occur as b + b_shift, in
// ascending order, and returns how many. out needs room for a.size()
// values. Without branches on the data: merging two unrelated ascending runs
// would otherwise mispredict at almost every step.
size_t intersect_shifted(std::span<const uint32_t> a, uint64_t a_shift, std::span<const uint32_t> b,
                         uint64_t b_shift, uint32_t* out) {
  size_t i = 0, j = 0, k = 0;
  const size_t na = a.size(), nb = b.size();
  if (na * nb <= 16) {
    // Most texts hold a character a few times: comparing every pair costs
    // less than the merge's hard-to-predict steps.
    for (; i < na; ++i) {
      const uint64_t x = a[i] + a_shift;
      bool hit = false;
      for (j = 0; j < nb; ++j) hit |= b[j] + b_shift == x;
      out[k] = static_cast<uint32_t>(x);
      k += hit & (x <= std::numeric_limits<uint32_t>::max());
    }
    return k;
  }
  while (i < na && j < nb) {
    const uint64_t x = a[i] + a_shift, y = b[j] + b_shift;
    out[k] = static_cast<uint32_t>(x);
    k += (x == y) & (x <= std::numeric_limits<uint32_t>::max());
    i += x <= y;
    j += y <= x;
  }
  return k;
}

// The popcount instruction where the machine has one: the rank of every
// candidate takes one.
[[gnu::target_clones("default", "popcnt")]] void count_before(const uint64_t* bits, size_t blocks, uint32_t* before) {
  uint32_t sum = 0;
  for (size_t b = 0; b < blocks; ++b) {
    before[b] = sum;
    sum += static_cast<uint32_t>(std::popcount(bits[b]));
  }
}

// For each id (ascending) whose bit is set: its index among the ids and its
// rank in the bit table. Returns how many.
[[gnu::target_clones("default", "popcnt")]] size_t ranks_in(const uint32_t* ids, size_t count, uint32_t max_id,
                                                             const uint64_t* bits, const uint32_t* before,
                                                             uint32_t* ks, uint32_t* ranks) {
  size_t found = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t id = ids[k];
    if (id > max_id) break;
    const uint64_t block = bits[id >> 6];
    const unsigned bit = id & 63;
    ks[found] = static_cast<uint32_t>(k);
    ranks[found] = before[id >> 6] + static_cast<uint32_t>(std::popcount(block & ((uint64_t{1} << bit) - 1)));
    found += (block >> bit) & 1;
  }
  return found;
}

// Sets the bits of ascending ids, a block at a time.
void set_bits(const uint32_t* ids, size_t count, uint64_t* bits) {
  if (count == 0) return;
  size_t block = ids[0] >> 6;
  uint64_t word = 0;
  for (size_t k = 0; k < count; ++k) {
    const size_t b = ids[k] >> 6;
    if (b != block) {
      bits[block] |= word;
      block = b;
      word = 0;
    }
    word |= uint64_t{1} << (ids[k] & 63);
  }
  bits[block] |= word;
}

// One side of a match: a list or a candidate set, by column.
struct Side {
  const uint32_t* words;
  const uint32_t* ids;
  const uint32_t* hits;
  const uint32_t* heads;
};

// The candidates being built, in the posting file's layout and by column.
struct Built {
  uint32_t* words;
  uint32_t* ids;
  uint32_t* hits;
  uint32_t* heads;
  size_t used = 1;
  size_t kept = 0;
  uint64_t positions = 0;
};

// The ends c + offset of candidate ks[f] that the list's text cols[f] holds
// as p + shift. Every text is written and given back when it keeps none, so
// that the loop has no branch on whether a text survives.
void match_one_shift(Side c, uint32_t offset, Side l, uint32_t shift, const uint32_t* ks, const uint32_t* cols,
                     size_t count, Built& b) {
  uint32_t* const ow = b.words;
  size_t used = b.used, kept = b.kept;
  uint64_t positions = b.positions;
  for (size_t f = 0; f < count; ++f) {
    const uint32_t k = ks[f], col = cols[f];
    const uint32_t cn = c.hits[k], ln = l.hits[col];
    const uint32_t* cp = c.words + c.heads[k] + 2;
    const uint32_t* lp = l.words + l.heads[col] + 2;
    const size_t head = used;
    ow[head] = c.ids[k];
    size_t got;
    if (cn == 1 && ln == 1) {
      // Most texts hold each character once.
      const uint64_t x = uint64_t{cp[0]} + offset;
      ow[head + 2] = static_cast<uint32_t>(x);
      got = (x == uint64_t{lp[0]} + shift) & (x <= std::numeric_limits<uint32_t>::max());
    } else {
      got = intersect_shifted({cp, cn}, offset, {lp, ln}, shift, ow + head + 2);
    }
    ow[head + 1] = static_cast<uint32_t>(got);
    b.ids[kept] = c.ids[k];
    b.hits[kept] = static_cast<uint32_t>(got);
    b.heads[kept] = static_cast<uint32_t>(head);
    kept += got != 0;
    used = got != 0 ? head + 2 + got : head;
    positions += got;
  }
  b.used = used;
  b.kept = kept;
  b.positions = positions;
}

// The same for a unit that occurs at several places of the phrase: an end
// is kept when the text holds the unit at every one of them.
void match_shifts(Side c, uint32_t offset, Side l, const std::vector<uint32_t>& shifts, const uint32_t* ks,
                  const uint32_t* cols, size_t count, Built& b) {
  std::vector<size_t> at(shifts.size());
  for (size_t f = 0; f < count; ++f) {
    const uint32_t k = ks[f], col = cols[f];
    const std::span<const uint32_t> cpos(c.words + c.heads[k] + 2, c.hits[k]);
    const std::span<const uint32_t> lpos(l.words + l.heads[col] + 2, l.hits[col]);
    const size_t head = b.used;
    size_t got = 0;
    std::fill(at.begin(), at.end(), 0);
    for (uint32_t stored : cpos) {
      const uint64_t end = uint64_t{stored} + offset;
      if (end > std::numeric_limits<uint32_t>::max()) break;
      bool all = true;
      for (size_t s = 0; s < shifts.size() && all; ++s)
        all = end >= shifts[s] && advance_to(lpos, at[s], end - shifts[s]);
      if (all) b.words[head + 2 + got++] = static_cast<uint32_t>(end);
    }
    if (got == 0) continue;
    b.words[head] = c.ids[k];
    b.words[head + 1] = static_cast<uint32_t>(got);
    b.ids[b.kept] = c.ids[k];
    b.hits[b.kept] = static_cast<uint32_t>(got);
    b.heads[b.kept] = static_cast<uint32_t>(head);
    ++b.kept;
    b.used = head + 2 + got;
    b.positions += got;
  }
}

}  // namespace

CandidateSet CandidateSet::of(const PostingColumns& list, std::shared_ptr<const void> storage, uint32_t offset) {
  CandidateSet c;
  c.storage_ = std::move(storage);
  c.words_ = list.words();
  c.word_count_ = list.used_words();
  c.ids_ = list.ids();
  c.hits_ = list.hits();
  c.heads_ = list.heads();
  c.segments_ = list.segments();
  c.texts_ = list.text_count();
  c.positions_ = list.total_positions();
  c.offset_ = offset;
  c.gapless_ = true;
  return c;
}

CandidateSet CandidateSet::filter(const PostingColumns& list, const std::vector<uint32_t>& shifts,
                                  TaskPool* pool) const {
  CandidateSet out;
  // Room for the candidates' own entries, from the first to the last: a text
  // keeps at most the ends it came with, and one that keeps none gives its
  // room back.
  size_t capacity = 1;
  if (texts_ > 0) {
    const PostingColumns::Segment& g = segments_.back();
    const size_t last = g.at + g.count - 1;
    capacity += size_t{heads_[last]} + 2 + hits_[last] - heads_[segments_.front().at];
  }
  std::shared_ptr<uint32_t[]> words = scratch_array<uint32_t>(capacity);
  out.columns_ = scratch_array<uint32_t>(3 * texts_ + 1);
  if (!words || !out.columns_) throw std::bad_alloc();
  Built b{words.get(), out.columns_.get(), out.columns_.get() + texts_, out.columns_.get() + 2 * texts_};
  const Side c{words_, ids_, hits_, heads_};
  const Side l{list.words(), list.ids(), list.hits(), list.heads()};

  if (texts_ > 0 && list.text_count() > 0) {
    // Each candidate that the list holds, as its column here and there.
    std::shared_ptr<uint32_t[]> pairs = scratch_array<uint32_t>(2 * texts_);
    if (!pairs) throw std::bad_alloc();
    uint32_t* const ks = pairs.get();
    uint32_t* const cols = ks + texts_;
    size_t found = 0;
    const PostingColumns::Segment& last = list.segments().back();
    const uint32_t max_id = list.ids()[last.at + last.count - 1];
    const size_t blocks = (size_t{max_id} >> 6) + 1;
    RankCursor cursor(list.segments());
    if (blocks <= 8 * list.text_count() + 4096) {
      // A bit per text id and the count of set bits before each block: a
      // candidate's entry in the list is then found by its rank, without a
      // merge whose steps would mispredict.
      std::shared_ptr<uint64_t[]> bits = scratch_array<uint64_t>(blocks);
      std::shared_ptr<uint32_t[]> before = scratch_array<uint32_t>(blocks);
      if (!bits || !before) throw std::bad_alloc();
      std::fill_n(bits.get(), blocks, 0);
      for (const PostingColumns::Segment& g : list.segments()) set_bits(l.ids + g.at, g.count, bits.get());
      count_before(bits.get(), blocks, before.get());
      for (const PostingColumns::Segment& g : segments_) {
        const size_t n = ranks_in(ids_ + g.at, g.count, max_id, bits.get(), before.get(), ks + found, cols + found);
        for (size_t f = found; f < found + n; ++f) ks[f] += static_cast<uint32_t>(g.at);
        found += n;
      }
      for (size_t f = 0; f < found; ++f) cols[f] = static_cast<uint32_t>(cursor.at(cols[f]));
    } else {
      // Ids too sparse for a bit table: a plain merge.
      const size_t total = list.text_count();
      size_t rank = 0;
      for (const PostingColumns::Segment& g : segments_) {
        for (size_t k = g.at; k < g.at + g.count && rank < total; ++k) {
          const uint32_t id = ids_[k];
          while (rank < total && l.ids[cursor.at(rank)] < id) ++rank;
          if (rank < total && l.ids[cursor.at(rank)] == id) {
            ks[found] = static_cast<uint32_t>(k);
            cols[found++] = static_cast<uint32_t>(cursor.at(rank));
          }
        }
      }
    }
    // The matches are split into ranges that run side by side. A range
    // writes its texts where its candidates' entries lay in theirs, so the
    // ranges never meet and the ends still ascend through the words.
    const size_t pieces = found < 16384 ? 1 : std::min(pool->width(), found / 8192);
    std::vector<Built> parts(pieces);
    const size_t first_head = found > 0 ? c.heads[ks[0]] : 0;
    for (size_t r = 0; r < pieces; ++r) {
      const size_t from = found * r / pieces;
      parts[r] = Built{b.words, b.ids, b.hits, b.heads};
      parts[r].used = from < found ? 1 + (c.heads[ks[from]] - first_head) : 1;
      parts[r].kept = from;
    }
    auto run = [&](size_t r) {
      const size_t from = found * r / pieces, to = found * (r + 1) / pieces;
      if (shifts.size() == 1) match_one_shift(c, offset_, l, shifts[0], ks + from, cols + from, to - from, parts[r]);
      else match_shifts(c, offset_, l, shifts, ks + from, cols + from, to - from, parts[r]);
    };
    if (pieces > 1) pool->run(pieces, run);
    else run(0);
    size_t rank = 0;
    for (size_t r = 0; r < pieces; ++r) {
      const size_t from = found * r / pieces;
      const size_t count = parts[r].kept - from;
      if (count > 0) out.segments_.push_back({from, rank, count});
      rank += count;
      b.positions += parts[r].positions;
      b.used = std::max(b.used, parts[r].used);
    }
    b.kept = rank;
  }
  b.words[0] = static_cast<uint32_t>(b.kept);
  out.words_ = b.words;
  out.word_count_ = b.used;
  out.storage_ = std::move(words);
  out.ids_ = b.ids;
  out.hits_ = b.hits;
  out.heads_ = b.heads;
  out.texts_ = b.kept;
  out.positions_ = b.positions;
  out.offset_ = 0;
  return out;
}

}  // namespace corvel
