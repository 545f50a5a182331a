/*
 * Times a callback on the steady clock and sorts the durations for the median.
 */
#include "cli/search_timing.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace corvel::cli {

SearchTimes time_search(size_t runs, const std::function<void()>& search) {
  std::vector<double> us;
  us.reserve(runs);
  // Zero still runs once, so front() has an element.
  for (size_t k = 0; k < std::max<size_t>(runs, 1); ++k) {
    const auto start = std::chrono::steady_clock::now();
    search();
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  const size_t n = us.size();
  // Times of 3, 5, 9 and 11 give (5 + 9) / 2 = 7.
  return {n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2, us.front()};
}

}  // namespace corvel::cli
