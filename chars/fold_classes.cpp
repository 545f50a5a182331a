#include "chars/fold_classes.h"

#include <vector>

#include "text/fold.h"

namespace corvel {
namespace {

// Every folded unit's class, its members one after another in ascending
// order: the class of unit u lies at [start[u], start[u + 1]).
struct FoldClasses {
  std::vector<char16_t> members;
  std::vector<uint32_t> start;
  std::vector<uint16_t> slot;  // per unit of the block: the index of its folded unit's class

  FoldClasses() {
    std::vector<uint32_t> size(kFoldTableSize + 1, 0);
    auto slot_of = [](char16_t c) { return static_cast<size_t>(fold_unit(c) - kFoldFirst); };
    // A unit may fold to a unit outside the block; such a class has one member.
    slot.resize(kFoldTableSize);
    for (size_t k = 0; k < kFoldTableSize; ++k) {
      const auto c = static_cast<char16_t>(kFoldFirst + k);
      const char16_t to = fold_unit(c);
      slot[k] = to >= kFoldFirst && to <= kFoldLast ? static_cast<uint16_t>(slot_of(c)) : static_cast<uint16_t>(k);
      ++size[slot[k]];
    }
    start.resize(kFoldTableSize + 1, 0);
    for (size_t k = 0; k < kFoldTableSize; ++k) start[k + 1] = start[k] + size[k];
    members.resize(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t k = 0; k < kFoldTableSize; ++k) members[next[slot[k]]++] = static_cast<char16_t>(kFoldFirst + k);
  }
};

}  // namespace

std::span<const char16_t> folded_together(char16_t c) {
  static const FoldClasses classes;
  if (c < kFoldFirst || c > kFoldLast) return {};
  const uint16_t s = classes.slot[c - kFoldFirst];
  return {classes.members.data() + classes.start[s], classes.start[s + 1] - classes.start[s]};
}

}  // namespace corvel
