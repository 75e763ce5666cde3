// The helper threads that share out a paint's curves: every task run once, and all of them
// ended when Run returns, batch after batch, with any number of helpers.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/CurveWorkers.h"

namespace quillet_test {
namespace {

using quillet::CurveWorkers;

// Waits for `done` with a deadline, letting other threads run on a single processor.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(CurveWorkersTest, EveryTaskRunsOnceAndHasEndedWhenRunReturns) {
  for (int helpers : {0, 1, 3, 7}) {
    CurveWorkers workers(helpers);
    EXPECT_EQ(workers.Helpers(), helpers);
    // Many batches one after another: a helper that wakes late takes nothing of the next.
    for (int batch = 0; batch < 200; ++batch) {
      const int count = batch % 11;
      SCOPED_TRACE(testing::Message() << helpers << " helpers, batch " << batch << " of " << count << " tasks");
      // Plain words, read here after Run: they must have been written before it returned.
      std::vector<int> runs(static_cast<std::size_t>(count), 0);
      std::vector<long> sums(static_cast<std::size_t>(count), 0);
      workers.Run(count, [&](int i) {
        ++runs[static_cast<std::size_t>(i)];
        long sum = 0;
        for (int k = 0; k <= 1000 * i; ++k) sum += k;
        sums[static_cast<std::size_t>(i)] = sum;
      });
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1) << "task " << i;
        EXPECT_EQ(sums[static_cast<std::size_t>(i)], 1000L * i * (1000L * i + 1) / 2) << "task " << i;
      }
    }
  }
}

TEST(CurveWorkersTest, RunWaitsForTheTasksOfTheHelpers) {
  // One helper, which holds its task until the caller's has ended: the caller takes the
  // other.
  CurveWorkers workers(1);
  for (int round = 0; round < 20; ++round) {
    // The caller's task holds on until the other has started, so the helper has it; the
    // helper's ends only after the caller's has.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> started{0};
    std::atomic<bool> callerEnded{false}, timedOut{false};
    int fromHelper = 0;
    workers.Run(2, [&](int) {
      started.fetch_add(1);
      if (std::this_thread::get_id() == caller) {
        if (!WaitFor([&] { return started.load() == 2; })) timedOut = true;
        callerEnded = true;
        return;
      }
      if (!WaitFor([&] { return callerEnded.load(); })) timedOut = true;
      long sum = 0;
      for (int k = 0; k < 100000; ++k) sum += k % 7;
      fromHelper = static_cast<int>(sum);
    });
    ASSERT_FALSE(timedOut.load());
    EXPECT_EQ(fromHelper, 299995);
  }
}

TEST(CurveWorkersTest, StartedTasksRunWhileTheCallerWorksOnAndHaveEndedAfterFinish) {
  for (int helpers : {0, 3}) {
    SCOPED_TRACE(testing::Message() << helpers << " helpers");
    CurveWorkers workers(helpers);
    for (int round = 0; round < 20; ++round) {
      std::atomic<int> ran{0};
      std::vector<int> values(8, 0);
      const std::function<void(int)> task = [&](int i) {
        values[static_cast<std::size_t>(i)] = i + 1;
        ran.fetch_add(1);
      };
      workers.Start(8, task);
      // With helpers they take tasks before Finish; without, nothing runs until then.
      if (helpers > 0) {
        ASSERT_TRUE(WaitFor([&] { return ran.load() > 0; }));
      } else {
        EXPECT_EQ(ran.load(), 0);
      }
      workers.Finish();
      EXPECT_EQ(ran.load(), 8);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], i + 1);
    }
  }
}

TEST(CurveWorkersTest, NoHelpersOnOneProcessorAndAtMostTheLimitOnMore) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  const int processors = CPU_COUNT(&all);
  const int helpers = CurveWorkers::HelpersFor(3);
  EXPECT_LE(helpers, 3);
  EXPECT_EQ(helpers > 0, processors > 1);
  EXPECT_EQ(CurveWorkers::HelpersFor(0), 0);
  // Held to one processor, the paint has no helper to wait for.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(CurveWorkers::HelpersFor(3), 0);
  ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
}

}  // namespace
}  // namespace quillet_test
