// The pool that long lists are read and matched on: every piece runs once,
// and a second caller while a job runs does its pieces itself. And the
// threads the builder starts for a step (run_tasks).
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include "corpus/base/run_tasks.h"
#include "corpus/base/task_pool.h"
#include "corpus/base/usable_cpus.h"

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

TEST(TaskPool, APieceThatRunsOutOfMemory_IsCaughtAndThrownOnTheCaller) {
  // On a worker an escaping exception would end the process.
  TaskPool& pool = TaskPool::shared();
  for (size_t count : {size_t{1}, size_t{3}, size_t{40}}) {
    std::vector<std::atomic<int>> ran(count);
    EXPECT_THROW(pool.run(count,
                          [&](size_t k) {
                            ran[k].fetch_add(1);
                            if (k == count / 2) throw std::bad_alloc();
                          }),
                 std::bad_alloc);
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(ran[k].load(), 1) << count << " " << k;
    // The next job runs as usual.
    std::atomic<size_t> after{0};
    EXPECT_NO_THROW(pool.run(count, [&](size_t) { after.fetch_add(1); }));
    EXPECT_EQ(after.load(), count);
  }
}

TEST(RunTasks, EveryTaskRunsOnce_AndTheLowestFailureIsThrown) {
  for (size_t threads : {1u, 2u, 8u}) {
    std::vector<std::atomic<int>> ran(100);
    run_tasks(ran.size(), threads, [&](size_t i) { ran[i].fetch_add(1); });
    for (size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i].load(), 1) << threads << " threads, task " << i;
    // Tasks 10 and 20 fail, 20 perhaps first in time: 10 is the one thrown
    // however the threads ran, and every task below it ran.
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> below(10);
      try {
        run_tasks(100, threads, [&](size_t i) {
          if (i < 10) below[i].fetch_add(1);
          if (i == 10 || i == 20) throw std::runtime_error(std::to_string(i));
        });
        FAIL() << "no failure thrown";
      } catch (const std::runtime_error& e) {
        ASSERT_STREQ(e.what(), "10") << threads << " threads";
      }
      for (size_t i = 0; i < below.size(); ++i) ASSERT_EQ(below[i].load(), 1) << threads << " threads, task " << i;
    }
  }
}

TEST(TaskPool, SearchWidth_FromTheSettingOrTheCores) {
  struct Case {
    const char* setting;
    unsigned cores;
    size_t width;
  };
  const Case cases[] = {
      {nullptr, 8, 8},  {nullptr, 0, 1},  {nullptr, 64, 16}, {"1", 8, 1},     {"4", 1, 4},
      {"-1", 8, 1},     {"-3", 8, 1},     {"0", 8, 1},       {"40", 8, 16},   {"abc", 6, 6},
      {"4x", 6, 6},     {"", 6, 6},       {"-99999999999999999999", 8, 1},  {"99999999999999999999", 8, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search_width(c.setting, c.cores), c.width) << (c.setting ? c.setting : "(unset)") << " " << c.cores;
}

TEST(TaskPool, UsableCpus_FollowTheAffinityMask) {
  // Run on a thread of its own, so that narrowing its mask leaves the
  // test's other threads alone.
  std::thread([] {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned before = usable_cpu_count();
    EXPECT_EQ(before, static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_cpu_count(), 1u);
    sched_setaffinity(0, sizeof all, &all);
  }).join();
}

}  // namespace
}  // namespace corvel
