#pragma once
// Work shared across a few threads started for it: the builder's steps and
// the pair file's walks, which run once and longer than a pool would pay
// for (the searches use task_pool.h).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace corvel {

// Runs task(i) for every i below count on up to `threads` threads (this one
// among them), each taking the next i when it is done with one. After a
// task throws no further i is started; once all have stopped, the failure
// of the lowest i is thrown here. Every lower i had been started and ran to
// its end, so which failure that is does not depend on how the threads ran.
template <typename Task>
void run_tasks(size_t count, size_t threads, Task&& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  size_t error_at = count;
  std::mutex error_lock;
  auto loop = [&] {
    for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(error_lock);
        if (i < error_at) {
          error = std::current_exception();
          error_at = i;
        }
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

}  // namespace corvel
