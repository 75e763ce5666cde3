// The logger's speed goals: a paint of the skinned view without data at 1920 x 1080, and
// with 8 sensors x 65,536 samples against it; the graph of 65,536 samples against 4,096;
// one worker pass copying 100 new samples for 8 sensors (its waits are outside the pass),
// while the graph shows them against while it does not. Each ratio is measured within one run, the two sides
// timed in turn, so that it holds on any machine. The idle logger is
// measured on the program itself (LoggerProcessBench.cpp).
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
#include "quillet/SampleSummary.h"
#include "quillet/TessaroExports.h"

namespace {

using namespace std::chrono_literals;
using namespace quillet;

// The real library without its receive threads and windows, and without a device: what
// is measured is the logger's own cost.
class LoggerOnly : public LinkedTessaroExports {
 public:
  void MySetParentWnd(QWidget*) override {}
  void MyFreeParentWnd() override {}
  int MyOpenDeviceManager(QWidget*, int) override { return -1; }
};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The median of the ratios of times taken side by side, which a machine busy with other
// work slows alike.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  }
  return Median(r);
}

// Runs `f` and returns its time in milliseconds.
template <typename F>
double Timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

tessaro::SampleRecord* NewArray() { return new tessaro::SampleRecord[tessaro::kSampleArrayLength](); }

// A logger state whose current experiment holds 8 sensors x `count` samples (sines with
// noise of a tenth of the range), all of them in the graph's window.
class EightSensors {
 public:
  explicit EightSensors(int count) : global_(library_), view_(global_, nullptr) {
    auto* e = new tessaro::Experiment;
    e->SensorCount = 8;
    e->DataCount = count;
    std::uint32_t seed = 1;
    for (int s = 0; s < 8; ++s) {
      auto* sensor = new tessaro::ExperimentSensor;
      sensor->RangeMin = 0.0f;
      sensor->RangeMax = 10.0f;
      sensor->Colour = tessaro::Rgb(30 * s, 255 - 30 * s, 128);
      sensor->DataCount = count;
      e->Sensors.push_back(sensor);
      tessaro::SampleRecord* samples = NewArray();
      for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 1.0f;
        samples[i].Value = 5.0f + 4.0f * std::sin(i * 0.001f * (s + 1)) + noise;
      }
      e->SampleArrays.push_back(samples);
    }
    store_.Experiments.push_back(e);
    global_.Buffer.ExperimentStore = &store_;
    global_.Buffer.ExperimentCount = 1;
    global_.Buffer.CurrentExperiment = 0;
    view_.WindowStart = 0;
    view_.WindowCount = count;
  }
  ~EightSensors() {
    global_.Buffer.ExperimentStore = nullptr;
    for (auto* e : store_.Experiments) {
      for (auto* a : e->SampleArrays) delete[] a;
      for (auto* sensor : e->Sensors) delete sensor;
      delete e;
    }
  }
  EightSensors(const EightSensors&) = delete;
  EightSensors& operator=(const EightSensors&) = delete;

  CQuilletView& View() { return view_; }
  void DrawGraph(QImage& image) {
    QPainter painter(&image);
    view_.DrawGraph(painter, CQuilletView::DataArea(image.size()));
  }

 private:
  LoggerOnly library_;
  CMyGlobal global_;
  tessaro::ExperimentStore store_;
  CQuilletView view_;
};

void BM_PaintWithoutData(benchmark::State& state) {
  LoggerOnly library;
  CMyGlobal global(library);
  CQuilletView view(global, nullptr);
  const QSize client(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  view.Compose(client);  // pictures loaded and scaled once, as after the first paint
  for (auto _ : state) {
    QImage image = view.Compose(client);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintWithoutData)->Args({1920, 1080})->Args({799, 599})->Unit(benchmark::kMillisecond);

// The whole view at 1920 x 1080 with 8 sensors x 65,536 samples in the graph, and the same
// paint without data, in turn; goal: `ratio` (with / without, the median of each pair's)
// at most 2.
void BM_PaintWith8Sensors65536AgainstWithoutData(benchmark::State& state) {
  const QSize client(1920, 1080);
  EightSensors full(tessaro::kSampleArrayLength);
  LoggerOnly library;
  CMyGlobal global(library);
  CQuilletView empty(global, nullptr);
  // Pictures scaled and summaries built once, as after the first paint.
  full.View().Compose(client);
  empty.Compose(client);
  std::vector<double> with, without;
  for (auto _ : state) {
    const double w = Timed([&] { benchmark::DoNotOptimize(full.View().Compose(client).constBits()); });
    without.push_back(Timed([&] { benchmark::DoNotOptimize(empty.Compose(client).constBits()); }));
    with.push_back(w);
    state.SetIterationTime(w / 1e3);
  }
  state.counters["with_data_ms"] = Median(with);
  state.counters["without_data_ms"] = Median(without);
  state.counters["ratio"] = MedianRatio(with, without);
}
BENCHMARK(BM_PaintWith8Sensors65536AgainstWithoutData)->UseManualTime()->Unit(benchmark::kMillisecond);

// A worker copying a run into an experiment of 8 sensors, 100 new samples a pass.
class RunningWorker {
 public:
  RunningWorker() : global_(library_), worker_(global_) {
    for (int c = 0; c < tessaro::kLiveChannelCount; ++c) {
      live_.Channels.push_back(new tessaro::ChannelInfo(tessaro::ChannelInfo::Live()));
      live_.SampleArrays.push_back(NewArray());
      for (int i = 0; i < tessaro::kSampleArrayLength; ++i) live_.SampleArrays.back()[i].Value = 0.5f * i;
    }
    e_ = new tessaro::Experiment;
    e_->StopCount = tessaro::kSampleArrayLength;
    e_->SensorCount = 8;
    for (int s = 0; s < 8; ++s) {
      e_->Sensors.push_back(new tessaro::ExperimentSensor);
      e_->Sensors.back()->AutoRange = s % 2;
      e_->SampleArrays.push_back(NewArray());
    }
    store_.Experiments.push_back(e_);
    tessaro::LibraryBuffer& b = global_.Buffer;
    b.LiveData = &live_;
    b.ExperimentStore = &store_;
    b.ExperimentCount = 1;
    b.CurrentExperiment = 0;
    b.DeviceManagerState = 1;
    b.RunState = 1;
    live_.StopCount = tessaro::kSampleArrayLength;
  }
  ~RunningWorker() {
    for (auto* s : e_->Sensors) delete s;
    for (auto* a : e_->SampleArrays) delete[] a;
    delete e_;
    for (auto* c : live_.Channels) delete c;
    for (auto* a : live_.SampleArrays) delete[] a;
    global_.Buffer.LiveData = nullptr;
    global_.Buffer.ExperimentStore = nullptr;
  }
  RunningWorker(const RunningWorker&) = delete;
  RunningWorker& operator=(const RunningWorker&) = delete;

  // The next 100 samples arrived; the run starts again (cleared) before the arrays fill.
  void Arrive() {
    int count = e_->DataCount + 100;
    if (count > tessaro::kSampleArrayLength - 1) {
      e_->DataCount = 0;
      for (auto* s : e_->Sensors) s->DataCount = 0;
      count = 100;
      global_.Summaries.StoreChanged();
    }
    for (int c = 0; c < 8; ++c) live_.Channels[c]->SampleCount = count;
    platform::StoreRelease(live_.SampleCount, count);
  }
  int Pass() { return worker_.Pass(); }
  // What the view does at a paint: each sensor's summary takes in the new samples.
  void TakeIn() {
    for (int s = 0; s < 8; ++s) benchmark::DoNotOptimize(global_.Summaries.For(*e_, s));
  }

 private:
  LoggerOnly library_;
  CMyGlobal global_;
  tessaro::LiveData live_;
  tessaro::ExperimentStore store_;
  tessaro::Experiment* e_ = nullptr;
  CMyGlobalProc worker_;
};

// Passes copying 100 new samples for 8 sensors, in batches of 64 (a paint comes every
// 100 passes): batches after which the graph's view takes the new samples into its
// summaries, and in turn batches with no graph shown, of the same worker. Goal: `ratio`
// (with / without, the median of each pair's) at most 1.05: the summaries are the view's,
// so the worker's pass does not change; `view_us` is what the view spends on each pass's
// samples. Beside them the summary's memory against that of the samples it summarises
// (goal at most 1/8), and against their values alone.
void BM_PassCopying100SamplesFor8Sensors(benchmark::State& state) {
  RunningWorker run;
  constexpr int kBatch = 64;
  std::vector<double> with, without, view;
  bool shownFirst = true;
  for (auto _ : state) {
    double w = 0, wo = 0, v = 0;
    const auto batch = [&](double& time) {
      for (int k = 0; k < kBatch; ++k) {
        run.Arrive();
        time += Timed([&] { benchmark::DoNotOptimize(run.Pass()); });
      }
    };
    const auto shown = [&] {
      batch(w);
      v += Timed([&] { run.TakeIn(); });
    };
    if (shownFirst) {
      shown();
      batch(wo);
    } else {
      batch(wo);
      shown();
    }
    shownFirst = !shownFirst;
    with.push_back(w / kBatch);
    without.push_back(wo / kBatch);
    view.push_back(v / kBatch);
    state.SetIterationTime(w / kBatch / 1e3);  // the time shown is a pass's
  }
  state.counters["with_graph_us"] = Median(with) * 1e3;
  state.counters["without_us"] = Median(without) * 1e3;
  state.counters["view_us"] = Median(view) * 1e3;
  state.counters["ratio"] = MedianRatio(with, without);
  const SampleSummary summary;
  state.counters["summary_per_records"] =
      static_cast<double>(summary.Bytes()) / (tessaro::kSampleArrayLength * sizeof(tessaro::SampleRecord));
  state.counters["summary_per_values"] =
      static_cast<double>(summary.Bytes()) / (tessaro::kSampleArrayLength * sizeof(float));
}
BENCHMARK(BM_PassCopying100SamplesFor8Sensors)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The graph of 8 sensors x 65,536 samples, all in the window (sines with noise of a tenth
// of the range), at 1920 x 1080: drawn column by column (range 0), every segment drawn
// (range 1) for comparison, and column by column with the window moved by a sample before
// each paint (range 2), as while panning, so that every column is worked out afresh.
void BM_DrawGraph8Sensors65536(benchmark::State& state) {
  EightSensors data(tessaro::kSampleArrayLength);
  data.View().Curves =
      state.range(0) == 1 ? CQuilletView::CurveDrawing::kEverySegment : CQuilletView::CurveDrawing::kEnvelope;
  QImage image(QSize(1920, 1080), QImage::Format_RGB32);
  for (auto _ : state) {
    if (state.range(0) == 2) data.View().WindowStart = data.View().WindowStart == 0 ? -1 : 0;
    data.DrawGraph(image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DrawGraph8Sensors65536)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The graph of 8 x 65,536 samples and of 8 x 4,096 samples of the same kind, each all in
// its window, at 1920 x 1080, in turn; goal: `ratio` (65,536 / 4,096, the median of each
// pair's) at most 1.5.
void BM_DrawGraph65536Against4096(benchmark::State& state) {
  EightSensors large(tessaro::kSampleArrayLength), small(4096);
  QImage image(QSize(1920, 1080), QImage::Format_RGB32);
  large.DrawGraph(image);  // the summaries built, as after the first paint
  small.DrawGraph(image);
  std::vector<double> times65536, times4096;
  for (auto _ : state) {
    const double t = Timed([&] { large.DrawGraph(image); });
    times4096.push_back(Timed([&] { small.DrawGraph(image); }));
    times65536.push_back(t);
    benchmark::DoNotOptimize(image.constBits());
    state.SetIterationTime(t / 1e3);
  }
  state.counters["graph_65536_ms"] = Median(times65536);
  state.counters["graph_4096_ms"] = Median(times4096);
  state.counters["ratio"] = MedianRatio(times65536, times4096);
}
BENCHMARK(BM_DrawGraph65536Against4096)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
