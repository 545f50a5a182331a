#include "task_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvel {

struct TaskPool::State {
  std::mutex busy;  // held by the caller of run() for the whole job
  std::mutex m;
  std::condition_variable wake;
  // Written before `next` is reset (release); a worker reads them after
  // taking a number from `next`, so it sees the job that number belongs to.
  std::atomic<const std::function<void(size_t)>*> piece{nullptr};
  std::atomic<size_t> count{0};
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<uint64_t> generation{0};
  bool stop = false;
  std::vector<std::thread> threads;

  void take_pieces() {
    for (;;) {
      const size_t k = next.fetch_add(1, std::memory_order_acq_rel);
      if (k >= count.load(std::memory_order_acquire)) return;
      (*piece.load(std::memory_order_acquire))(k);
      done.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  void work() {
    uint64_t seen = 0;
    for (;;) {
      // A search runs its reading and its matching as two jobs in quick
      // succession: spinning a little first saves the wake-up between them.
      const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      while (generation.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < spin_until)
        std::this_thread::yield();
      {
        std::unique_lock lock(m);
        wake.wait(lock, [&] { return stop || generation.load(std::memory_order_acquire) != seen; });
        if (stop) return;
        seen = generation.load(std::memory_order_acquire);
      }
      take_pieces();
    }
  }
};

TaskPool& TaskPool::shared() {
  static TaskPool pool([] {
    const unsigned cores = std::thread::hardware_concurrency();
    // Beyond a few threads the reads only contend for memory bandwidth.
    return static_cast<size_t>(std::clamp(cores, 1u, 8u) - 1);
  }());
  return pool;
}

TaskPool::TaskPool(size_t workers) : state_(new State), workers_(workers) {
  for (size_t i = 0; i < workers_; ++i) state_->threads.emplace_back([s = state_] { s->work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(state_->m);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->threads) t.join();
  delete state_;
}

void TaskPool::run(size_t count, const std::function<void(size_t)>& piece) {
  if (count == 0) return;
  std::unique_lock job(state_->busy, std::try_to_lock);
  if (!job.owns_lock() || workers_ == 0 || count == 1) {
    for (size_t k = 0; k < count; ++k) piece(k);
    return;
  }
  State& s = *state_;
  {
    std::lock_guard lock(s.m);
    s.done.store(0, std::memory_order_relaxed);
    s.piece.store(&piece, std::memory_order_release);
    s.count.store(count, std::memory_order_release);
    s.next.store(0, std::memory_order_release);
    s.generation.fetch_add(1, std::memory_order_acq_rel);
  }
  s.wake.notify_all();
  s.take_pieces();
  while (s.done.load(std::memory_order_acquire) < count) std::this_thread::yield();
  // Until the next job resets it, `next` stays past `count`: a worker that
  // comes late takes no piece of this one.
}

}  // namespace corvel
