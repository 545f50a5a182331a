/*
 * Turns the per-line hits of a search into counts for whole parts, books and lines with children.
 * build() walks the tree under each such node once and stores the line indices found there as
 * merged half-open ranges. set_result() then turns one search's hits into running sums, which
 * hits_under() reads at both ends of each range of a node. build() must come first, since it sets
 * the line count that sizes the sums, and it drops any earlier result.
 */
#include "corpus/facets/tree_hit_counts.h"

#include <algorithm>

#include "corpus/catalogue/dir_base.h"
#include "text/element.h"

namespace corvel {
namespace {

// The lines at or below e as sorted, merged ranges.
std::vector<std::pair<uint32_t, uint32_t>> line_ranges(const TElement* top) {
  std::vector<uint32_t> lines;
  std::vector<const TElement*> stack{top};
  size_t visits = 0;
  while (!stack.empty() && visits++ < (size_t{1} << 26)) {
    const TElement* e = stack.back();
    stack.pop_back();
    if (e->kind() == kLineKind && e->index() >= 0) lines.push_back(static_cast<uint32_t>(e->index()));
    for (int i = e->child_count() - 1; i >= 0; --i)
      if (const TElement* c = e->child(i)) stack.push_back(c);
  }
  std::sort(lines.begin(), lines.end());
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  // Equal and adjacent lines extend the last range, so no line is counted twice: 3, 4, 4, 7 become
  // [3, 5) and [7, 8).
  for (uint32_t l : lines) {
    if (!ranges.empty() && ranges.back().second >= l) ranges.back().second = std::max(ranges.back().second, l + 1);
    else ranges.push_back({l, l + 1});
  }
  return ranges;
}

}  // namespace

void TreeHitCounts::build(const DirBase& catalogue) {
  line_count_ = static_cast<uint32_t>(catalogue.line_count());
  part_ranges_.assign(static_cast<size_t>(catalogue.part_count()), {});
  book_ranges_.assign(static_cast<size_t>(catalogue.book_count()), {});
  line_ranges_.clear();
  // Books first, then parts from their books' ranges would be quicker; a
  // walk per node stays well inside a catalogue's open for a few thousand
  // nodes, and needs no assumption about where the lines lie.
  for (int b = 0; b < catalogue.book_count(); ++b)
    if (const TBook* book = catalogue.book(b)) book_ranges_[static_cast<size_t>(b)] = line_ranges(book);
  for (int p = 0; p < catalogue.part_count(); ++p)
    if (const TPart* part = catalogue.part(p)) part_ranges_[static_cast<size_t>(p)] = line_ranges(part);
  // Going up by line index leaves line_ranges_ sorted, which the binary search in ranges_of()
  // relies on.
  for (int l = 0; l < catalogue.line_count(); ++l)
    if (const TLine* line = catalogue.line(l); line && line->child_count() > 0) line_ranges_.emplace_back(l, line_ranges(line));
  running_.clear();
  built_ = true;
}

void TreeHitCounts::set_result(std::span<const uint32_t> lines, std::span<const uint32_t> hits) {
  running_.assign(size_t{line_count_} + 1, 0);
  const size_t n = std::min(lines.size(), hits.size());
  for (size_t k = 0; k < n; ++k)
    if (lines[k] < line_count_) running_[lines[k] + 1] += hits[k];
  for (size_t i = 1; i < running_.size(); ++i) running_[i] += running_[i - 1];
}

void TreeHitCounts::clear_result() { running_.clear(); }

int64_t TreeHitCounts::hits_in(uint32_t first, uint32_t end) const {
  if (running_.empty()) return 0;
  // Once end is clamped, first < end keeps both subscripts inside running_.
  end = std::min(end, line_count_);
  return first < end ? running_[end] - running_[first] : 0;
}

const TreeHitCounts::Ranges* TreeHitCounts::ranges_of(int kind, int index) const {
  if (index < 0) return nullptr;
  const size_t i = static_cast<size_t>(index);
  if (kind == kPartKind) return i < part_ranges_.size() ? &part_ranges_[i] : nullptr;
  if (kind == kBookKind) return i < book_ranges_.size() ? &book_ranges_[i] : nullptr;
  if (kind == kLineKind) {
    auto at = std::lower_bound(line_ranges_.begin(), line_ranges_.end(), index,
                               [](const auto& entry, int l) { return entry.first < l; });
    if (at != line_ranges_.end() && at->first == index) return &at->second;
  }
  return nullptr;
}

int64_t TreeHitCounts::hits_under(int kind, int index) const {
  if (running_.empty()) return 0;
  if (kind == kLineKind && index >= 0 && static_cast<uint32_t>(index) < line_count_) {
    if (const Ranges* r = ranges_of(kind, index)) {
      int64_t n = 0;
      for (const auto& [first, end] : *r) n += hits_in(first, end);
      return n;
    }
    // A line without children has no stored ranges, so its own hits are the answer.
    return hits_in(static_cast<uint32_t>(index), static_cast<uint32_t>(index) + 1);
  }
  const Ranges* r = ranges_of(kind, index);
  if (!r) return 0;
  int64_t n = 0;
  for (const auto& [first, end] : *r) n += hits_in(first, end);
  return n;
}

}  // namespace corvel
