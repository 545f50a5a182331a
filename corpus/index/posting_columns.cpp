#include "corpus/index/posting_columns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "corpus/index/page_placement.h"
#include "corpus/base/scratch_memory.h"

namespace corvel {
namespace {

// Entries that must read well-formed, one after another, before a piece
// trusts a place as the start of an entry.
constexpr int kSyncEntries = 8;
// Positions of each of those entries checked for ascending order: a place
// inside a long entry reads as a short run of ascending words.
constexpr uint32_t kSyncPositions = 512;
// Places a piece tries before it gives up looking for a start.
constexpr size_t kSyncTries = 4096;
// Words past its end that a piece reads for itself: the entry it ends in
// and its own start check may look beyond.
constexpr size_t kTailWords = 1024;
// A bit table is built for a segment whose ids span at most this many
// 64-bit blocks per text, plus kTableSpareBlocks: ids further apart (a
// handful of texts across the whole catalogue) are cheaper to find by a
// galloping search than to give a table.
constexpr size_t kTableBlocksPerText = 8;
constexpr size_t kTableSpareBlocks = 64;

// Words [0, hi) of the list as read by the piece, then its own copy of the
// words up to hi + tail.
struct PieceWords {
  const uint32_t* w;
  size_t hi;
  const uint32_t* tail;
  size_t tail_count;
  size_t limit() const { return hi + tail_count; }
  uint32_t operator[](size_t i) const { return i < hi ? w[i] : tail[i - hi]; }
};

bool reads_as_entries(const PieceWords& w, size_t n, size_t i) {
  uint32_t prev_id = 0;
  for (int k = 0; k < kSyncEntries; ++k) {
    if (i == n) return true;
    if (n - i < 3 || i + 2 > w.limit()) return false;
    const uint32_t p = w[i + 1];
    if (p == 0 || p > n - i - 2) return false;
    if (k > 0 && w[i] <= prev_id) return false;
    const uint32_t checked = std::min(p, kSyncPositions);
    if (i + 2 + checked > w.limit()) return false;
    for (uint32_t q = 1; q < checked; ++q)
      if (w[i + 2 + q] <= w[i + 1 + q]) return false;
    prev_id = w[i];
    i += 2 + static_cast<size_t>(p);
  }
  return true;
}

// The bit table of ascending ids: blocks words of bits, then the count of
// set bits before each block.
struct Table {
  std::shared_ptr<uint64_t[]> storage;
  uint64_t* bits = nullptr;
  uint32_t* before = nullptr;
};

[[gnu::target_clones("default", "popcnt")]] void count_before(const uint64_t* bits, size_t blocks, uint32_t* before) {
  uint32_t sum = 0;
  for (size_t b = 0; b < blocks; ++b) {
    before[b] = sum;
    sum += static_cast<uint32_t>(std::popcount(bits[b]));
  }
}

// Of the entries at heads[0..count) in w, ids ascending.
Table make_table(const uint32_t* w, const uint32_t* heads, size_t count) {
  Table t;
  if (count == 0) return t;
  const uint32_t first = w[heads[0]];
  const size_t blocks = (size_t{w[heads[count - 1]] - first} >> 6) + 1;
  if (blocks > kTableBlocksPerText * count + kTableSpareBlocks) return t;
  t.storage = scratch_array<uint64_t>(blocks + (blocks + 1) / 2);
  if (!t.storage) return t;
  t.bits = t.storage.get();
  t.before = reinterpret_cast<uint32_t*>(t.bits + blocks);
  std::fill_n(t.bits, blocks, 0);
  size_t block = 0;
  uint64_t word = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t off = w[heads[k]] - first;
    if ((off >> 6) != block) {
      t.bits[block] = word;
      block = off >> 6;
      word = 0;
    }
    word |= uint64_t{1} << (off & 63);
  }
  t.bits[block] = word;
  count_before(t.bits, blocks, t.before);
  return t;
}

}  // namespace

void PostingColumns::clear() {
  as_walked_ = false;
  words_ = nullptr;
  word_count_ = texts_ = used_ = 0;
  positions_ = 0;
  segments_.clear();
  tables_.clear();
}

bool PostingColumns::reserve(size_t texts) {
  if (texts <= capacity_ && columns_) return true;
  columns_ = scratch_array<uint32_t>(texts);
  capacity_ = columns_ ? texts : 0;
  heads_ = columns_.get();
  return columns_ != nullptr;
}

bool PostingColumns::prepare(size_t word_count, size_t range_words, size_t max_pieces, uint64_t file_offset,
                             bool tables) {
  clear();
  from_.clear();
  walks_.clear();
  if (word_count == 0 || word_count > UINT32_MAX) return false;
  storage_ = scratch_array<uint32_t>(word_count + kPlacementSpare<uint32_t>);
  if (!storage_) return false;
  words_ = at_page_offset_of(storage_.get(), file_offset);
  file_offset_ = file_offset;
  want_tables_ = tables;
  word_count_ = word_count;
  const size_t n = word_count;
  size_t pieces = range_words > 0 ? n / range_words : 1;
  pieces = std::clamp<size_t>(pieces, 1, std::max<size_t>(max_pieces, 1));
  from_.resize(pieces + 1);
  for (size_t c = 0; c <= pieces; ++c) from_[c] = 1 + (n - 1) * c / pieces;
  walks_.resize(pieces);
  size_t cap = 0;
  for (size_t c = 0; c < pieces; ++c) {
    walks_[c].at = cap;
    cap += (from_[c + 1] - from_[c]) / 2 + 1;  // an entry takes two words at least
  }
  return reserve(cap);
}

void PostingColumns::run_piece(size_t c, const Reader& read) {
  Walk& r = walks_[c];
  const size_t n = word_count_;
  uint32_t* const w = words_;
  const size_t lo = c == 0 ? 0 : from_[c], end = from_[c + 1];
  r.read_ok = read(lo, end - lo, w + lo);
  // The tail, too, at its page offset in the file (see prepare).
  alignas(kPageBytes) uint32_t tail_room[kTailWords + kPlacementSpare<uint32_t>];
  uint32_t* const tail = at_page_offset_of(tail_room, file_offset_ + uint64_t{end} * 4);
  const size_t tail_count = std::min(kTailWords, n - end);
  if (r.read_ok && tail_count > 0) r.read_ok = read(end, tail_count, tail);
  if (!r.read_ok) return;
  const PieceWords pw{w, end, tail, tail_count};

  size_t a = from_[c];
  if (c > 0) {
    const size_t last_try = std::min(end, a + kSyncTries);
    while (a < last_try && !reads_as_entries(pw, n, a)) ++a;
    if (a == last_try) a = end;
  }
  r.start = a;
  uint32_t* const heads = heads_ + r.at;
  size_t m = 0;
  uint64_t positions = 0;
  uint32_t prev = 0;
  // The entry heads that lie wholly in the piece's own words, then the one
  // whose count lies just past them.
  while (a + 1 < end) {
    const uint32_t p = w[a + 1];
    const uint32_t id = w[a];
    if (p > n - a - 2 || (m > 0 && id <= prev)) {
      r.bad = true;
      break;
    }
    heads[m] = static_cast<uint32_t>(a);
    ++m;
    positions += p;
    prev = id;
    // Most texts hold a character once. Stepping by a constant there, on a
    // predicted branch, lets the next entry's reads start before this count
    // has arrived; adding the count would wait for it. The empty asm keeps
    // the compiler from folding the two steps back into one.
    if (p == 1) {
      a += 3;
    } else {
      size_t step = 2 + static_cast<size_t>(p);
      asm volatile("" : "+r"(step));
      a += step;
    }
  }
  if (!r.bad && a < end) {
    if (n - a < 2) {
      r.bad = true;
    } else {
      const uint32_t p = pw[a + 1];
      const uint32_t id = w[a];
      if (p > n - a - 2 || (m > 0 && id <= prev)) {
        r.bad = true;
      } else {
        heads[m] = static_cast<uint32_t>(a);
        ++m;
        positions += p;
        a += 2 + static_cast<size_t>(p);
      }
    }
  }
  r.exit = a;
  r.count = m;
  r.positions = positions;
  if (!r.bad && want_tables_) {
    Table t = make_table(w, heads, m);
    r.table = std::move(t.storage);
    r.bits = t.bits;
    r.before = t.before;
  }
}

bool PostingColumns::rejoin(size_t c, size_t from, uint32_t prev_id, bool has_prev) {
  Walk& r = walks_[c];
  const uint32_t* w = words_;
  const size_t n = word_count_, end = from_[c + 1];
  // The piece's own heads from the first one the true chain reaches on;
  // none when its walk went wrong.
  const uint32_t* const heads = heads_ + r.at;
  const size_t own = r.bad ? 0 : r.count;
  std::vector<uint32_t> at;
  uint32_t last_id = prev_id;
  size_t a = from, meet = own;
  while (a < end) {
    const uint32_t* found = std::lower_bound(heads, heads + own, static_cast<uint32_t>(a));
    if (found != heads + own && *found == a) {
      meet = static_cast<size_t>(found - heads);
      break;
    }
    if (n - a < 2) return false;
    const uint32_t p = w[a + 1], id = w[a];
    if (p > n - a - 2 || ((has_prev || !at.empty()) && id <= last_id)) return false;
    at.push_back(static_cast<uint32_t>(a));
    last_id = id;
    a += 2 + static_cast<size_t>(p);
  }
  // The entries walked now, then the piece's own from where they met; they
  // fit in the piece's room, which holds every entry that starts in it.
  const size_t kept = meet < own ? own - meet : 0;
  const size_t room = (end - from_[c]) / 2 + 1;
  if (at.size() + kept > room) return false;
  if (kept > 0 && !at.empty() && w[heads_[r.at + meet]] <= last_id) return false;
  std::memmove(heads_ + r.at + at.size(), heads_ + r.at + meet, kept * sizeof(uint32_t));
  std::copy(at.begin(), at.end(), heads_ + r.at);
  r.count = at.size() + kept;
  if (meet == own) r.exit = a;  // never met: the walk now ends the piece
  r.positions = 0;
  for (size_t k = 0; k < r.count; ++k) r.positions += w[heads_[r.at + k] + 1];
  r.start = from;
  r.bad = false;
  r.table.reset();
  r.bits = nullptr;
  r.before = nullptr;
  if (want_tables_) {
    Table t = make_table(w, heads_ + r.at, r.count);
    r.table = std::move(t.storage);
    r.bits = t.bits;
    r.before = t.before;
  }
  return true;
}

void PostingColumns::add_bits(Segment& s) {
  if (!want_tables_) return;
  Table t = make_table(words_, heads_ + s.at, s.count);
  s.bits = t.bits;
  s.before = t.before;
  if (t.storage) tables_.push_back(std::move(t.storage));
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
    heads_[k] = static_cast<uint32_t>(a);
    positions += p;
    a += 2 + static_cast<size_t>(p);
  }
  // The T entries must take the list to its last word: a count lowered
  // would otherwise drop the texts after it without a word.
  if (a != n) return false;
  if (texts_ > 0) {
    Segment s{0, 0, texts_, w[heads_[0]], w[heads_[texts_ - 1]]};
    add_bits(s);
    segments_.push_back(s);
  }
  positions_ = positions;
  used_ = a;
  return true;
}

bool PostingColumns::finish() {
  const size_t n = word_count_;
  bool read_ok = n > 0;
  for (const Walk& r : walks_) read_ok = read_ok && r.read_ok;
  const size_t t = read_ok ? words_[0] : 0;
  if (!read_ok || t > (n - 1) / 2) {
    clear();
    return false;
  }
  texts_ = t;
  // The pieces hold the list when each walk began where the one before it
  // ended, and together they are its T entries, ending at its last word.
  bool fits = t > 0, walked_again = false;
  size_t expect = 1, rank = 0;
  for (size_t c = 0; c < walks_.size() && fits; ++c) {
    Walk& r = walks_[c];
    // A piece that the entry before it spans whole holds no entry head.
    if (expect >= from_[c + 1]) continue;
    // A piece that started elsewhere (at a place that only looked like an
    // entry, or past a real one that did not) is walked again from where
    // the one before ended, up to where the chains meet.
    const bool as_walked = !r.bad && r.start == expect;
    walked_again |= !as_walked;
    fits = as_walked || rejoin(c, expect, rank > 0 ? segments_.back().last_id : 0, rank > 0);
    if (fits && r.count > 0 && rank > 0) fits = words_[heads_[r.at]] > segments_.back().last_id;
    if (!fits) break;
    if (r.count > 0) {
      Segment s{r.at, rank, r.count, words_[heads_[r.at]], words_[heads_[r.at + r.count - 1]], r.bits, r.before};
      if (r.table) tables_.push_back(std::move(r.table));
      segments_.push_back(s);
    }
    rank += r.count;
    positions_ += r.positions;
    expect = r.exit;
  }
  walks_.clear();
  if (fits && rank == t && expect == n) {
    used_ = n;
    as_walked_ = !walked_again;
    return true;
  }
  segments_.clear();
  tables_.clear();
  positions_ = 0;
  if (!reserve(t)) {
    clear();
    throw std::bad_alloc();
  }
  if (!walk_whole()) {
    clear();
    return false;
  }
  return true;
}

}  // namespace corvel
