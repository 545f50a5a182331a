#pragma once
// The hits of a search under each node of the catalogue tree, for the
// counts the tree shows beside its items while a search is active.
//
// The lines under each part and book (and under a line with child lines)
// are worked out once per catalogue as ranges of line indices; a search
// then keeps a running sum of hits by line index, so the count of any node
// costs one subtraction per range, whatever lies below it. The tree asks
// only for the items it draws.
//
// Ownership: keeps no pointer into the catalogue after build(); it must be
// built again when the catalogue is reopened.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace corvel {

class DirBase;

class TreeHitCounts {
 public:
  // The ranges of the catalogue's tree.
  void build(const DirBase& catalogue);
  bool built() const { return built_; }

  // A search's corpus lines (any order) and their hits; replaces the last.
  void set_result(std::span<const uint32_t> lines, std::span<const uint32_t> hits);
  void clear_result();
  bool has_result() const { return !running_.empty(); }

  // The hits under a part, a book or a line (with its child lines); 0 for
  // none, an element out of range, or no result.
  int64_t hits_under(int kind, int index) const;
  // The same for the lines [first, end).
  int64_t hits_in(uint32_t first, uint32_t end) const;

 private:
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
  const Ranges* ranges_of(int kind, int index) const;

  bool built_ = false;
  uint32_t line_count_ = 0;
  // Per part and per book its lines' ranges; the same for each line that
  // has child lines, sorted by line.
  std::vector<Ranges> part_ranges_, book_ranges_;
  std::vector<std::pair<int, Ranges>> line_ranges_;  // sorted by line
  std::vector<int64_t> running_;  // line_count_ + 1: hits of the lines below each index
};

}  // namespace corvel
