#include "query/span_algebra.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <optional>

namespace corvel {
namespace {

void make_distinct(Spans& s) {
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
}

void add_all(Spans& to, const Spans& from) { to.insert(to.end(), from.begin(), from.end()); }

// Range minima over a fixed array: a sparse table, O(n log n) to make,
// O(1) a query. The spans of one text are few; the table keeps a long text
// full of a common character linear in its pairs.
class RangeBest {
 public:
  // better(a, b): a is the one to keep.
  template <typename Better>
  RangeBest(std::vector<uint32_t> values, Better better) {
    const size_t n = values.size();
    levels_.push_back(std::move(values));
    for (size_t width = 1; width * 2 <= n; width *= 2) {
      const std::vector<uint32_t>& below = levels_.back();
      std::vector<uint32_t> level(n - width * 2 + 1);
      for (size_t i = 0; i < level.size(); ++i)
        level[i] = better(below[i], below[i + width]) ? below[i] : below[i + width];
      levels_.push_back(std::move(level));
    }
  }
  // The best of [from, to), from < to.
  template <typename Better>
  uint32_t best(size_t from, size_t to, Better better) const {
    size_t level = 0;
    while ((size_t{2} << level) <= to - from) ++level;
    const uint32_t a = levels_[level][from], b = levels_[level][to - (size_t{1} << level)];
    return better(a, b) ? a : b;
  }

 private:
  std::vector<std::vector<uint32_t>> levels_;
};

// Which verse line or paragraph a unit lies in.
size_t unit_index(std::span<const uint32_t> starts, uint32_t p) {
  const auto it = std::upper_bound(starts.begin(), starts.end(), p);
  return it == starts.begin() ? 0 : static_cast<size_t>(it - starts.begin() - 1);
}

// The spans of the other side, ordered two ways, with what a proximity
// relation asks of them.
class Neighbours {
 public:
  Neighbours(const Spans& others, const QueryNode& op, const UnitBounds& bounds)
      : op_(op), bounds_(bounds), by_start_(others) {
    by_end_ = others;
    std::sort(by_end_.begin(), by_end_.end(),
              [](const Span& a, const Span& b) { return a.end != b.end ? a.end < b.end : a.start < b.start; });
    starts_.reserve(by_start_.size());
    ends_.reserve(by_end_.size());
    for (const Span& s : by_start_) starts_.push_back(s.start);
    for (const Span& s : by_end_) ends_.push_back(s.end);
    if (!others.empty()) {
      std::vector<uint32_t> ends_by_start, starts_by_end;
      for (const Span& s : by_start_) ends_by_start.push_back(s.end);
      for (const Span& s : by_end_) starts_by_end.push_back(s.start);
      min_end_.emplace(std::move(ends_by_start), std::less<uint32_t>());
      max_start_.emplace(std::move(starts_by_end), std::greater<uint32_t>());
    }
  }

  bool character_distance() const { return op_.op == QueryOp::kNear || op_.op == QueryOp::kBefore; }

  // Whether a cover lies within the operator's unit.
  bool cover_fits(uint32_t start, uint32_t end) const {
    if (op_.op == QueryOp::kLines) {
      const size_t first = unit_index(bounds_.line_starts, start), last = unit_index(bounds_.line_starts, end - 1);
      return last - first + 1 <= op_.distance;
    }
    return unit_index(bounds_.paragraph_starts, start) == unit_index(bounds_.paragraph_starts, end - 1);
  }

  // The nearest span after x that the relation allows: the one whose cover
  // with x ends first. None when there is none.
  bool after(const Span& x, Span& found) const {
    if (by_start_.empty()) return false;
    const size_t from = lower(starts_, x.end);
    size_t to = by_start_.size();
    if (character_distance()) to = upper(starts_, x.end + op_.distance);
    if (from >= to) return false;
    const uint32_t end = min_end_->best(from, to, std::less<uint32_t>());
    if (!character_distance() && !cover_fits(x.start, end)) return false;
    found = {x.start, end};
    return true;
  }

  // The nearest span before x that the relation allows (NEAR and the unit
  // operators): the one whose cover with x starts last.
  bool before(const Span& x, Span& found) const {
    if (by_end_.empty()) return false;
    size_t from = 0;
    const size_t to = upper(ends_, x.start);
    if (character_distance()) from = lower(ends_, x.start >= op_.distance ? x.start - op_.distance : 0);
    if (from >= to) return false;
    const uint32_t start = max_start_->best(from, to, std::greater<uint32_t>());
    if (!character_distance() && !cover_fits(start, x.end)) return false;
    found = {start, x.end};
    return true;
  }

 private:
  static size_t lower(const std::vector<uint32_t>& v, uint64_t x) {
    return static_cast<size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
  }
  static size_t upper(const std::vector<uint32_t>& v, uint64_t x) {
    return static_cast<size_t>(std::upper_bound(v.begin(), v.end(), x) - v.begin());
  }

  const QueryNode& op_;
  const UnitBounds& bounds_;
  const Spans& by_start_;
  Spans by_end_;
  std::vector<uint32_t> starts_, ends_;
  std::optional<RangeBest> min_end_, max_start_;
};

// The covers that hold no other cover. In (start, end) order, a cover
// holds another when that one starts at the same unit and ends earlier (the
// one just before it) or starts later and ends no later: walking from the
// right, each start's shortest cover is kept when every cover starting
// later ends after it.
void keep_minimal(Spans& covers) {
  make_distinct(covers);
  Spans kept;
  uint32_t least_end = std::numeric_limits<uint32_t>::max();  // among the covers that start later
  size_t k = covers.size();
  while (k > 0) {
    size_t first = k - 1;
    while (first > 0 && covers[first - 1].start == covers[first].start) --first;
    const Span& shortest = covers[first];
    if (shortest.end < least_end) kept.push_back(shortest);
    least_end = std::min(least_end, shortest.end);
    k = first;
  }
  std::reverse(kept.begin(), kept.end());
  covers = std::move(kept);
}

}  // namespace

void term_occurrences(const QueryTerm& term, const std::vector<std::span<const uint32_t>>& piece_starts,
                      Spans& out) {
  out.clear();
  assert(piece_starts.size() == term.pieces.size());
  const uint32_t first_length = term.pieces[0].unit_count;
  if (term.pieces.size() == 1) {
    out.reserve(piece_starts[0].size());
    for (uint32_t s : piece_starts[0]) out.push_back({s, s + first_length});
    return;
  }
  // From each place of the first piece, the ends each later piece can
  // reach; the shortest end of the last piece is the occurrence's.
  std::vector<uint32_t> reach, next;
  for (uint32_t s : piece_starts[0]) {
    reach.assign(1, s + first_length);
    for (size_t i = 1; i < term.pieces.size() && !reach.empty(); ++i) {
      const TermPiece& piece = term.pieces[i];
      const std::span<const uint32_t> starts = piece_starts[i];
      next.clear();
      for (uint32_t r : reach) {
        auto it = std::lower_bound(starts.begin(), starts.end(), r + piece.min_gap);
        for (; it != starts.end() && *it <= r + piece.max_gap; ++it) next.push_back(*it + piece.unit_count);
      }
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      reach.swap(next);
    }
    if (!reach.empty()) out.push_back({s, reach.front()});
  }
}

Spans SpanEvaluator::evaluate(const std::vector<Spans>& occurrences, const UnitBounds& bounds) {
  if (query_.empty()) return {};
  occurrences_ = &occurrences;
  bounds_ = bounds;
  return node_spans(query_.root);
}

Spans SpanEvaluator::node_spans(int32_t k) {
  const QueryNode& n = query_.node(k);
  switch (n.op) {
    case QueryOp::kTerm: return (*occurrences_)[static_cast<size_t>(n.term)];
    case QueryOp::kAnd: return conjunction(n);
    case QueryOp::kOr: {
      Spans out;
      for (int32_t c : n.children) add_all(out, node_spans(c));
      make_distinct(out);
      return out;
    }
    case QueryOp::kNot:
      // Only its parent knows what a NOT means; the parser puts none
      // anywhere else.
      assert(false);
      return {};
    default: return proximity(n);
  }
}

Spans SpanEvaluator::conjunction(const QueryNode& n) {
  std::vector<Spans> positive, negative;
  for (int32_t c : n.children) {
    const QueryNode& child = query_.node(c);
    if (child.op == QueryOp::kNot) negative.push_back(node_spans(child.children[0]));
    else positive.push_back(node_spans(c));
  }
  Spans out;
  if (n.within == QueryUnit::kPoem) {
    for (const Spans& s : positive)
      if (s.empty()) return {};
    for (const Spans& s : negative)
      if (!s.empty()) return {};
    for (const Spans& s : positive) add_all(out, s);
    make_distinct(out);
    return out;
  }
  const std::span<const uint32_t> starts =
      n.within == QueryUnit::kLine ? bounds_.line_starts : bounds_.paragraph_starts;
  constexpr size_t kAcross = std::numeric_limits<size_t>::max();
  auto unit_of = [&](const Span& s) {
    const size_t u = unit_index(starts, s.start);
    return unit_index(starts, s.end - 1) == u ? u : kAcross;
  };
  auto units_of = [&](const Spans& spans) {
    std::vector<size_t> units;
    for (const Span& s : spans)
      if (const size_t u = unit_of(s); u != kAcross) units.push_back(u);
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
  };
  // The units every positive operand is in, less those a negative one is in.
  std::vector<size_t> units = units_of(positive.front()), both;
  for (size_t k = 1; k < positive.size(); ++k) {
    const std::vector<size_t> other = units_of(positive[k]);
    both.clear();
    std::set_intersection(units.begin(), units.end(), other.begin(), other.end(), std::back_inserter(both));
    units.swap(both);
  }
  for (const Spans& s : negative) {
    const std::vector<size_t> other = units_of(s);
    both.clear();
    std::set_difference(units.begin(), units.end(), other.begin(), other.end(), std::back_inserter(both));
    units.swap(both);
  }
  if (units.empty()) return {};
  for (const Spans& spans : positive)
    for (const Span& s : spans)
      if (const size_t u = unit_of(s); u != kAcross && std::binary_search(units.begin(), units.end(), u))
        out.push_back(s);
  make_distinct(out);
  return out;
}

Spans SpanEvaluator::proximity(const QueryNode& n) {
  const QueryNode& left = query_.node(n.children[0]);
  const QueryNode& right = query_.node(n.children[1]);
  const bool symmetric = n.op != QueryOp::kBefore;
  if (left.op == QueryOp::kNot || right.op == QueryOp::kNot) {
    // The positive side's spans with no neighbour on the other.
    const bool keep_left = right.op == QueryOp::kNot;
    Spans kept = node_spans(keep_left ? n.children[0] : n.children[1]);
    if (kept.empty()) return kept;
    const Spans others = node_spans(keep_left ? right.children[0] : left.children[0]);
    if (others.empty()) return kept;
    const Neighbours near(others, n, bounds_);
    // For BEFORE the kept left side looks after itself, the kept right
    // side before.
    const bool look_after = symmetric || keep_left, look_before = symmetric || !keep_left;
    Spans out;
    Span found;
    for (const Span& s : kept)
      if (!(look_after && near.after(s, found)) && !(look_before && near.before(s, found))) out.push_back(s);
    return out;
  }
  const Spans xs = node_spans(n.children[0]);
  if (xs.empty()) return {};
  const Spans ys = node_spans(n.children[1]);
  if (ys.empty()) return {};
  const Neighbours near(ys, n, bounds_);
  Spans covers;
  Span found;
  for (const Span& x : xs) {
    if (near.after(x, found)) covers.push_back(found);
    if (symmetric && near.before(x, found)) covers.push_back(found);
  }
  keep_minimal(covers);
  return covers;
}

Spans marks_within(const Span& span, const std::vector<Spans>& occurrences, const std::vector<bool>& negated) {
  Spans inside;
  for (size_t t = 0; t < occurrences.size(); ++t) {
    if (t < negated.size() && negated[t]) continue;
    const Spans& occ = occurrences[t];
    for (auto it = std::lower_bound(occ.begin(), occ.end(), Span{span.start, 0}); it != occ.end() && it->start < span.end;
         ++it)
      if (it->end <= span.end) inside.push_back(*it);
  }
  make_distinct(inside);
  Spans runs;
  for (const Span& s : inside) {
    if (!runs.empty() && s.start <= runs.back().end) runs.back().end = std::max(runs.back().end, s.end);
    else runs.push_back(s);
  }
  return runs;
}

}  // namespace corvel
