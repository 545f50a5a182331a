#pragma once
// Memory for the large, short-lived arrays of a search (posting lists read
// from the file, their columns, candidates, results). Freed blocks are kept
// for the next search: fresh pages cost a fault each on first touch, and
// for the lists of common characters those faults would cost more than
// reading and matching the lists. Only memory is kept, never what a search
// found.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace corvel {

// Blocks of at least kScratchFrom bytes come from the kept ones; smaller
// ones are plain allocations. Thread-safe. Null when memory runs out.
inline constexpr size_t kScratchFrom = 64 * 1024;
void* scratch_acquire(size_t bytes) noexcept;
void scratch_release(void* block, size_t bytes) noexcept;

// An array of n uninitialised values whose memory goes back to the kept
// blocks when the last owner lets go. Null when memory runs out.
template <typename T>
std::shared_ptr<T[]> scratch_array(size_t n) {
  if (n > SIZE_MAX / sizeof(T)) return nullptr;
  const size_t bytes = n == 0 ? sizeof(T) : n * sizeof(T);
  T* p = static_cast<T*>(scratch_acquire(bytes));
  if (!p) return nullptr;
  return std::shared_ptr<T[]>(p, [bytes](T* q) { scratch_release(q, bytes); });
}

// Of the 1024 words from p on, the one that lies half a page from `other`
// within a page. A loop that reads one array while writing another runs
// many times slower on some processors when the written one lies a few
// bytes ahead of the read one within a page; arrays allocated with 1024
// spare words are placed with this. p must be 4-byte aligned.
inline uint32_t* half_a_page_from(uint32_t* p, const void* other) {
  const uintptr_t want = (reinterpret_cast<uintptr_t>(other) + 2048) % 4096;
  const uintptr_t have = reinterpret_cast<uintptr_t>(p) % 4096;
  return p + ((want - have) % 4096) / 4;
}

// For std::vector: kept blocks, and no zeroing on resize (every element a
// search hands back is written).
template <typename T>
struct ScratchAllocator {
  using value_type = T;
  ScratchAllocator() = default;
  template <typename U>
  ScratchAllocator(const ScratchAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = scratch_acquire(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { scratch_release(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <typename U>
  bool operator==(const ScratchAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace corvel
