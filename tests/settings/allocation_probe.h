#pragma once
// The largest single allocation made while a probe is alive, so that a
// test can show that reading a file never asks for more memory than the
// file could describe.
#include <cstddef>

namespace corvel::testing_support {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  std::size_t largest() const;
};

}  // namespace corvel::testing_support
