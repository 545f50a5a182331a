/*
 * Replaces the global operator new and delete of the whole test program with versions built on
 * malloc and free, and notes the largest size asked for while recording is on. A probe's
 * constructor clears the figure and starts recording, and its destructor stops it. The state is
 * process-wide, so probes must not overlap: a second one clears the first one's figure, and
 * whichever dies first stops recording for both.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> probing{false};
std::atomic<std::size_t> largest_request{0};

void* allocate(std::size_t n) {
  if (probing.load(std::memory_order_relaxed)) {
    std::size_t seen = largest_request.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored something at
    // least as large.
    while (n > seen && !largest_request.compare_exchange_weak(seen, n)) {
    }
  }
  // malloc(0) may return null, but operator new must not, so zero bytes become one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace corvel::testing_support {

AllocationProbe::AllocationProbe() {
  largest_request = 0;
  probing = true;
}
AllocationProbe::~AllocationProbe() { probing = false; }
std::size_t AllocationProbe::largest() const { return largest_request.load(); }

}  // namespace corvel::testing_support
