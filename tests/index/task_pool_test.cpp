// The pool that long lists are read and matched on: every piece runs once,
// and a second caller while a job runs does its pieces itself.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "corpus/task_pool.h"

namespace corvel {
namespace {

TEST(TaskPool, EveryPieceRunsOnce_JobAfterJob) {
  TaskPool& pool = TaskPool::shared();
  std::mt19937 rng(3);
  for (int job = 0; job < 300; ++job) {
    const size_t count = rng() % 40;
    std::vector<std::atomic<int>> ran(count);
    pool.run(count, [&](size_t k) { ran[k].fetch_add(1); });
    for (size_t k = 0; k < count; ++k) ASSERT_EQ(ran[k].load(), 1) << "job " << job << " piece " << k;
  }
}

TEST(TaskPool, CallersOnSeveralThreadsEachGetTheirPiecesRun) {
  TaskPool& pool = TaskPool::shared();
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int c = 0; c < 4; ++c)
    callers.emplace_back([&pool, &wrong, c] {
      for (int job = 0; job < 100; ++job) {
        const size_t count = 1 + static_cast<size_t>(job + c) % 17;
        std::vector<std::atomic<int>> ran(count);
        pool.run(count, [&](size_t k) { ran[k].fetch_add(1); });
        for (size_t k = 0; k < count; ++k) wrong += ran[k].load() != 1;
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace corvel
