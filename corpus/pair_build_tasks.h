#pragma once
// The pair file's build shares its walks across threads: each walk is cut
// into tasks that touch disjoint slots, so the bytes do not depend on how
// many threads ran them or in what order.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace corvel::pair_build {

// Runs task(i) for every i below count on up to `threads` threads (this one
// among them), each taking the next task when it is done with one. The
// first exception a task throws stops the others from starting new tasks
// and is thrown here once all have stopped.
template <typename Task>
void run_tasks(size_t count, size_t threads, Task&& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex error_lock;
  auto loop = [&] {
    for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(error_lock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  const size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t h = 0; h < helpers; ++h) {
    try {
      pool.emplace_back(loop);
    } catch (const std::system_error&) {
      break;  // fewer threads: the tasks still all run
    }
  }
  loop();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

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
