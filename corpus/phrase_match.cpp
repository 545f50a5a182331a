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

// The ends cp[i] + offset of an entry (cn positions) that have the `row`
// places before them, written to out (room for cn); returns how many.
// Positions ascend and differ, so those places are there exactly when the
// entry `row` before lies `row` before.
size_t ends_in_a_row(const uint32_t* cp, uint32_t cn, uint32_t offset, uint32_t row, uint32_t* out) {
  size_t got = 0;
  for (uint32_t i = row; i < cn; ++i) {
    const uint64_t x = uint64_t{cp[i]} + offset;
    out[got] = static_cast<uint32_t>(x);
    got += (cp[i] - cp[i - row] == row) & (x <= std::numeric_limits<uint32_t>::max());
  }
  return got;
}

// One side of a match: a list or a candidate set, by column.
struct Side {
  const uint32_t* words;
  const uint32_t* heads;
};

// The candidates being built, in the posting file's layout and by column.
struct Built {
  uint32_t* words;
  uint32_t* heads;
  size_t used = 1;
  size_t kept = 0;
  uint64_t positions = 0;
};

// The ends c + offset of a candidate (cp, cn) that the unit allows at every
// shift: a position end - shift in (lp, ln). Writes them to out (room for cn)
// and returns how many.
size_t match_shifts(const uint32_t* cp, uint32_t cn, uint32_t offset, const uint32_t* lp, uint32_t ln,
                    const std::vector<uint32_t>& shifts, std::vector<size_t>& at, uint32_t* out) {
  const std::span<const uint32_t> lpos(lp, ln);
  size_t got = 0;
  std::fill(at.begin(), at.end(), 0);
  for (uint32_t k = 0; k < cn; ++k) {
    const uint64_t end = uint64_t{cp[k]} + offset;
    if (end > std::numeric_limits<uint32_t>::max()) break;
    bool all = true;
    for (size_t s = 0; s < shifts.size() && all; ++s)
      all = end >= shifts[s] && advance_to(lpos, at[s], end - shifts[s]);
    out[got] = static_cast<uint32_t>(end);
    got += all;
  }
  return got;
}

// Candidates of ranks [from, to) matched against the list: each one's text
// in the list found through the segment that spans its id (or, matched
// against their own list, the same text). Each text is written at out.used
// whether or not it keeps an end, and gives its room back when it keeps
// none, so that the loop has no branch on that.
[[gnu::target_clones("default", "popcnt")]] void match_range(
    const Side& c, const std::vector<PostingColumns::Segment>& c_segs, uint32_t offset, const Side& l,
    const std::vector<PostingColumns::Segment>& l_segs, const std::vector<uint32_t>& shifts, size_t from, size_t to,
    Built& out) {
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
  const bool one = shifts.size() == 1;
  const uint32_t shift = shifts[0];
  const bool self = cw == lw && c_heads == l_heads;
  const bool in_a_row = self && shifts_in_a_row(offset, shifts);
  const uint32_t row = static_cast<uint32_t>(shifts.size());
  std::vector<size_t> at(shifts.size());
  const PostingColumns::Segment* const ls = l_segs.data();
  const size_t nl = l_segs.size();
  size_t j = 0;
  size_t merge_at = 0;  // in a segment without a table: the next text to compare
  for (const PostingColumns::Segment& g : c_segs) {
    const size_t r0 = std::max(from, g.rank), r1 = std::min(to, g.rank + g.count);
    if (r0 >= r1) continue;
    for (size_t k = g.at + (r0 - g.rank), k_end = g.at + (r1 - g.rank); k < k_end; ++k) {
      const uint32_t* const ce = cw + c_heads[k];
      const uint32_t id = ce[0];
      size_t col = k;
      if (!self) {
        while (j < nl && id > ls[j].last_id) {
          ++j;
          merge_at = 0;
        }
        if (j == nl) goto done;
        const PostingColumns::Segment& s = ls[j];
        if (id < s.first_id) continue;
        if (s.bits) {
          const uint32_t off = id - s.first_id;
          const uint64_t block = s.bits[off >> 6];
          const unsigned bit = off & 63;
          if (!((block >> bit) & 1)) continue;
          col = s.at + s.before[off >> 6] + static_cast<size_t>(std::popcount(block & ((uint64_t{1} << bit) - 1)));
        } else {
          // Galloping: steps that double from the last text found, then a
          // binary search, so that a few candidates in a long list cost a
          // few steps each.
          const uint32_t* const sh = l_heads + s.at;
          auto sid = [lw, sh](size_t i) { return lw[sh[i]]; };
          size_t step = 1, lo = merge_at, hi = merge_at;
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
          merge_at = lo;
          if (merge_at == s.count || sid(merge_at) != id) continue;
          col = s.at + merge_at;
        }
      }
      const uint32_t* const le = lw + l_heads[col];
      const uint32_t cn = ce[1], ln = le[1];
      // Matched against itself, a text needs a place of its own for each
      // shift as well as the end: one that holds the unit fewer times is
      // no match.
      if (self && cn <= shifts.size()) continue;
      const uint32_t* const cp = ce + 2;
      const uint32_t* const lp = le + 2;
      const size_t head = used;
      size_t got;
      if (one && cn == 1 && ln == 1) {
        // Most texts hold each character once.
        const uint64_t x = uint64_t{cp[0]} + offset;
        ow[head + 2] = static_cast<uint32_t>(x);
        got = (x == uint64_t{lp[0]} + shift) & (x <= std::numeric_limits<uint32_t>::max());
      } else if (in_a_row) {
        got = ends_in_a_row(cp, cn, offset, row, ow + head + 2);
      } else if (one && self && shift > offset) {
        // A unit twice in the phrase, d apart: the positions p of the text
        // whose p - d is a position too, found in one walk of its own.
        const uint32_t d = shift - offset;
        got = 0;
        size_t back = 0;
        for (uint32_t i = 1; i < cn; ++i) {
          if (cp[i] < d) continue;
          const uint64_t x = uint64_t{cp[i]} + offset;
          const uint32_t want = cp[i] - d;  // below cp[i]: the walk back stops before i
          while (cp[back] < want) ++back;
          ow[head + 2 + got] = static_cast<uint32_t>(x);
          got += (cp[back] == want) & (x <= std::numeric_limits<uint32_t>::max());
        }
      } else if (one) {
        got = intersect_shifted({cp, cn}, offset, {lp, ln}, shift, ow + head + 2);
      } else {
        got = match_shifts(cp, cn, offset, lp, ln, shifts, at, ow + head + 2);
      }
      ow[head] = id;
      ow[head + 1] = static_cast<uint32_t>(got);
      o_heads[kept] = static_cast<uint32_t>(head);
      kept += got != 0;
      used = got != 0 ? head + 2 + got : head;
      positions += got;
    }
  }
done:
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
    capacity += size_t{heads_[last]} + 2 + words_[heads_[last] + 1] - first_head;
  }
  // Each array placed half a page from the one it is made from (see
  // half_a_page_from): the texts are written where they lay in the
  // candidates, one candidate behind the reads.
  constexpr size_t kSpare = 1024;
  std::shared_ptr<uint32_t[]> words = scratch_array<uint32_t>(capacity + kSpare);
  std::shared_ptr<uint32_t[]> heads = scratch_array<uint32_t>(texts_ + kSpare + 1);
  if (!words || !heads) throw std::bad_alloc();
  const Built whole{half_a_page_from(words.get(), words_ + first_head),
                    texts_ > 0 ? half_a_page_from(heads.get(), heads_) : heads.get()};
  out.columns_ = std::move(heads);
  const Side c{words_, heads_};
  const Side l{list.words(), list.heads()};
  size_t kept = 0, used = 1;
  uint64_t positions = 0;
  if (texts_ > 0 && list.text_count() > 0) {
    // The candidates are split into ranges that run side by side. A range
    // writes its texts where its candidates' entries lay in theirs, so the
    // ranges never meet and the texts still ascend through the words.
    // From a few thousand candidates on: matching one costs a walk of its
    // text in the list, far more than handing a range to a thread. Four
    // ranges a thread, handed out as threads come free: where the other
    // list holds many of a range's texts, that range costs several times
    // what others do.
    const size_t pieces = texts_ < 2048 || !pool ? 1 : std::min(4 * pool->width(), texts_ / 1024);
    // The ranges take equal shares of the candidates' words rather than of
    // their texts: a few texts that hold the unit hundreds of times would
    // otherwise keep one range running long after the others.
    std::vector<Built> parts(pieces, whole);
    std::vector<size_t> at(pieces + 1);
    {
      const size_t span = capacity - 1;
      size_t g = 0;
      for (size_t r = 0; r < pieces; ++r) {
        const size_t target = first_head + span * r / pieces;
        while (g + 1 < segments_.size() && heads_[segments_[g].at + segments_[g].count - 1] < target) ++g;
        const uint32_t* const h = heads_ + segments_[g].at;
        const size_t k = static_cast<size_t>(std::lower_bound(h, h + segments_[g].count, target) - h);
        // A target inside the last text leaves the range empty.
        at[r] = k < segments_[g].count ? segments_[g].rank + k : texts_;
        parts[r].used = k < segments_[g].count ? 1 + (size_t{h[k]} - first_head) : 1;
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
      words_(scratch_array<uint32_t>(word_count + 1024)),
      heads_(scratch_array<uint32_t>(word_count / 2 + max_pieces + 1 + 1024)),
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
      out.segments_.push_back({p.at, texts, p.kept});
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
