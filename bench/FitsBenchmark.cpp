// Statistics and fits over the largest sample array, through the library's exports, as
// the analysis dialogs wait for them. Goals (the median round): statistics and the linear
// fit under 1 ms each, the order-6 polynomial fit under 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Goal.h"
#include "tessaro/Tessaro.h"

namespace {

constexpr int kSamples = 65536;

// A slow wave with a little ripple, far from zero like a pressure or temperature trace.
const std::vector<float>& Signal() {
  static const std::vector<float> values = [] {
    std::vector<float> v(kSamples);
    for (int i = 0; i < kSamples; ++i) {
      v[static_cast<std::size_t>(i)] = static_cast<float>(1013.25 + 20 * std::sin(i * 1e-4) + 0.05 * std::sin(i * 0.7));
    }
    return v;
  }();
  return values;
}

void BM_StatisticsData(benchmark::State& state) {
  const std::vector<float>& y = Signal();
  float results[16];
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(bench::TimedMs([&] {
      benchmark::DoNotOptimize(MyStatisticsData(0.001f, 0, kSamples - 1, kSamples, results, y.data()));
      benchmark::ClobberMemory();
    }));
  }
  bench::ReportGoal(state, "median ms", bench::Median(ms), bench::Goal::kAtMost, 1.0);
}
BENCHMARK(BM_StatisticsData)->Unit(benchmark::kMicrosecond);

void BM_LinearSquaresFit(benchmark::State& state) {
  const std::vector<float>& y = Signal();
  float results[16];
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(bench::TimedMs([&] {
      benchmark::DoNotOptimize(MyLinearSquaresFit(0, kSamples - 1, kSamples, results, y.data()));
      benchmark::ClobberMemory();
    }));
  }
  bench::ReportGoal(state, "median ms", bench::Median(ms), bench::Goal::kAtMost, 1.0);
}
BENCHMARK(BM_LinearSquaresFit)->Unit(benchmark::kMicrosecond);

void BM_PolynomialFitOrder6(benchmark::State& state) {
  const std::vector<float>& y = Signal();
  float results[16];
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(bench::TimedMs([&] {
      benchmark::DoNotOptimize(MyPolynomialFit(6, 0, kSamples - 1, kSamples, results, y.data()));
      benchmark::ClobberMemory();
    }));
  }
  bench::ReportGoal(state, "median ms", bench::Median(ms), bench::Goal::kAtMost, 5.0);
}
BENCHMARK(BM_PolynomialFitOrder6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
