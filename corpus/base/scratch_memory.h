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
// For the tests of running out of memory: after `blocks` more blocks of at
// least kScratchFrom bytes, every further one fails (null) until this is
// called again; a negative count fails none.
void scratch_fail_after_for_testing(long blocks) noexcept;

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
