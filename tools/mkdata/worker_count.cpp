/*
 * Picks the thread count: the environment override when the whole string parses as 1 to 1024,
 * otherwise the usable CPU count.
 */
#include "tools/mkdata/worker_count.h"

#include <cstdlib>

#include "corpus/base/usable_cpus.h"

namespace corvel::mkdata {

size_t worker_count() {
  if (const char* forced = std::getenv("CORVEL_MKDATA_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(forced, &end, 10);
    if (end != forced && *end == '\0' && n > 0 && n <= 1024) return size_t(n);
  }
  return usable_cpu_count();
}

}  // namespace corvel::mkdata
