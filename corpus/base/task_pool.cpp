#include "corpus/base/task_pool.h"
#include "corpus/base/usable_cpus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvel {

struct TaskPool::State {
  std::mutex busy;  // held by the caller of run() for the whole job
  std::mutex m;
  std::condition_variable wake;
  // A job's pieces are handed out by one ticket word: the job's piece count
  // in bits 20..39 and the next piece in bits 0..19, so that a worker
  // taking a number also learns the count of the job that number belongs
  // to. (With separate words, a worker that took a number just after one
  // job ended could compare it with the next job's count and run a piece
  // of that job twice.) The piece is written before the ticket (release)
  // and read after a number below the count was taken: that job cannot
  // have ended, so it is still the job's piece.
  static constexpr unsigned kCountShift = 20;
  static constexpr uint64_t kPart = (uint64_t{1} << kCountShift) - 1;
  std::atomic<const std::function<void(size_t)>*> piece{nullptr};
  std::atomic<uint64_t> ticket{0};
  std::atomic<size_t> done{0};
  std::atomic<uint64_t> generation{0};
  // The first exception a piece of the job threw, for run() to throw again.
  std::mutex failure_m;
  std::exception_ptr failure;
  bool stop = false;
  std::vector<std::thread> threads;

  void take_pieces() {
    for (;;) {
      const uint64_t t = ticket.fetch_add(1, std::memory_order_acq_rel);
      const size_t k = static_cast<size_t>(t & kPart), count = static_cast<size_t>((t >> kCountShift) & kPart);
      if (k >= count) return;
      run_caught(*piece.load(std::memory_order_acquire), k);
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

  void run_caught(const std::function<void(size_t)>& f, size_t k) {
    try {
      f(k);
    } catch (...) {
      std::lock_guard lock(failure_m);
      if (!failure) failure = std::current_exception();
    }
  }

  void rethrow_failure() {
    std::exception_ptr e;
    {
      std::lock_guard lock(failure_m);
      std::swap(e, failure);
    }
    if (e) std::rethrow_exception(e);
  }

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
};

size_t search_width(const char* setting, unsigned cores) {
  // Searches gained from every core up to the 15 measured; beyond 16 a
  // search's pieces would be too short to hand out.
  constexpr long kWidest = 16;
  long width = static_cast<long>(cores);
  if (setting && *setting) {
    char* end = nullptr;
    errno = 0;
    const long set = std::strtol(setting, &end, 10);
    if (*end == '\0' && errno == 0) width = set;
    else if (*end == '\0' && errno == ERANGE) width = set < 0 ? 1 : kWidest;
  }
  return static_cast<size_t>(std::clamp(width, 1L, kWidest));
}

TaskPool& TaskPool::shared() {
  // CORVEL_SEARCH_THREADS sets the width (1: everything on the caller), for
  // measuring and for machines shared with other work.
  // The default: the CPUs the process may run on (under taskset -c 0,1,
  // two), not the machine's.
  static TaskPool pool(search_width(std::getenv("CORVEL_SEARCH_THREADS"), usable_cpu_count()) - 1);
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
  if (!job.owns_lock() || workers_ == 0 || count == 1 || count >= State::kPart / 2) {
    // On the caller alone, as the pool would: every piece runs, then the
    // first failure is thrown.
    std::exception_ptr failure;
    for (size_t k = 0; k < count; ++k) {
      try {
        piece(k);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return;
  }
  State& s = *state_;
  {
    std::lock_guard lock(s.m);
    s.done.store(0, std::memory_order_relaxed);
    s.piece.store(&piece, std::memory_order_release);
    s.ticket.store(uint64_t{count} << State::kCountShift, std::memory_order_release);
    s.generation.fetch_add(1, std::memory_order_acq_rel);
  }
  s.wake.notify_all();
  s.take_pieces();
  while (s.done.load(std::memory_order_acquire) < count) State::relax();
  // Until the next job resets it, the ticket's next piece stays at or past
  // its count: a worker that comes late takes no piece of this one. (It
  // rises by one per late worker at most, far below the count bits.)
  s.rethrow_failure();
}

}  // namespace corvel
