#pragma once
// How many threads the builder shares its work across.
#include <cstddef>

namespace corvel::mkdata {

// The CPUs this process may run on (its affinity mask, so `taskset` and
// container limits are honoured), at least 1. CORVEL_MKDATA_THREADS, when
// set to a positive number, overrides it.
size_t worker_count();

}  // namespace corvel::mkdata
