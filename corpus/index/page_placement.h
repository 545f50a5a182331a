#pragma once
// Where the large arrays of a search lie within a page. A loop that reads
// one array while it writes another runs many times slower on some
// processors when the written one lies a few bytes ahead of the read one
// within a page; so does a copy (a read from the file into memory) whose
// target runs a few bytes ahead of its source. The posting columns, the
// word file and the candidates of the phrase match are therefore allocated
// with spare room and placed within it by the functions below.
#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr size_t kPageBytes = 4096;
inline constexpr size_t kPageWords = kPageBytes / sizeof(uint32_t);

// The spare values of type T an array is allocated with so that it can be
// placed at any offset within a page: one page of them.
template <typename T>
inline constexpr size_t kPlacementSpare = kPageBytes / sizeof(T);

// Of the kPlacementSpare<T> values from p on, the one that lies at the same
// offset within a page as byte `byte_offset` of a file (where the values
// are read from). p must be aligned for T.
template <typename T>
T* at_page_offset_of(T* p, uint64_t byte_offset) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  return p + static_cast<size_t>((byte_offset - at) % kPageBytes) / sizeof(T);
}

// Of the kPlacementSpare<uint32_t> words from p on, the one that lies half
// a page from `other` within a page: for an array written while `other` is
// read. p must be 4-byte aligned.
inline uint32_t* half_a_page_from(uint32_t* p, const void* other) {
  const uintptr_t want = (reinterpret_cast<uintptr_t>(other) + kPageBytes / 2) % kPageBytes;
  const uintptr_t have = reinterpret_cast<uintptr_t>(p) % kPageBytes;
  return p + ((want - have) % kPageBytes) / sizeof(uint32_t);
}

}  // namespace corvel
