// Saving and loading a full store in the binary experiment file: 8 experiments of 8
// sensors with 65,536 samples each (about 100 MB). Goal: both at least half the speed
// of writing and reading the same bytes with a plain buffered stream in the same folder,
// each pair of rounds taken in turn. The stream read fills a buffer allocated for it, as a
// load must fill the store's arrays; the read into a buffer kept between rounds shows the
// bare copy, and appending empty experiments the part of a load that is the store's own
// allocation.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <vector>

#include "bench/Goal.h"
#include "tessaro/Tessaro.h"

namespace {

constexpr int kExperiments = 8;
constexpr int kSensors = 8;
constexpr int kSamples = tessaro::kSampleArrayLength;

class FullStore {
 public:
  FullStore() {
    buffer_.ExperimentStore = &store_;
    MySetLibraryBuffer(&buffer_);
    for (int e = 0; e < kExperiments; ++e) {
      const int position = MyAddExperiment(kSamples, QStringLiteral("Run %1").arg(e));
      MyAddExperimentInfo(position);
      tessaro::Experiment& x = *store_.Experiments[position];
      x.DataCount = kSamples;
      for (int s = 0; s < kSensors; ++s) {
        MyAddSensor(position, kSamples);
        x.Sensors[s]->DataCount = kSamples;
        for (int i = 0; i < kSamples; ++i) x.SampleArrays[s][i].Value = static_cast<float>(e * s + i) * 0.001f;
      }
    }
    path_ = dir_.filePath(QStringLiteral("store.vxk"));
    streamPath_ = dir_.filePath(QStringLiteral("stream.bin"));
    MyFileExperiment(0, path_, 1, 2);
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray all = file.readAll();
      bytes_.assign(all.begin(), all.end());
    }
    std::ofstream(streamPath_.toStdString(), std::ios::binary).write(bytes_.data(), Size());
  }
  ~FullStore() {
    MyClearExperiment();
    MySetLibraryBuffer(nullptr);
  }

  const QString& Path() const { return path_; }
  std::string StreamPath() const { return streamPath_.toStdString(); }
  const std::vector<char>& Bytes() const { return bytes_; }
  std::streamsize Size() const { return static_cast<std::streamsize>(bytes_.size()); }

 private:
  tessaro::LibraryBuffer buffer_;
  tessaro::ExperimentStore store_;
  QTemporaryDir dir_;
  QString path_;
  QString streamPath_;
  std::vector<char> bytes_;
};

FullStore& Store() {
  static FullStore store;
  return store;
}

// Each side's time of one round, the two taken in turn and their order swapped every
// round, so that a change of the machine's load or of the page cache meets both alike.
template <typename Program, typename Stream>
void InTurn(benchmark::State& state, Program&& program, Stream&& stream, const char* what) {
  FullStore& store = Store();
  std::vector<double> programMs, streamMs;
  bool programFirst = true;
  for (auto _ : state) {
    double p = 0, q = 0;
    if (programFirst) {
      p = program();
      q = bench::TimedMs(stream);
    } else {
      q = bench::TimedMs(stream);
      p = program();
    }
    if (p < 0) {
      state.SkipWithError("the program's side failed");
      return;
    }
    programFirst = !programFirst;
    programMs.push_back(p);
    streamMs.push_back(q);
    state.SetIterationTime(p / 1e3);
  }
  state.SetBytesProcessed(state.iterations() * store.Size());
  state.counters["program_ms"] = bench::Median(programMs);
  state.counters["stream_ms"] = bench::Median(streamMs);
  // At least half the stream's speed: the program takes at most twice its time.
  bench::ReportGoal(state, what, bench::MedianRatio(programMs, streamMs), bench::Goal::kAtMost, 2.0);
}

// The save of the full store against writing its bytes with a plain buffered stream.
void BM_SaveAgainstStreamWrite(benchmark::State& state) {
  FullStore& store = Store();
  InTurn(
      state,
      [&] {
        int result = 0;
        const double ms = bench::TimedMs([&] { result = MyFileExperiment(0, store.Path(), 1, 2); });
        return result == 1 ? ms : -1.0;
      },
      [&] {
        std::ofstream out(store.StreamPath(), std::ios::binary | std::ios::trunc);
        out.write(store.Bytes().data(), store.Size());
      },
      "save time / stream write time");
}
BENCHMARK(BM_SaveAgainstStreamWrite)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// The load of the full store (into an emptied store, which is not timed) against reading
// its bytes with a plain buffered stream into a buffer allocated for them, as a load must
// fill arrays of its own.
void BM_LoadAgainstStreamRead(benchmark::State& state) {
  FullStore& store = Store();
  InTurn(
      state,
      [&] {
        MyClearExperiment();
        int result = 0;
        const double ms = bench::TimedMs([&] { result = MyFileExperiment(0, store.Path(), 0, 2); });
        return result == 1 ? ms : -1.0;
      },
      [&] {
        auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(store.Size()));
        std::ifstream in(store.StreamPath(), std::ios::binary);
        in.read(data.get(), store.Size());
        benchmark::DoNotOptimize(data.get());
      },
      "load time / stream read time");
}
BENCHMARK(BM_LoadAgainstStreamRead)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// What a load cannot avoid: the experiments and sensors it appends, with their arrays.
void BM_AppendEmptyExperiments(benchmark::State& state) {
  Store();
  for (auto _ : state) {
    state.PauseTiming();
    MyClearExperiment();
    state.ResumeTiming();
    for (int e = 0; e < kExperiments; ++e) {
      const int position = MyAddExperiment(100, QString());
      for (int s = 0; s < kSensors; ++s) MyAddSensor(position, 100);
    }
  }
}
BENCHMARK(BM_AppendEmptyExperiments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare copy: a read into a buffer kept between rounds.
void BM_StreamReadIntoKeptBuffer(benchmark::State& state) {
  FullStore& store = Store();
  std::vector<char> data(static_cast<std::size_t>(store.Size()));
  for (auto _ : state) {
    std::ifstream in(store.StreamPath(), std::ios::binary);
    in.read(data.data(), store.Size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * store.Size());
}
BENCHMARK(BM_StreamReadIntoKeptBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
