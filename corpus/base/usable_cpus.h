#pragma once
// How many CPUs this process may run on: its affinity mask (taskset, a
// container's CPU set), not the machine's count.
namespace corvel {

// At least 1.
unsigned usable_cpu_count();

}  // namespace corvel
