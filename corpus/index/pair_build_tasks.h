#pragma once
// The pair file's build shares its walks across threads (run_tasks): each
// walk is cut into tasks that touch disjoint slots, so the bytes do not
// depend on how many threads ran them or in what order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "corpus/base/run_tasks.h"

namespace corvel::pair_build {

// Cuts 1 .. weight.size() - 1 into at most `wanted` runs of about equal
// weight (weight[0] is not used); bounds[j] .. bounds[j + 1] is run j.
inline std::vector<size_t> weighted_runs(const std::vector<uint64_t>& weight, size_t wanted) {
  uint64_t total = 0;
  for (size_t i = 1; i < weight.size(); ++i) total += weight[i];
  std::vector<size_t> bounds{1};
  uint64_t sum = 0;
  size_t run = 1;
  for (size_t i = 1; i < weight.size(); ++i) {
    sum += weight[i];
    if (run < wanted && i + 1 < weight.size() && sum * wanted >= total * run) {
      bounds.push_back(i + 1);
      ++run;
    }
  }
  bounds.push_back(weight.size());
  return bounds;
}

}  // namespace corvel::pair_build
