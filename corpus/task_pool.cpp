#include "task_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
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
      // A search hands over its reading and then its matching in quick
      // succession: a worker that has just finished a job watches for the
      // next one for a while before it goes to sleep.
      const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
      uint64_t now_seen = generation.load(std::memory_order_acquire);
      for (unsigned k = 0; now_seen == seen; ++k) {
        if ((k & 63) == 0 && std::chrono::steady_clock::now() >= spin_until) break;
        relax();
        now_seen = generation.load(std::memory_order_acquire);
      }
      if (now_seen == seen) {
        std::unique_lock lock(m);
        wake.wait(lock, [&] { return stop || generation.load(std::memory_order_acquire) != seen; });
        if (stop) return;
        now_seen = generation.load(std::memory_order_acquire);
      }
      seen = now_seen;
      take_pieces();
    }
  }

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
};

TaskPool& TaskPool::shared() {
  static TaskPool pool([] {
    unsigned cores = std::thread::hardware_concurrency();
    // CORVEL_SEARCH_THREADS sets the width (1: everything on the caller),
    // for measuring and for machines shared with other work.
    if (const char* set = std::getenv("CORVEL_SEARCH_THREADS")) cores = static_cast<unsigned>(std::atoi(set));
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
  while (s.done.load(std::memory_order_acquire) < count) State::relax();
  // Until the next job resets it, `next` stays past `count`: a worker that
  // comes late takes no piece of this one.
}

}  // namespace corvel
