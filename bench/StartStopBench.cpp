// Library start and stop from the authored configuration folder of the build's root.
//
// BM_LibraryStart: MyInitialTessaro alone (the five lists read, the live record, the store
// and the seven device records built, the 56 sample arrays allocated), the median of the
// starts. Goal: at most 100 ms.
//
// BM_LibraryStartAndStop: a start and the MyFreeTessaro after it, in Korean; no goal.
//
// The memory that the logger holds is measured after a full run, in the logger's process
// (bench_logger_process, BM_ResidentAfterFullRun): the start alone touches none of its
// sample arrays.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

#include "bench/Goal.h"
#include "tessaro/Tessaro.h"

namespace {

void BM_LibraryStart(benchmark::State& state) {
  const QString root = QStringLiteral(VELTRIN_ROOT_DIR);
  tessaro::LibraryBuffer buffer;
  std::vector<double> ms;
  for (auto _ : state) {
    MySetLibraryBuffer(&buffer);
    int started = 0;
    ms.push_back(bench::TimedMs([&] { started = MyInitialTessaro(root, 1033); }));
    if (started != 1) {
      state.SkipWithError("the library did not start from the build's root");
      break;
    }
    state.PauseTiming();
    MyFreeTessaro();
    state.ResumeTiming();
  }
  bench::ReportGoal(state, "library start, ms", bench::Median(ms), bench::Goal::kAtMost, 100);
}
BENCHMARK(BM_LibraryStart)->Unit(benchmark::kMillisecond);

void BM_LibraryStartAndStop(benchmark::State& state) {
  const QString root = QStringLiteral(VELTRIN_ROOT_DIR);
  tessaro::LibraryBuffer buffer;
  for (auto _ : state) {
    MySetLibraryBuffer(&buffer);
    MyInitialTessaro(root, 1042);
    MyFreeTessaro();
  }
}
BENCHMARK(BM_LibraryStartAndStop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
