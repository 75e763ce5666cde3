// The logger's speed and memory goals: what a person waits for while the logger draws its
// graph (a pan, a load, a repaint), and what the worker's pass and the view's take-in of
// its samples cost. Each ratio is measured within one run, the two sides timed in turn
// (alternately first), the median of the pairs' ratios, so that it holds on any machine.
// The idle logger is measured on the program itself (LoggerProcessBench.cpp).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "bench/Goal.h"
#include "platform/SharedWord.h"
#include "quillet/CurveRaster.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "quillet/SampleSummary.h"
#include "quillet/TessaroExports.h"

namespace {

using namespace quillet;
using bench::Goal;

// The real library without its receive threads and windows, and without a device: what
// is measured is the logger's own cost.
class LoggerOnly : public LinkedTessaroExports {
 public:
  void MySetParentWnd(QWidget*) override {}
  void MyFreeParentWnd() override {}
  int MyOpenDeviceManager(QWidget*, int) override { return -1; }
};

constexpr int kSensors = 8;
const QSize kClient(1920, 1080);

tessaro::SampleRecord* NewArray() { return new tessaro::SampleRecord[tessaro::kSampleArrayLength](); }

// Sensor s's colour, as its curve is drawn.
QRgb CurveColour(int s) { return qRgb(30 * s, 255 - 30 * s, 128); }

// Sensor s's samples: a sine with noise of a tenth of the range 0 .. 10.
void FillSamples(tessaro::SampleRecord* samples, int s, int count) {
  std::uint32_t seed = 1 + static_cast<std::uint32_t>(s);
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    samples[i].Value = 5.0f + 4.0f * std::sin(static_cast<float>(i) * 0.001f * static_cast<float>(s + 1)) + noise;
  }
}

void Describe(tessaro::ExperimentSensor& sensor, int s) {
  sensor.RangeMin = sensor.BaseMin = 0.0f;
  sensor.RangeMax = sensor.BaseMax = 10.0f;
  sensor.Colour = tessaro::Rgb(qRed(CurveColour(s)), qGreen(CurveColour(s)), qBlue(CurveColour(s)));
}

// A logger state whose current experiment holds 8 sensors x `count` samples, all of them
// in the graph's window.
class EightSensors {
 public:
  explicit EightSensors(int count) : global_(library_), view_(global_, nullptr) {
    auto* e = new tessaro::Experiment;
    e->SensorCount = kSensors;
    e->DataCount = count;
    for (int s = 0; s < kSensors; ++s) {
      auto* sensor = new tessaro::ExperimentSensor;
      Describe(*sensor, s);
      sensor->DataCount = count;
      e->Sensors.push_back(sensor);
      e->SampleArrays.push_back(NewArray());
      FillSamples(e->SampleArrays.back(), s, count);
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
  // The window moved by one sample, as each step of a pan does: every column's samples
  // change.
  void Pan() { view_.WindowStart = view_.WindowStart == 0 ? -1 : 0; }
  // The store's samples replaced, as a load does: every summary starts again.
  void Load() { global_.Summaries.StoreChanged(); }
  // Every sample's value read, as the columns of a pan read them.
  void ReadRecords() {
    const tessaro::Experiment& e = *store_.Experiments[0];
    for (int s = 0; s < kSensors; ++s) {
      benchmark::DoNotOptimize(SampleSummary::Scan(e.SampleArrays[static_cast<std::size_t>(s)], 0, e.DataCount - 1));
    }
  }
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

// The view of a logger without an experiment.
struct WithoutData {
  LoggerOnly library;
  CMyGlobal global{library};
  CQuilletView view{global, nullptr};
};

enum class Change { kPan, kLoad, kRepaint };

void Before(EightSensors& data, Change change) {
  if (change == Change::kPan) data.Pan();
  if (change == Change::kLoad) data.Load();
}

// Times `a` and `b` in turn, each first every other call, into `ta` and `tb`.
template <typename A, typename B>
void SideBySide(bool aFirst, A&& a, B&& b, std::vector<double>& ta, std::vector<double>& tb) {
  if (aFirst) {
    ta.push_back(bench::TimedMs(a));
    tb.push_back(bench::TimedMs(b));
  } else {
    tb.push_back(bench::TimedMs(b));
    ta.push_back(bench::TimedMs(a));
  }
}

// The whole view without data, at 1920 x 1080 and at the skin's size: a figure, the time
// the views with data are held against.
void BM_PaintWithoutData(benchmark::State& state) {
  WithoutData empty;
  const QSize client(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  empty.view.Compose(client);  // pictures loaded and scaled once, as after the first paint
  for (auto _ : state) benchmark::DoNotOptimize(empty.view.Compose(client).constBits());
}
BENCHMARK(BM_PaintWithoutData)->Args({1920, 1080})->Args({799, 599})->Unit(benchmark::kMillisecond);

// The graph (frame, grid, labels, curves) of 8 sensors x 65,536 samples and of 8 x 4,096
// samples of the same kind, each all in its window, at 1920 x 1080, in turn. A column of
// the plot holds about 42 samples against 2 or 3.
//  pan:     the window moved by one sample before each paint, so every column's samples
//           and extent are worked out afresh, as while the person drags the graph.
//           Goal: 65,536 at most 1.3x 4,096.
//  load:    every summary started again before each paint, as after a load, so every
//           column is worked out afresh and the summaries' blocks are taken in as far as
//           the columns use them (none at this size). Goal: at most 1.3x.
//  repaint: nothing changed (another window over the logger's, or a paint without new
//           samples): every column is kept from the paint before. Goal: at most 1.1x,
//           since a kept column costs the same whatever its number of samples; a repaint
//           that worked the columns out again would show it.
void BM_Graph65536Against4096(benchmark::State& state, Change change, const std::string& what, double limit) {
  EightSensors large(tessaro::kSampleArrayLength), small(4096);
  QImage image(kClient, QImage::Format_RGB32);
  large.DrawGraph(image);  // summaries and columns built, as after the first paint
  small.DrawGraph(image);
  std::vector<double> times65536, times4096;
  bool largeFirst = true;
  for (auto _ : state) {
    Before(large, change);
    Before(small, change);
    SideBySide(largeFirst, [&] { large.DrawGraph(image); }, [&] { small.DrawGraph(image); }, times65536, times4096);
    largeFirst = !largeFirst;
    benchmark::DoNotOptimize(image.constBits());
    state.SetIterationTime(times65536.back() / 1e3);
  }
  state.counters["graph_65536_ms"] = bench::Median(times65536);
  state.counters["graph_4096_ms"] = bench::Median(times4096);
  bench::ReportGoal(state, what + ": graph of 65,536 / 4,096 samples", bench::MedianRatio(times65536, times4096),
                    Goal::kAtMost, limit);
}
BENCHMARK_CAPTURE(BM_Graph65536Against4096, pan, Change::kPan, "pan", 1.3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Graph65536Against4096, load, Change::kLoad, "load", 1.3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Graph65536Against4096, repaint, Change::kRepaint, "repaint", 1.1)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The runs of the curves' pixels in `picture`, column by column: sensor s's pixels are
// those in its colour.
struct MarkedRun {
  QRect Rect;
  std::uint8_t Mark;
};
std::vector<MarkedRun> CurveRuns(const QImage& picture, const QRect& plot) {
  std::vector<std::uint8_t> marks(static_cast<std::size_t>(plot.width()) * static_cast<std::size_t>(plot.height()));
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = plot.left(); x <= plot.right(); ++x) {
      for (int s = 0; s < kSensors; ++s) {
        if ((line[x] & 0xFFFFFFu) == (CurveColour(s) & 0xFFFFFFu)) {
          marks[static_cast<std::size_t>(x - plot.left()) * static_cast<std::size_t>(plot.height()) +
                static_cast<std::size_t>(y - plot.top())] = static_cast<std::uint8_t>(s + 1);
        }
      }
    }
  }
  std::vector<MarkedRun> runs;
  for (int x = 0; x < plot.width(); ++x) {
    const std::uint8_t* column = marks.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(plot.height());
    for (int y = 0; y < plot.height();) {
      int end = y + 1;
      while (end < plot.height() && column[end] == column[y]) ++end;
      if (column[y] != 0) runs.push_back({QRect(plot.left() + x, plot.top() + y, 1, end - y), column[y]});
      y = end;
    }
  }
  return runs;
}

// The whole view at 1920 x 1080 with 8 sensors x 65,536 samples in the graph, and the same
// view without data, in turn; pan, load and repaint as for the graph above. Goal: with
// data at most 2.5x without.
// Beside it, timed after each pair: the pass that writes the curves' pixels into the
// picture alone (each pixel once, in its curve's colour, from the runs of the finished
// picture, one run to a pixel), on a data-less paint's picture. `floor` is (without data
// + that pass) / without data, the ratio the view would have if everything else the
// curves need took no time; `rest_ms` is what the paint with data takes beyond the
// data-less paint and that pass. For the pan and the load, `records_ms` is a plain read
// of the values of the 8 x 65,536 records, every one of which their columns read at this
// width (about 42 to a column), and `floor_records` is (without data + the pixel pass +
// that read) / without data: what is left above it is the columns' and the curves' own
// work.
void BM_View65536AgainstWithoutData(benchmark::State& state, Change change, const std::string& what) {
  EightSensors full(tessaro::kSampleArrayLength);
  WithoutData empty;
  const QRect plot = CQuilletView::PlotOf(CQuilletView::DataArea(kClient));
  // Pictures scaled, columns worked out, as after the first paint; the curves' pixels.
  const std::vector<MarkedRun> runs = CurveRuns(full.View().Compose(kClient), plot);
  empty.view.Compose(kClient);
  QRgb colours[256] = {};
  for (int s = 0; s < kSensors; ++s) colours[s + 1] = CurveColour(s) | 0xFF000000u;
  CurveRaster raster;
  std::vector<double> with, without, pixels, records, floors, floorsWithRecords;
  bool withFirst = true;
  for (auto _ : state) {
    Before(full, change);
    SideBySide(withFirst, [&] { benchmark::DoNotOptimize(full.View().Compose(kClient).constBits()); },
               [&] { benchmark::DoNotOptimize(empty.view.Compose(kClient).constBits()); }, with, without);
    withFirst = !withFirst;
    state.SetIterationTime(with.back() / 1e3);
    state.PauseTiming();
    QImage image = empty.view.Compose(kClient);
    raster.Begin(plot, image.size());
    for (const MarkedRun& r : runs) raster.Fill(r.Rect, r.Mark);
    pixels.push_back(bench::TimedMs([&] { raster.Paint(image, colours); }));
    benchmark::DoNotOptimize(image.constBits());
    floors.push_back((without.back() + pixels.back()) / without.back());
    if (change != Change::kRepaint) {
      records.push_back(bench::TimedMs([&] { full.ReadRecords(); }));
      floorsWithRecords.push_back((without.back() + pixels.back() + records.back()) / without.back());
    }
    state.ResumeTiming();
  }
  state.counters["with_data_ms"] = bench::Median(with);
  state.counters["without_data_ms"] = bench::Median(without);
  state.counters["pixels_ms"] = bench::Median(pixels);
  state.counters["floor"] = bench::Median(floors);
  state.counters["rest_ms"] = bench::Median(with) - bench::Median(without) - bench::Median(pixels);
  if (!records.empty()) {
    state.counters["records_ms"] = bench::Median(records);
    state.counters["floor_records"] = bench::Median(floorsWithRecords);
  }
  bench::ReportGoal(state, what + ": view with 8 x 65,536 samples / without data", bench::MedianRatio(with, without),
                    Goal::kAtMost, 2.5);
}
BENCHMARK_CAPTURE(BM_View65536AgainstWithoutData, pan, Change::kPan, "pan")
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_View65536AgainstWithoutData, load, Change::kLoad, "load")
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_View65536AgainstWithoutData, repaint, Change::kRepaint, "repaint")
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference drawing of the graph of 8 x 65,536 samples at 1920 x 1080: every segment
// stroked by the painter, whose picture the column drawing reproduces. A figure only, to
// set the column drawing against.
void BM_DrawGraph8Sensors65536EverySegment(benchmark::State& state) {
  EightSensors data(tessaro::kSampleArrayLength);
  data.View().Curves = CQuilletView::CurveDrawing::kEverySegment;
  QImage image(kClient, QImage::Format_RGB32);
  for (auto _ : state) {
    data.DrawGraph(image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DrawGraph8Sensors65536EverySegment)->Unit(benchmark::kMillisecond);

// A run into an experiment of 8 sensors (half of them auto-ranged), 100 new samples a
// worker pass, shown in the view's graph; the run starts again (cleared) before the
// arrays fill. Beside the worker's arrays, twins of the same size and contents, into
// which a plain copy copies the same samples as the pass.
class RunningWorker {
 public:
  static constexpr int kPerPass = 100;

  RunningWorker() : global_(library_), worker_(global_), view_(global_, nullptr) {
    for (int c = 0; c < tessaro::kLiveChannelCount; ++c) {
      live_.Channels.push_back(new tessaro::ChannelInfo(tessaro::ChannelInfo::Live()));
      live_.SampleArrays.push_back(NewArray());
      FillSamples(live_.SampleArrays.back(), c % kSensors, tessaro::kSampleArrayLength);
    }
    e_ = new tessaro::Experiment;
    e_->StopCount = tessaro::kSampleArrayLength;
    e_->SensorCount = kSensors;
    for (int s = 0; s < kSensors; ++s) {
      e_->Sensors.push_back(new tessaro::ExperimentSensor);
      Describe(*e_->Sensors.back(), s);
      e_->Sensors.back()->AutoRange = s % 2;
      e_->SampleArrays.push_back(NewArray());
      copyFrom_.push_back(NewArray());
      FillSamples(copyFrom_.back(), s, tessaro::kSampleArrayLength);
      copyTo_.push_back(NewArray());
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
    view_.WindowStart = 0;
    view_.WindowCount = tessaro::kSampleArrayLength;  // the stop count, as during a run
  }
  ~RunningWorker() {
    for (auto* s : e_->Sensors) delete s;
    for (auto* a : e_->SampleArrays) delete[] a;
    delete e_;
    for (auto* c : live_.Channels) delete c;
    for (auto* a : live_.SampleArrays) delete[] a;
    for (auto* a : copyFrom_) delete[] a;
    for (auto* a : copyTo_) delete[] a;
    global_.Buffer.LiveData = nullptr;
    global_.Buffer.ExperimentStore = nullptr;
  }
  RunningWorker(const RunningWorker&) = delete;
  RunningWorker& operator=(const RunningWorker&) = delete;

  // The next 100 samples arrived.
  void Arrive() {
    int count = e_->DataCount + kPerPass;
    if (count > tessaro::kSampleArrayLength - 1) {
      e_->DataCount = 0;
      for (auto* s : e_->Sensors) s->DataCount = 0;
      count = kPerPass;
      global_.Summaries.StoreChanged();
    }
    for (int c = 0; c < kSensors; ++c) live_.Channels[c]->SampleCount = count;
    platform::StoreRelease(live_.SampleCount, count);
    from_ = e_->DataCount;
    to_ = count;
  }
  int Pass() { return worker_.Pass(); }
  // The samples the pass copies, copied plainly between the twins.
  void PlainCopy() {
    for (int s = 0; s < kSensors; ++s) {
      const tessaro::SampleRecord* source = copyFrom_[static_cast<std::size_t>(s)];
      tessaro::SampleRecord* target = copyTo_[static_cast<std::size_t>(s)];
      for (int i = from_; i < to_; ++i) target[i].Value = source[i].Value;
    }
    benchmark::ClobberMemory();
  }
  // Each sensor's summary takes in the new samples.
  void TakeIn() {
    for (int s = 0; s < kSensors; ++s) benchmark::DoNotOptimize(global_.Summaries.For(*e_, s));
  }
  QImage Paint() { return view_.Compose(kClient); }

 private:
  LoggerOnly library_;
  CMyGlobal global_;
  tessaro::LiveData live_;
  tessaro::ExperimentStore store_;
  tessaro::Experiment* e_ = nullptr;
  std::vector<tessaro::SampleRecord*> copyFrom_, copyTo_;
  int from_ = 0, to_ = 0;  // the samples that arrived last
  CMyGlobalProc worker_;
  CQuilletView view_;
};

// One worker pass copying 100 new samples for 8 sensors, and a plain copy of the same
// samples (the value of each record, record by record, between arrays of the same kind
// and as far from the cache), in turn. Goal: the pass at most 1.6x the copy, from what
// the pass must do beyond it: compare each value of an auto-ranged sensor (half of them
// here) with its range's two bounds, shared words that stay in the cache, at most the
// copy's work again for those values (+0.5); and a fixed part of a few dozen shared words
// (the busy-flag handshake, the published counts, the run state), about a tenth of the
// copy of 800 values (+0.1). The time shown is the pass's.
// Both sides take a few microseconds, and how their 32 arrays fall into the caches
// changes from one allocation of them to the next, which moved the figure of a single
// allocation between runs: the run and its arrays are made anew every 4,096 pairs, so the
// median is over many placements.
void BM_WorkerPassAgainstPlainCopy(benchmark::State& state) {
  constexpr int kPairsAPlacement = 4096;
  auto run = std::make_unique<RunningWorker>();
  std::vector<double> pass, copy;
  bool passFirst = true;
  int pairs = 0;
  for (auto _ : state) {
    if (++pairs % kPairsAPlacement == 0) {
      state.PauseTiming();
      run.reset();
      run = std::make_unique<RunningWorker>();
      state.ResumeTiming();
    }
    run->Arrive();
    SideBySide(passFirst, [&] { benchmark::DoNotOptimize(run->Pass()); }, [&] { run->PlainCopy(); }, pass, copy);
    passFirst = !passFirst;
    state.SetIterationTime(pass.back() / 1e3);
  }
  state.counters["pass_us"] = bench::Median(pass) * 1e3;
  state.counters["copy_us"] = bench::Median(copy) * 1e3;
  bench::ReportGoal(state, "worker's pass / plain copy of its samples", bench::MedianRatio(pass, copy), Goal::kAtMost,
                    1.6);
}
BENCHMARK(BM_WorkerPassAgainstPlainCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same run shown in the view at 1920 x 1080, a paint every 100 passes (the view's
// timer ticks every 100 ms, the worker passes every millisecond): the GUI thread's cost of
// taking the 10,000 new samples of each of the 8 sensors into the summaries' blocks,
// against the paint that follows (the columns of the new samples, the curves' pixels, the
// rest of the view). The graph's columns take the samples in when they use the blocks
// (runs of 64 samples or more: at this size a column holds about 42 samples, so here
// the paint leaves them); the cost is the same wherever it falls, so it is taken in first, in
// one go. Goal: the take-in at most a tenth of the paint.
void BM_TakeInAgainstPaint(benchmark::State& state) {
  RunningWorker run;
  run.TakeIn();
  run.Paint();  // pictures scaled, as after the first paint
  std::vector<double> takeIn, paint;
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) {
      run.Arrive();
      run.Pass();
    }
    takeIn.push_back(bench::TimedMs([&] { run.TakeIn(); }));
    paint.push_back(bench::TimedMs([&] { benchmark::DoNotOptimize(run.Paint().constBits()); }));
    state.SetIterationTime(takeIn.back() / 1e3);
  }
  state.counters["take_in_ms"] = bench::Median(takeIn);
  state.counters["paint_ms"] = bench::Median(paint);
  bench::ReportGoal(state, "take-in of a paint's new samples / the paint", bench::MedianRatio(takeIn, paint),
                    Goal::kAtMost, 0.1);
}
BENCHMARK(BM_TakeInAgainstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The memory of one sensor's summary against that of the 65,536 records it summarises.
// Goal: at most an eighth. Beside it, against their values alone (a figure).
void BM_SummaryMemory(benchmark::State& state) {
  const SampleSummary summary;
  for (auto _ : state) benchmark::DoNotOptimize(summary.Bytes());
  const double records = tessaro::kSampleArrayLength * sizeof(tessaro::SampleRecord);
  state.counters["summary_bytes"] = static_cast<double>(summary.Bytes());
  state.counters["summary_per_values"] = static_cast<double>(summary.Bytes()) / (tessaro::kSampleArrayLength * sizeof(float));
  bench::ReportGoal(state, "summary / its samples' records", static_cast<double>(summary.Bytes()) / records,
                    Goal::kAtMost, 1.0 / 8);
}
BENCHMARK(BM_SummaryMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
