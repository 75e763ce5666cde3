// Processor time of the five started and activated receive threads without any device,
// against five bare loops that only sleep the same pauses, measured side by side in one
// run: the pauses are what the threads must cost, the work around them next to nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/Goal.h"
#include "tessaro/Tessaro.h"

namespace {

using namespace std::chrono_literals;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The pause of each receiver's pass without a device: serial interface (no port), USB
// sensors, network logger, GPS (no port), virtual input.
constexpr int kPausesMs[] = {25, 1, 25, 25, 5};

double BareLoops(std::chrono::milliseconds window) {
  std::atomic<int> run{1};
  const double before = ProcessCpuSeconds();
  std::vector<std::thread> loops;
  for (int pause : kPausesMs) {
    loops.emplace_back([&run, pause] {
      while (run.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    });
  }
  std::this_thread::sleep_for(window);
  run = 0;
  for (auto& t : loops) t.join();
  return ProcessCpuSeconds() - before;
}

double ReceiveThreads(std::chrono::milliseconds window) {
  const double before = ProcessCpuSeconds();
  MySetParentWnd(nullptr);
  std::this_thread::sleep_for(window);
  MyFreeParentWnd();
  return ProcessCpuSeconds() - before;
}

// Eight pairs of one-second windows, each pair's two sides taken in turn and their order
// swapped every pair; goal: the median of the pairs' ratios (threads / bare) at most 1.2.
void BM_ReceiveThreadsAgainstBareLoops(benchmark::State& state) {
  std::vector<double> bare, threads;
  for (auto _ : state) {
    for (int pair = 0; pair < 8; ++pair) {
      if (pair % 2 == 0) {
        bare.push_back(BareLoops(1000ms));
        threads.push_back(ReceiveThreads(1000ms));
      } else {
        threads.push_back(ReceiveThreads(1000ms));
        bare.push_back(BareLoops(1000ms));
      }
    }
  }
  state.counters["bare_cpu_ms"] = bench::Median(bare) * 1000.0;
  state.counters["threads_cpu_ms"] = bench::Median(threads) * 1000.0;
  bench::ReportGoal(state, "threads / bare loops, processor time", bench::MedianRatio(threads, bare),
                    bench::Goal::kAtMost, 1.2);
}
BENCHMARK(BM_ReceiveThreadsAgainstBareLoops)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
