// The logger's speed goals: a paint of the skinned view without data at 1920 x 1080 and
// one worker pass copying 100 new samples for 8 sensors (its waits are outside the pass).
// The idle logger's processor time is measured on the program itself
// (LoggerProcessBench.cpp).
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

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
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

tessaro::SampleRecord* NewArray() { return new tessaro::SampleRecord[tessaro::kSampleArrayLength](); }

void BM_PassCopying100SamplesFor8Sensors(benchmark::State& state) {
  LoggerOnly library;
  CMyGlobal global(library);
  tessaro::LiveData live;
  tessaro::ExperimentStore store;
  for (int c = 0; c < tessaro::kLiveChannelCount; ++c) {
    live.Channels.push_back(new tessaro::ChannelInfo(tessaro::ChannelInfo::Live()));
    live.SampleArrays.push_back(NewArray());
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) live.SampleArrays.back()[i].Value = 0.5f * i;
  }
  auto* e = new tessaro::Experiment;
  e->StopCount = tessaro::kSampleArrayLength;
  e->SensorCount = 8;
  for (int s = 0; s < 8; ++s) {
    e->Sensors.push_back(new tessaro::ExperimentSensor);
    e->Sensors.back()->AutoRange = s % 2;
    e->SampleArrays.push_back(NewArray());
  }
  store.Experiments.push_back(e);
  tessaro::LibraryBuffer& b = global.Buffer;
  b.LiveData = &live;
  b.ExperimentStore = &store;
  b.ExperimentCount = 1;
  b.CurrentExperiment = 0;
  b.DeviceManagerState = 1;
  b.RunState = 1;
  live.StopCount = tessaro::kSampleArrayLength;
  CMyGlobalProc worker(global);
  for (auto _ : state) {
    // 100 new samples since the last pass.
    int count = e->DataCount + 100;
    if (count > tessaro::kSampleArrayLength - 1) {
      e->DataCount = 0;
      count = 100;
    }
    for (int c = 0; c < 8; ++c) live.Channels[c]->SampleCount = count;
    platform::StoreRelease(live.SampleCount, count);
    benchmark::DoNotOptimize(worker.Pass());
  }
  for (auto* s : e->Sensors) delete s;
  for (auto* a : e->SampleArrays) delete[] a;
  delete e;
  for (auto* c : live.Channels) delete c;
  for (auto* a : live.SampleArrays) delete[] a;
  b.LiveData = nullptr;
  b.ExperimentStore = nullptr;
}
BENCHMARK(BM_PassCopying100SamplesFor8Sensors)->Unit(benchmark::kMicrosecond);

// The graph of 8 sensors x 65,536 samples, all in the window (sines with noise of a tenth
// of the range), at 1920 x 1080: drawn column by column (range 0), and every segment drawn
// (range 1) for comparison.
void BM_DrawGraph8Sensors65536(benchmark::State& state) {
  LoggerOnly library;
  CMyGlobal global(library);
  tessaro::ExperimentStore store;
  auto* e = new tessaro::Experiment;
  e->SensorCount = 8;
  e->DataCount = tessaro::kSampleArrayLength;
  std::uint32_t seed = 1;
  for (int s = 0; s < 8; ++s) {
    auto* sensor = new tessaro::ExperimentSensor;
    sensor->RangeMin = 0.0f;
    sensor->RangeMax = 10.0f;
    sensor->Colour = tessaro::Rgb(30 * s, 255 - 30 * s, 128);
    sensor->DataCount = tessaro::kSampleArrayLength;
    e->Sensors.push_back(sensor);
    tessaro::SampleRecord* samples = NewArray();
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 1.0f;
      samples[i].Value = 5.0f + 4.0f * std::sin(i * 0.001f * (s + 1)) + noise;
    }
    e->SampleArrays.push_back(samples);
  }
  store.Experiments.push_back(e);
  global.Buffer.ExperimentStore = &store;
  global.Buffer.ExperimentCount = 1;
  global.Buffer.CurrentExperiment = 0;
  CQuilletView view(global, nullptr);
  view.WindowStart = 0;
  view.WindowCount = tessaro::kSampleArrayLength;
  view.Curves = state.range(0) == 0 ? CQuilletView::CurveDrawing::kEnvelope : CQuilletView::CurveDrawing::kEverySegment;
  const QSize client(1920, 1080);
  QImage image(client, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    view.DrawGraph(painter, CQuilletView::DataArea(client));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  global.Buffer.ExperimentStore = nullptr;
  for (auto* a : e->SampleArrays) delete[] a;
  for (auto* sensor : e->Sensors) delete sensor;
  delete e;
}
BENCHMARK(BM_DrawGraph8Sensors65536)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
