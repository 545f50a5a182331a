#include "corpus/base/scratch_memory.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace corvel {
namespace {

// Enough for the lists and columns of a long phrase of common characters.
constexpr size_t kKeepAtMost = 128u << 20;
// A large block starts with its own size, so that it is kept under the size
// it really has, whatever size it was last asked for.
constexpr size_t kHeader = 64;

struct Kept {
  std::mutex m;
  std::multimap<size_t, unsigned char*> blocks;  // by size
  size_t bytes = 0;
};

Kept& kept() {
  // Never destroyed: blocks may be released by objects that outlive statics.
  static Kept* k = new Kept;
  return *k;
}

// Blocks left before scratch_acquire fails; negative: never fails.
std::atomic<long> blocks_before_failure{-1};

bool failing_for_testing() {
  long left = blocks_before_failure.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return true;
    if (blocks_before_failure.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return false;
  }
  return false;
}

}  // namespace

void scratch_fail_after_for_testing(long blocks) noexcept {
  blocks_before_failure.store(blocks < 0 ? -1 : blocks, std::memory_order_relaxed);
}

void* scratch_acquire(size_t bytes) noexcept {
  if (bytes < kScratchFrom) return std::malloc(bytes == 0 ? 1 : bytes);
  if (failing_for_testing()) return nullptr;
  Kept& k = kept();
  {
    std::lock_guard lock(k.m);
    // The smallest kept block that fits, unless it is far larger than asked.
    auto it = k.blocks.lower_bound(bytes);
    if (it != k.blocks.end() && it->first / 4 <= bytes) {
      unsigned char* p = it->second;
      k.bytes -= it->first;
      k.blocks.erase(it);
      return p + kHeader;
    }
  }
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  auto* p = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
  if (!p) return nullptr;
  *reinterpret_cast<size_t*>(p) = bytes;
  return p + kHeader;
}

void scratch_release(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kScratchFrom) {
    std::free(block);
    return;
  }
  unsigned char* p = static_cast<unsigned char*>(block) - kHeader;
  const size_t size = *reinterpret_cast<size_t*>(p);
  Kept& k = kept();
  std::lock_guard lock(k.m);
  if (k.bytes + size > kKeepAtMost) {
    std::free(p);
    return;
  }
  k.blocks.emplace(size, p);
  k.bytes += size;
}

}  // namespace corvel
