/*
 * Picks the thread count from a valid environment override, else the scheduler's affinity mask,
 * else the hardware count.
 */
#include "tools/mkdata/worker_count.h"

#include <sched.h>

#include <cstdlib>
#include <thread>

namespace corvel::mkdata {

size_t worker_count() {
  if (const char* forced = std::getenv("CORVEL_MKDATA_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(forced, &end, 10);
    if (end != forced && *end == '\0' && n > 0 && n <= 1024) return size_t(n);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return size_t(n);
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

}  // namespace corvel::mkdata
