#include "corpus/base/usable_cpus.h"

#include <sched.h>

#include <thread>

namespace corvel {

unsigned usable_cpu_count() {
  // A set large enough for any machine this runs on; CPU_ALLOC sizes it.
  constexpr int kMaxCpus = 4096;
  cpu_set_t* set = CPU_ALLOC(kMaxCpus);
  if (set) {
    const size_t bytes = CPU_ALLOC_SIZE(kMaxCpus);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int n = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      if (n > 0) return static_cast<unsigned>(n);
    } else {
      CPU_FREE(set);
    }
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace corvel
