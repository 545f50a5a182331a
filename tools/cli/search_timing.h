#pragma once
// Timing a search the way the search bar runs it, for corvel-cli search
// --count --repeat: the same search again and again in one process, each
// run timed on its own.
#include <cstddef>
#include <functional>

namespace corvel::cli {

struct SearchTimes {
  double median_us = 0;
  double min_us = 0;
};

// Runs `search` `runs` times (at least 1) and gives the median and the
// fastest run.
SearchTimes time_search(size_t runs, const std::function<void()>& search);

}  // namespace corvel::cli
