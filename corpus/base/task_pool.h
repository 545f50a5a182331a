#pragma once
// A few worker threads that a search hands the pieces of one large job to:
// reading and walking the long posting lists of common characters is split
// into ranges that run side by side. One job at a time: a caller that finds
// the pool busy (a search on another thread) runs its pieces itself.
#include <cstddef>
#include <functional>

namespace corvel {

// How many pieces the pool runs at once: the value of
// CORVEL_SEARCH_THREADS when it is set (setting; a whole number, below 1
// giving 1), otherwise the machine's cores; at most 16 either way. A
// setting that is not a number is ignored.
size_t search_width(const char* setting, unsigned cores);

class TaskPool {
 public:
  // The process's pool, its workers started on first use.
  static TaskPool& shared();

  // How many pieces may run at once (the workers and the caller).
  size_t width() const { return workers_ + 1; }

  // Runs piece(0) .. piece(count - 1), on the workers and on the calling
  // thread, and returns when every piece has ended. A piece that throws
  // (std::bad_alloc, say) is caught where it runs, so that a worker never
  // ends the process; the other pieces still run, and run() then throws
  // the first such exception on the calling thread.
  void run(size_t count, const std::function<void(size_t)>& piece);

  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

 private:
  explicit TaskPool(size_t workers);
  ~TaskPool();
  struct State;
  State* state_;
  size_t workers_;
};

}  // namespace corvel
