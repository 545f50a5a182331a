#pragma once
// How a tree item names its element: kind in the top 8 bits, index in the
// low 24. The top item (the directory itself) reads as the root part.
#include <cstdint>

namespace corvel {

inline constexpr uint32_t encode_tree_item(int kind, int index) {
  return (static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu);
}
inline constexpr int tree_item_kind(uint32_t data) { return static_cast<int>(data >> 24); }
inline constexpr int tree_item_index(uint32_t data) { return static_cast<int>(data & 0xFFFFFFu); }

}  // namespace corvel
