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

// Matches candidate k against the list's text col, writing the text at
// b.used and keeping it when an end survives. The one-shift case writes the
// text whether or not it survives and gives its room back, so that it has
// no branch on that.
inline void match_one_shift(const Side& c, uint32_t offset, const Side& l, uint32_t shift, size_t k, size_t col,
                            Built& b) {
  uint32_t* const ow = b.words;
  const uint32_t cn = c.hits[k], ln = l.hits[col];
  const uint32_t* cp = c.words + c.heads[k] + 2;
  const uint32_t* lp = l.words + l.heads[col] + 2;
  const size_t head = b.used;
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
  b.ids[b.kept] = c.ids[k];
  b.hits[b.kept] = static_cast<uint32_t>(got);
  b.heads[b.kept] = static_cast<uint32_t>(head);
  b.kept += got != 0;
  b.used = got != 0 ? head + 2 + got : head;
  b.positions += got;
}

// The same for a unit that occurs at several places of the phrase: an end
// is kept when the text holds the unit at every one of them.
void match_shifts(const Side& c, uint32_t offset, const Side& l, const std::vector<uint32_t>& shifts, size_t k,
                  size_t col, std::vector<size_t>& at, Built& b) {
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
  if (got == 0) return;
  b.words[head] = c.ids[k];
  b.words[head + 1] = static_cast<uint32_t>(got);
  b.ids[b.kept] = c.ids[k];
  b.hits[b.kept] = static_cast<uint32_t>(got);
  b.heads[b.kept] = static_cast<uint32_t>(head);
  ++b.kept;
  b.used = head + 2 + got;
  b.positions += got;
}

// Candidates of ranks [from, to) matched against the list: each one's text
// in the list found through the segment that spans its id.
[[gnu::target_clones("default", "popcnt")]] void match_range(
    const Side& c, const std::vector<PostingColumns::Segment>& c_segs, uint32_t offset, const Side& l,
    const std::vector<PostingColumns::Segment>& l_segs, const std::vector<uint32_t>& shifts, size_t from, size_t to,
    Built& out) {
  // Worked on in a local copy: the matches' counters then stay in
  // registers instead of going through memory for every candidate.
  Built b = out;
  RankCursor cursor(c_segs);
  std::vector<size_t> at(shifts.size());
  const size_t segs = l_segs.size();
  size_t j = 0;
  size_t merge_at = 0;  // in a segment without a table: the next text to compare
  for (size_t q = from; q < to; ++q) {
    const size_t k = cursor.at(q);
    const uint32_t id = c.ids[k];
    while (j < segs && id > l_segs[j].last_id) {
      ++j;
      merge_at = 0;
    }
    if (j == segs) break;
    const PostingColumns::Segment& g = l_segs[j];
    if (id < g.first_id) continue;
    size_t local;
    if (g.bits) {
      const uint32_t off = id - g.first_id;
      const uint64_t block = g.bits[off >> 6];
      const unsigned bit = off & 63;
      if (!((block >> bit) & 1)) continue;
      local = g.before[off >> 6] + static_cast<size_t>(std::popcount(block & ((uint64_t{1} << bit) - 1)));
    } else {
      while (merge_at < g.count && l.ids[g.at + merge_at] < id) ++merge_at;
      if (merge_at == g.count || l.ids[g.at + merge_at] != id) continue;
      local = merge_at;
    }
    if (shifts.size() == 1) match_one_shift(c, offset, l, shifts[0], k, g.at + local, b);
    else match_shifts(c, offset, l, shifts, k, g.at + local, at, b);
  }
  out = b;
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
  c.columns_ = list.column_storage();
  return c;
}

CandidateSet CandidateSet::filter(const PostingColumns& list, const std::vector<uint32_t>& shifts,
                                  TaskPool* pool) const {
  CandidateSet out;
  // Room for the candidates' own entries, from the first to the last: a text
  // keeps at most the ends it came with, and one that keeps none gives its
  // room back.
  size_t capacity = 1;
  size_t first_head = 0;
  if (texts_ > 0) {
    const PostingColumns::Segment& g = segments_.back();
    const size_t last = g.at + g.count - 1;
    first_head = heads_[segments_.front().at];
    capacity += size_t{heads_[last]} + 2 + hits_[last] - first_head;
  }
  // Each array placed half a page from the one it is made from (see
  // half_a_page_from): the texts are written where they lay in the
  // candidates, one candidate behind the reads.
  constexpr size_t kSpare = 1024;
  std::shared_ptr<uint32_t[]> words = scratch_array<uint32_t>(capacity + kSpare);
  out.columns_ = scratch_array<uint32_t>(3 * (texts_ + kSpare) + 1);
  if (!words || !out.columns_) throw std::bad_alloc();
  uint32_t* const cols = out.columns_.get();
  const Built whole{
      half_a_page_from(words.get(), words_ + (texts_ > 0 ? heads_[segments_.front().at] : 0)),
      texts_ > 0 ? half_a_page_from(cols, ids_) : cols,
      texts_ > 0 ? half_a_page_from(cols + texts_ + kSpare, hits_) : cols,
      texts_ > 0 ? half_a_page_from(cols + 2 * (texts_ + kSpare), heads_) : cols};
  const Side c{words_, ids_, hits_, heads_};
  const Side l{list.words(), list.ids(), list.hits(), list.heads()};
  size_t kept = 0, used = 1;
  uint64_t positions = 0;
  if (texts_ > 0 && list.text_count() > 0) {
    // The candidates are split into ranges that run side by side. A range
    // writes its texts where its candidates' entries lay in theirs, so the
    // ranges never meet and the texts still ascend through the words.
    const size_t pieces = texts_ < 16384 || !pool ? 1 : std::min(pool->width(), texts_ / 8192);
    std::vector<Built> parts(pieces, whole);
    std::vector<size_t> at(pieces + 1);
    {
      RankCursor cursor(segments_);
      for (size_t r = 0; r < pieces; ++r) {
        at[r] = texts_ * r / pieces;
        parts[r].used = 1 + (size_t{heads_[cursor.at(at[r])]} - first_head);
        parts[r].kept = at[r];
      }
      at[pieces] = texts_;
    }
    auto run = [&](size_t r) { match_range(c, segments_, offset_, l, list.segments(), shifts, at[r], at[r + 1], parts[r]); };
    if (pieces > 1) pool->run(pieces, run);
    else run(0);
    for (size_t r = 0; r < pieces; ++r) {
      const size_t count = parts[r].kept - at[r];
      if (count > 0) out.segments_.push_back({at[r], kept, count});
      kept += count;
      positions += parts[r].positions;
      used = std::max(used, parts[r].used);
    }
  }
  whole.words[0] = static_cast<uint32_t>(kept);
  out.words_ = whole.words;
  out.word_count_ = used;
  out.storage_ = std::move(words);
  out.ids_ = whole.ids;
  out.hits_ = whole.hits;
  out.heads_ = whole.heads;
  out.texts_ = kept;
  out.positions_ = positions;
  out.offset_ = 0;
  return out;
}

}  // namespace corvel
