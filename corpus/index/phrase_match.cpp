#include "corpus/index/phrase_match.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <limits>
#include <new>
#include <span>

#include "corpus/index/page_placement.h"
#include "corpus/base/scratch_memory.h"
#include "corpus/base/task_pool.h"

namespace corvel {
namespace {

// Entries whose position counts multiply to at most this are compared pair
// by pair: most texts hold a character a few times, and comparing every
// pair then costs less than a merge's hard-to-predict steps.
constexpr size_t kPairwiseAtMost = 16;
// Candidates are matched in ranges side by side from this many on, with
// at least kCandidatesPerRange in each: matching one costs a walk of its
// text in the list, far more than handing a range to a thread below that.
constexpr size_t kRangesFromCandidates = 2048;
constexpr size_t kCandidatesPerRange = 1024;
// Ranges a thread, handed out as threads come free: where the other list
// holds many of a range's texts, that range costs several times what
// others do.
constexpr size_t kRangesPerThread = 4;

constexpr uint64_t kLastPosition = std::numeric_limits<uint32_t>::max();

// Whether value occurs in the ascending run from `at` on; moves `at` past the
// smaller values so that a caller asking ascending values walks the run once.
bool advance_to(std::span<const uint32_t> run, size_t& at, uint64_t value) {
  while (at < run.size() && run[at] < value) ++at;
  return at < run.size() && run[at] == value;
}

// The match kernels. Each takes a candidate's positions cp (cn of them),
// which stand for ends cp[i] + offset, writes the ends it keeps to out
// (room for cn) in ascending order and returns how many. An end past the
// last position a text can have is never kept.

// A candidate and a text of the list that each hold their unit once.
inline size_t end_of_single_positions(uint32_t cp, uint32_t offset, uint32_t lp, uint32_t shift, uint32_t* out) {
  const uint64_t x = uint64_t{cp} + offset;
  out[0] = static_cast<uint32_t>(x);
  return (x == uint64_t{lp} + shift) & (x <= kLastPosition);
}

// The ends whose position end - shift is one of lp (ln of them). Without
// branches on the data: merging two unrelated ascending runs would
// otherwise mispredict at almost every step.
size_t intersect_shifted(std::span<const uint32_t> a, uint64_t a_shift, std::span<const uint32_t> b,
                         uint64_t b_shift, uint32_t* out) {
  size_t i = 0, j = 0, k = 0;
  const size_t na = a.size(), nb = b.size();
  if (na * nb <= kPairwiseAtMost) {
    for (; i < na; ++i) {
      const uint64_t x = a[i] + a_shift;
      bool hit = false;
      for (j = 0; j < nb; ++j) hit |= b[j] + b_shift == x;
      out[k] = static_cast<uint32_t>(x);
      k += hit & (x <= kLastPosition);
    }
    return k;
  }
  while (i < na && j < nb) {
    const uint64_t x = a[i] + a_shift, y = b[j] + b_shift;
    out[k] = static_cast<uint32_t>(x);
    k += (x == y) & (x <= kLastPosition);
    i += x <= y;
    j += y <= x;
  }
  return k;
}

// The ends whose position end - shift is one of lp for every shift.
size_t ends_at_every_shift(const uint32_t* cp, uint32_t cn, uint32_t offset, const uint32_t* lp, uint32_t ln,
                           const std::vector<uint32_t>& shifts, std::vector<size_t>& at, uint32_t* out) {
  const std::span<const uint32_t> lpos(lp, ln);
  size_t got = 0;
  std::fill(at.begin(), at.end(), 0);
  for (uint32_t k = 0; k < cn; ++k) {
    const uint64_t end = uint64_t{cp[k]} + offset;
    if (end > kLastPosition) break;
    bool all = true;
    for (size_t s = 0; s < shifts.size() && all; ++s)
      all = end >= shifts[s] && advance_to(lpos, at[s], end - shifts[s]);
    out[got] = static_cast<uint32_t>(end);
    got += all;
  }
  return got;
}

// Matched against its own list: the ends that have the `row` places before
// them. Positions ascend and differ, so those places are there exactly when
// the entry `row` before lies `row` before.
size_t ends_in_a_row(const uint32_t* cp, uint32_t cn, uint32_t offset, uint32_t row, uint32_t* out) {
  size_t got = 0;
  for (uint32_t i = row; i < cn; ++i) {
    const uint64_t x = uint64_t{cp[i]} + offset;
    out[got] = static_cast<uint32_t>(x);
    got += (cp[i] - cp[i - row] == row) & (x <= kLastPosition);
  }
  return got;
}

// Matched against its own list, a unit twice in the phrase `distance`
// apart: the positions p whose p - distance is a position too, found in one
// walk of the text's own positions.
size_t ends_after_own_repeat(const uint32_t* cp, uint32_t cn, uint32_t offset, uint32_t distance, uint32_t* out) {
  size_t got = 0, back = 0;
  for (uint32_t i = 1; i < cn; ++i) {
    if (cp[i] < distance) continue;
    const uint64_t x = uint64_t{cp[i]} + offset;
    const uint32_t want = cp[i] - distance;  // below cp[i]: the walk back stops before i
    while (cp[back] < want) ++back;
    out[got] = static_cast<uint32_t>(x);
    got += (cp[back] == want) & (x <= kLastPosition);
  }
  return got;
}

// The lookup kernels: where a candidate's text lies in a segment of the
// list, as an index into the list's columns.

// Through the segment's bit table (which it must have).
[[gnu::always_inline]] inline bool column_by_bits(const PostingColumns::Segment& s, uint32_t id, size_t& column) {
  const uint32_t off = id - s.first_id;
  const uint64_t block = s.bits[off >> 6];
  const unsigned bit = off & 63;
  if (!((block >> bit) & 1)) return false;
  column = s.at + s.before[off >> 6] + static_cast<size_t>(std::popcount(block & ((uint64_t{1} << bit) - 1)));
  return true;
}

// Galloping from `from` (the rank in the segment where the last text was
// found): steps that double, then a binary search, so that a few candidates
// in a long list cost a few steps each. Moves `from` to where the id is or
// would be.
[[gnu::always_inline]] inline bool column_by_gallop(const uint32_t* lw, const uint32_t* l_heads,
                                                    const PostingColumns::Segment& s, uint32_t id, size_t& from,
                                                    size_t& column) {
  const uint32_t* const sh = l_heads + s.at;
  auto sid = [lw, sh](size_t i) { return lw[sh[i]]; };
  size_t step = 1, lo = from, hi = from;
  while (hi < s.count && sid(hi) < id) {
    lo = hi + 1;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, s.count);
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (sid(mid) < id) lo = mid + 1;
    else hi = mid;
  }
  from = lo;
  if (from == s.count || sid(from) != id) return false;
  column = s.at + from;
  return true;
}

// Finds the texts of candidates, asked in ascending id, in a list's
// segments; it only moves forward.
class ListCursor {
 public:
  enum class Found { kYes, kNo, kPastTheList };
  ListCursor(const uint32_t* words, const uint32_t* heads, const std::vector<PostingColumns::Segment>& segments)
      : words_(words), heads_(heads), segments_(segments.data()), segment_count_(segments.size()) {}

  [[gnu::always_inline]] Found find(uint32_t id, size_t& column) {
    while (segment_ < segment_count_ && id > segments_[segment_].last_id) {
      ++segment_;
      gallop_from_ = 0;
    }
    if (segment_ == segment_count_) return Found::kPastTheList;
    const PostingColumns::Segment& s = segments_[segment_];
    if (id < s.first_id) return Found::kNo;
    const bool found = s.bits ? column_by_bits(s, id, column) : column_by_gallop(words_, heads_, s, id, gallop_from_, column);
    return found ? Found::kYes : Found::kNo;
  }

 private:
  const uint32_t* words_;
  const uint32_t* heads_;
  const PostingColumns::Segment* segments_;
  size_t segment_count_;
  size_t segment_ = 0;
  size_t gallop_from_ = 0;  // in a segment without a table: the next rank to compare
};

// Which match kernel a filter runs, chosen once for all its candidates.
enum class Kernel {
  kOneShift,        // another unit's list at one shift (single positions first)
  kEveryShift,      // another unit's list, or the own list, at several shifts
  kInARow,          // the own list: the unit k + 1 times in a row
  kAfterOwnRepeat,  // the own list: the unit once more, a distance on
};

Kernel choose_kernel(bool against_itself, uint32_t offset, const std::vector<uint32_t>& shifts) {
  if (against_itself && shifts_in_a_row(offset, shifts)) return Kernel::kInARow;
  if (shifts.size() > 1) return Kernel::kEveryShift;
  return against_itself && shifts[0] > offset ? Kernel::kAfterOwnRepeat : Kernel::kOneShift;
}

// What a filter matches: the candidates' ends at `offset` against a unit
// at `shifts` (ascending) before them.
struct MatchPlan {
  Kernel kernel;
  bool against_itself;
  uint32_t offset;
  const std::vector<uint32_t>& shifts;
};

// The candidates being built, in the posting file's layout and by column.
struct Built {
  uint32_t* words;
  uint32_t* heads;
  size_t used = 1;
  size_t kept = 0;
  uint64_t positions = 0;
};

// One side of a match: a list or a candidate set, by column.
struct Side {
  const uint32_t* words;
  const uint32_t* heads;
};

// Candidates of ranks [from, to) matched against the list: each one's text
// found in the list by the cursor, or, matched against their own list, the
// same text. Each text is written at out.used whether or not it keeps an
// end, and gives its room back when it keeps none, so that the loop has no
// branch on that.
[[gnu::target_clones("default", "popcnt")]] void match_range(
    const Side& c, const std::vector<CandidateRange>& c_ranges, const Side& l,
    const std::vector<PostingColumns::Segment>& l_segs, const MatchPlan& plan, size_t from, size_t to, Built& out) {
  // Everything in locals: the compiler then keeps it in registers instead
  // of reloading it for every candidate.
  const uint32_t* const cw = c.words;
  const uint32_t* const c_heads = c.heads;
  const uint32_t* const lw = l.words;
  const uint32_t* const l_heads = l.heads;
  uint32_t* const ow = out.words;
  uint32_t* const o_heads = out.heads;
  size_t used = out.used, kept = out.kept;
  uint64_t positions = out.positions;
  const Kernel kernel = plan.kernel;
  const bool against_itself = plan.against_itself;
  const uint32_t offset = plan.offset;
  const std::vector<uint32_t>& shifts = plan.shifts;
  const uint32_t shift = shifts[0];
  const uint32_t row = static_cast<uint32_t>(shifts.size());
  std::vector<size_t> at(shifts.size());
  ListCursor cursor(lw, l_heads, l_segs);
  bool list_left = true;
  for (const CandidateRange& g : c_ranges) {
    const size_t r0 = std::max(from, g.rank), r1 = std::min(to, g.rank + g.count);
    if (r0 >= r1) continue;
    for (size_t k = g.at + (r0 - g.rank), k_end = g.at + (r1 - g.rank); k < k_end; ++k) {
      const uint32_t* const ce = cw + c_heads[k];
      const uint32_t id = ce[0];
      size_t col = k;
      if (!against_itself) {
        const ListCursor::Found found = cursor.find(id, col);
        if (found == ListCursor::Found::kPastTheList) {
          list_left = false;
          break;
        }
        if (found == ListCursor::Found::kNo) continue;
      }
      const uint32_t* const le = lw + l_heads[col];
      const uint32_t cn = ce[1], ln = le[1];
      // Matched against itself, a text needs a place of its own for each
      // shift as well as the end: one that holds the unit fewer times is
      // no match.
      if (against_itself && cn <= row) continue;
      const uint32_t* const cp = ce + 2;
      const uint32_t* const lp = le + 2;
      const size_t head = used;
      uint32_t* const ends = ow + head + 2;
      size_t got;
      switch (kernel) {
        case Kernel::kOneShift:
          // Most texts hold each character once.
          got = cn == 1 && ln == 1 ? end_of_single_positions(cp[0], offset, lp[0], shift, ends)
                                   : intersect_shifted({cp, cn}, offset, {lp, ln}, shift, ends);
          break;
        case Kernel::kInARow:
          got = ends_in_a_row(cp, cn, offset, row, ends);
          break;
        case Kernel::kAfterOwnRepeat:
          got = ends_after_own_repeat(cp, cn, offset, shift - offset, ends);
          break;
        case Kernel::kEveryShift:
        default:
          got = ends_at_every_shift(cp, cn, offset, lp, ln, shifts, at, ends);
          break;
      }
      ow[head] = id;
      ow[head + 1] = static_cast<uint32_t>(got);
      o_heads[kept] = static_cast<uint32_t>(head);
      kept += got != 0;
      used = got != 0 ? head + 2 + got : head;
      positions += got;
    }
    if (!list_left) break;
  }
  out.used = used;
  out.kept = kept;
  out.positions = positions;
}

}  // namespace

bool shifts_in_a_row(uint32_t offset, std::span<const uint32_t> shifts) {
  for (size_t s = 0; s < shifts.size(); ++s)
    if (shifts[s] != uint64_t{offset} + 1 + s) return false;
  return !shifts.empty();
}

CandidateSet CandidateSet::of(const PostingColumns& list, std::shared_ptr<const void> storage, uint32_t offset) {
  CandidateSet c;
  c.storage_ = std::move(storage);
  c.words_ = list.words();
  c.word_count_ = list.used_words();
  c.heads_ = list.heads();
  for (const PostingColumns::Segment& s : list.segments()) c.ranges_.push_back({s.at, s.rank, s.count});
  c.texts_ = list.text_count();
  c.positions_ = list.total_positions();
  c.offset_ = offset;
  c.gapless_ = true;
  c.columns_ = list.column_storage();
  return c;
}

CandidateSet CandidateSet::filter(const PostingColumns& list, const std::vector<uint32_t>& shifts,
                                  TaskPool* pool) const {
  return match_against(list.words(), list.heads(), list.text_count() > 0 ? &list.segments() : nullptr, false, shifts,
                       pool);
}

CandidateSet CandidateSet::filter_by_own_repeats(const std::vector<uint32_t>& shifts, TaskPool* pool) const {
  // The set's words and heads are its list's own only as of() made it.
  assert(gapless_);
  return match_against(words_, heads_, nullptr, true, shifts, pool);
}

namespace {

// Where each of `pieces` ranges of candidates begins (by rank, the last
// entry texts) and where it writes (parts[r].used and .kept): equal shares
// of the candidates' words rather than of their texts, since a few texts
// that hold the unit hundreds of times would otherwise keep one range
// running long after the others. Words are counted from first_head on,
// `span` of them.
std::vector<size_t> split_by_words(const uint32_t* heads, const std::vector<CandidateRange>& ranges, size_t texts,
                                   size_t first_head, size_t span, std::vector<Built>& parts) {
  const size_t pieces = parts.size();
  std::vector<size_t> at(pieces + 1);
  size_t g = 0;
  for (size_t r = 0; r < pieces; ++r) {
    const size_t target = first_head + span * r / pieces;
    while (g + 1 < ranges.size() && heads[ranges[g].at + ranges[g].count - 1] < target) ++g;
    const uint32_t* const h = heads + ranges[g].at;
    const size_t k = static_cast<size_t>(std::lower_bound(h, h + ranges[g].count, target) - h);
    // A target inside the last text leaves the range empty.
    at[r] = k < ranges[g].count ? ranges[g].rank + k : texts;
    parts[r].used = k < ranges[g].count ? 1 + (size_t{h[k]} - first_head) : 1;
    parts[r].kept = at[r];
  }
  at[pieces] = texts;
  return at;
}

}  // namespace

CandidateSet CandidateSet::match_against(const uint32_t* list_words, const uint32_t* list_heads,
                                         const std::vector<PostingColumns::Segment>* list_segments,
                                         bool against_itself, const std::vector<uint32_t>& shifts,
                                         TaskPool* pool) const {
  CandidateSet out;
  // Room for the candidates' own entries, from the first to the last: a text
  // keeps at most the ends it came with, and one that keeps none gives its
  // room back.
  size_t capacity = 1;
  size_t first_head = 0;
  if (texts_ > 0) {
    const CandidateRange& g = ranges_.back();
    const size_t last = g.at + g.count - 1;
    first_head = heads_[ranges_.front().at];
    capacity += size_t{heads_[last]} + 2 + words_[heads_[last] + 1] - first_head;
  }
  // Each array placed half a page from the one it is made from: the texts
  // are written where they lay in the candidates, one candidate behind the
  // reads.
  std::shared_ptr<uint32_t[]> words = scratch_array<uint32_t>(capacity + kPlacementSpare<uint32_t>);
  std::shared_ptr<uint32_t[]> heads = scratch_array<uint32_t>(texts_ + kPlacementSpare<uint32_t> + 1);
  if (!words || !heads) throw std::bad_alloc();
  const Built whole{half_a_page_from(words.get(), words_ + first_head),
                    texts_ > 0 ? half_a_page_from(heads.get(), heads_) : heads.get()};
  out.columns_ = std::move(heads);
  size_t kept = 0, used = 1;
  uint64_t positions = 0;
  const bool list_has_texts = against_itself || list_segments != nullptr;
  if (texts_ > 0 && list_has_texts && !shifts.empty()) {
    // The candidates are split into ranges that run side by side. A range
    // writes its texts where its candidates' entries lay in theirs, so the
    // ranges never meet and the texts still ascend through the words.
    const size_t pieces = texts_ < kRangesFromCandidates || !pool
                              ? 1
                              : std::min(kRangesPerThread * pool->width(), texts_ / kCandidatesPerRange);
    std::vector<Built> parts(pieces, whole);
    const std::vector<size_t> at = split_by_words(heads_, ranges_, texts_, first_head, capacity - 1, parts);
    const MatchPlan plan{choose_kernel(against_itself, offset_, shifts), against_itself, offset_, shifts};
    static const std::vector<PostingColumns::Segment> kNoSegments;
    const std::vector<PostingColumns::Segment>& l_segs = list_segments ? *list_segments : kNoSegments;
    auto run = [&](size_t r) {
      match_range({words_, heads_}, ranges_, {list_words, list_heads}, l_segs, plan, at[r], at[r + 1], parts[r]);
    };
    if (pieces > 1) pool->run(pieces, run);
    else run(0);
    for (size_t r = 0; r < pieces; ++r) {
      const size_t count = parts[r].kept - at[r];
      if (count > 0) out.ranges_.push_back({at[r], kept, count});
      kept += count;
      positions += parts[r].positions;
      used = std::max(used, parts[r].used);
    }
  }
  whole.words[0] = static_cast<uint32_t>(kept);
  out.words_ = whole.words;
  out.word_count_ = used;
  out.storage_ = std::move(words);
  out.heads_ = whole.heads;
  out.texts_ = kept;
  out.positions_ = positions;
  out.offset_ = 0;
  return out;
}

RowMatch::RowMatch(size_t word_count, size_t max_pieces, uint32_t offset, uint32_t row)
    : offset_(offset),
      row_(row),
      words_room_(word_count),
      heads_room_(word_count / 2 + max_pieces + 1),
      // Each with the spare words half_a_page_from needs.
      words_(scratch_array<uint32_t>(word_count + kPlacementSpare<uint32_t>)),
      heads_(scratch_array<uint32_t>(word_count / 2 + max_pieces + 1 + kPlacementSpare<uint32_t>)),
      pieces_(max_pieces) {
  if (!words_ || !heads_) throw std::bad_alloc();
}

uint32_t* RowMatch::out_words(const PostingColumns& list) const { return half_a_page_from(words_.get(), list.words()); }

uint32_t* RowMatch::out_heads(const PostingColumns& list) const { return half_a_page_from(heads_.get(), list.heads()); }

void RowMatch::run_piece(const PostingColumns& list, size_t c) {
  if (c >= pieces_.size()) return;
  pieces_[c] = Piece();
  Piece p;
  p.at = list.piece_column(c);
  p.count = list.piece_heads(c);
  const size_t end = list.piece_end(c);
  if (p.at + p.count > heads_room_ || end > words_room_) return;  // a list longer than foreseen
  const uint32_t* const w = list.words();
  const uint32_t* const heads = list.heads() + p.at;
  uint32_t* const ow = out_words(list);
  uint32_t* const oh = out_heads(list) + p.at;
  // The piece's texts are written from where its first one lay, one after
  // another: they stay within the piece's own words.
  p.used = p.count > 0 ? heads[0] : 0;
  for (size_t k = 0; k < p.count; ++k) {
    const size_t h = heads[k];
    if (h + 2 > end || h + 2 + size_t{w[h + 1]} > end) {
      // Only the last entry can run past the piece's own words.
      if (k + 1 != p.count) return;
      p.last_left = true;
      break;
    }
    match_entry(w, h, ow, oh, p);
  }
  p.done = true;
  pieces_[c] = p;
}

void RowMatch::match_entry(const uint32_t* w, size_t h, uint32_t* ow, uint32_t* oh, Piece& p) const {
  const uint32_t cn = w[h + 1];
  if (cn <= row_) return;
  const size_t got = ends_in_a_row(w + h + 2, cn, offset_, row_, ow + p.used + 2);
  if (got == 0) return;
  ow[p.used] = w[h];
  ow[p.used + 1] = static_cast<uint32_t>(got);
  oh[p.kept++] = static_cast<uint32_t>(p.used);
  p.used += 2 + got;
  p.positions += got;
}

std::optional<CandidateSet> RowMatch::result(const PostingColumns& list) {
  if (!list.as_walked() || list.pieces() > pieces_.size()) return std::nullopt;
  const uint32_t* const w = list.words();
  uint32_t* const ow = out_words(list);
  uint32_t* const oh = out_heads(list);
  CandidateSet out;
  size_t c = 0, texts = 0, used = 1;
  for (const PostingColumns::Segment& s : list.segments()) {
    // Segments come in the order of their pieces.
    while (c < list.pieces() && pieces_[c].at != s.at) ++c;
    if (c == list.pieces() || !pieces_[c].done || pieces_[c].count != s.count) return std::nullopt;
    Piece& p = pieces_[c++];
    if (p.last_left) {
      // Every piece has been read now.
      const size_t h = list.heads()[s.at + s.count - 1];
      if (h + 2 + size_t{w[h + 1]} > words_room_) return std::nullopt;
      match_entry(w, h, ow, oh + p.at, p);
      p.last_left = false;
    }
    if (p.kept > 0) {
      out.ranges_.push_back({p.at, texts, p.kept});
      used = std::max(used, p.used);
    }
    texts += p.kept;
    out.positions_ += p.positions;
  }
  ow[0] = static_cast<uint32_t>(texts);
  out.storage_ = words_;
  out.words_ = ow;
  out.word_count_ = used;
  out.heads_ = oh;
  out.columns_ = heads_;
  out.texts_ = texts;
  out.offset_ = 0;
  out.gapless_ = false;
  return out;
}

}  // namespace corvel
