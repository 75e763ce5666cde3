// The graph's sample summaries: extents from blocks against the samples themselves, the
// blocks a summary covers as it grows, the slots the view keeps per sensor, and a run
// streaming in while the GUI thread paints and reads.
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>

#include "platform/SharedWord.h"
#include "quillet/CurveSummaries.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "quillet/SampleSummary.h"
#include "quillet/tests/StoreFixture.h"
#include "tessaro/BusyFlag.h"

namespace quillet_test {
namespace {

using namespace std::chrono_literals;
constexpr int kLength = tessaro::kSampleArrayLength;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBlock = 1 << SampleSummary::kBlockShift[0];
constexpr int kMiddle = 1 << SampleSummary::kBlockShift[1];
constexpr int kLarge = 1 << SampleSummary::kBlockShift[2];

// Samples that whole blocks cover out of `count`.
constexpr int CoveredOf(int count) { return count / kBlock * kBlock; }

std::unique_ptr<SampleRecord[]> Samples(const std::function<float(int)>& f) {
  std::unique_ptr<SampleRecord[]> a(new SampleRecord[kLength]());
  for (int i = 0; i < kLength; ++i) a[i].Value = f(i);
  return a;
}

void ExpectSameExtent(const SampleSummary::Extent& got, const SampleSummary::Extent& want) {
  EXPECT_EQ(got.Gap, want.Gap);
  if (want.Gap) return;
  EXPECT_EQ(got.Min, want.Min);
  EXPECT_EQ(got.Max, want.Max);
}

// Runs that start and end inside blocks of every level, on them, across them, and past
// what the summary covers, each against the samples scanned one by one.
TEST(SampleSummaryTest, ExtentsEqualTheSamplesScanned) {
  std::mt19937 random(11);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  struct Data {
    const char* name;
    std::function<float(int)> value;
  };
  const Data data[] = {
      {"noise", [&](int) { return noise(random); }},
      {"a ramp", [](int i) { return static_cast<float>(i); }},
      {"falling, with infinities", [](int i) { return i % 777 == 5 ? (i % 2 ? kInf : -kInf) : -0.5f * i; }},
      {"NaNs in a few blocks", [&](int i) { return i == 40 || i == 9000 || i == 40000 ? kNaN : noise(random); }},
      {"signed zeros", [](int i) { return i % 2 ? 0.0f : -0.0f; }},
  };
  struct Run {
    int first, last;
  };
  const Run runs[] = {
      {0, 0},
      {0, kBlock - 1},
      {0, kBlock},
      {1, kBlock - 2},
      {kBlock - 1, kBlock},
      {kBlock + 1, kMiddle + 3},
      {kMiddle - 1, kMiddle},
      {kMiddle - 5, kLarge + kMiddle + 3},
      {kLarge - 1, kLarge},
      {kLarge - 2, 3 * kLarge + 7},
      {100, 65000},
      {0, kLength - 1},
      {37, 37},
      {40, 40},
      {41, 8999},
      {9001, 39999},
      {1000, 1000 + kBlock - 1},
      {65500, kLength - 1},
  };
  for (const Data& d : data) {
    const auto samples = Samples(d.value);
    // Covered whole, partly, and not at all; built in pieces that end inside blocks.
    for (int count : {kLength, 20000, 8200, 31, 0}) {
      SCOPED_TRACE(testing::Message() << d.name << ", " << count << " covered");
      SampleSummary summary;
      for (int upTo : {7, 100, 511, 4000, 8193, count}) summary.Extend(samples.get(), std::min(upTo, count));
      EXPECT_EQ(summary.Covered(), CoveredOf(count));
      for (const Run& r : runs) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
        ExpectSameExtent(summary.Of(samples.get(), r.first, r.last), SampleSummary::Scan(samples.get(), r.first, r.last));
      }
    }
  }
}

TEST(SampleSummaryTest, ScanFindsBoundsAndGaps) {
  const auto samples = Samples([](int i) {
    const float values[] = {3.0f, -2.0f, 7.5f, kNaN, 1.0f, kInf, -kInf};
    return values[i % 7];
  });
  struct Case {
    int first, last;
    float min, max;
    bool gap;
  };
  const Case cases[] = {{0, 0, 3.0f, 3.0f, false}, {0, 2, -2.0f, 7.5f, false}, {1, 1, -2.0f, -2.0f, false},
                        {2, 3, 0, 0, true},        {4, 5, 1.0f, kInf, false},   {4, 7, -kInf, kInf, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    ExpectSameExtent(SampleSummary::Scan(samples.get(), c.first, c.last), {c.min, c.max, c.gap});
  }
}

TEST(SampleSummaryTest, ResetStartsAgainAndTakesAnEighthOfTheValues) {
  const auto ramp = Samples([](int i) { return static_cast<float>(i); });
  const auto flat = Samples([](int) { return 2.0f; });
  SampleSummary summary;
  summary.Extend(ramp.get(), 5000);
  summary.Reset();
  EXPECT_EQ(summary.Covered(), 0);
  summary.Extend(flat.get(), 5000);
  ExpectSameExtent(summary.Of(flat.get(), 0, 4999), {2.0f, 2.0f, false});
  summary.Extend(flat.get(), 100);  // a smaller count takes nothing back
  EXPECT_EQ(summary.Covered(), CoveredOf(5000));
  // An eighth of the samples' values alone, let alone of their records.
  EXPECT_LE(summary.Bytes() * 8, kLength * sizeof(float));
}

// The slots: a sensor's summary follows its published count, and is rebuilt when the
// experiment, its array, the store's generation or the sensor's count says so.
class CurveSummariesTest : public ::testing::Test {
 protected:
  CurveSummariesTest() : global_(library_), store_(global_.Buffer) {}
  tessaro::Experiment& Make(int sensors, std::function<float(int)> f, int count) {
    tessaro::Experiment& e = store_.Experiment(store_.Add(kLength, sensors));
    for (int j = 0; j < sensors; ++j) {
      for (int i = 0; i < kLength; ++i) e.SampleArrays[j][i].Value = f(i) + static_cast<float>(j);
      e.Sensors[j]->DataCount = count;
    }
    e.DataCount = count;
    return e;
  }
  static SampleSummary::Extent Whole(const SampleSummary* s, const tessaro::Experiment& e, int j) {
    return s->Of(e.SampleArrays[j], 0, e.Sensors[j]->DataCount - 1);
  }

  NullExports library_;
  CMyGlobal global_;
  HandStore store_;
  CurveSummaries summaries_;
};

TEST_F(CurveSummariesTest, EachSensorsSummaryFollowsItsSamples) {
  tessaro::Experiment& e = Make(2, [](int i) { return static_cast<float>(i % 100); }, 1000);
  EXPECT_EQ(summaries_.For(e, 2), nullptr) << "no sensor record";
  EXPECT_EQ(summaries_.For(e, 1)->Covered(), CoveredOf(1000));
  // The worker's new samples are taken in: as many as asked (the graph's columns take in
  // the rest as they use the blocks), then all.
  e.Sensors[1]->DataCount = 5120;
  EXPECT_EQ(summaries_.For(e, 1, 0)->Covered(), CoveredOf(1000));
  EXPECT_EQ(summaries_.For(e, 1, 3000)->Covered(), CoveredOf(3000));
  EXPECT_EQ(summaries_.For(e, 1)->Covered(), 5120);
  EXPECT_EQ(summaries_.For(e, 0)->Covered(), CoveredOf(1000)) << "each sensor by its own count";
  // Values rewritten in place under the same count: only a store change tells.
  for (int i = 0; i < kLength; ++i) e.SampleArrays[1][i].Value = 500.0f;
  ExpectSameExtent(Whole(summaries_.For(e, 1), e, 1), {1.0f, 100.0f, false});  // the old blocks
  summaries_.StoreChanged();
  ExpectSameExtent(Whole(summaries_.For(e, 1), e, 1), {500.0f, 500.0f, false});
  // A sensor cleared to fewer samples than covered: rebuilt.
  for (int i = 0; i < kLength; ++i) e.SampleArrays[1][i].Value = -1.0f;
  e.Sensors[1]->DataCount = 40;
  ExpectSameExtent(Whole(summaries_.For(e, 1), e, 1), {-1.0f, -1.0f, false});
  EXPECT_EQ(summaries_.For(e, 1)->Covered(), CoveredOf(40));
  // Another experiment in the slot, then another array for the sensor.
  tessaro::Experiment& other = Make(2, [](int) { return 7.0f; }, 300);
  ExpectSameExtent(Whole(summaries_.For(other, 1), other, 1), {8.0f, 8.0f, false});
  EXPECT_EQ(summaries_.For(other, 1)->Covered(), CoveredOf(300));
  std::swap(other.SampleArrays[0], other.SampleArrays[1]);
  ExpectSameExtent(Whole(summaries_.For(other, 1), other, 1), {7.0f, 7.0f, false});
}

// The wrappers around the library's calls that may load, clear, add or delete
// experiments mark the store changed; the others do not.
TEST_F(CurveSummariesTest, StoreChangingCallsMarkTheStoreChanged) {
  tessaro::Experiment& e = Make(1, [](int) { return 1.0f; }, 128);
  struct Case {
    const char* call;
    std::function<void(CMyGlobal&)> make;
    bool changes;
  };
  const Case cases[] = {
      {"load", [](CMyGlobal& g) { g.MyFileExperiment(0, QStringLiteral("x.vxk"), 0, 2); }, true},
      {"clear current buffer", [](CMyGlobal& g) { g.MyClearCurrentBuffer(); }, true},
      {"add experiment", [](CMyGlobal& g) { g.MyAddExperiment(100, QString()); }, true},
      {"clear experiments", [](CMyGlobal& g) { g.MyClearExperiment(); }, true},
      {"clear experiment buffer", [](CMyGlobal& g) { g.MyClearExperimentBuffer(0, 0); }, true},
      {"memory info", [](CMyGlobal& g) { g.MyShowMemoryInfo(0, 0, 0); }, true},
      {"memory data", [](CMyGlobal& g) { g.MyStopMemoryData(0, 0, 0); }, true},
      {"start", [](CMyGlobal& g) { g.MyStartAllDevice(0); }, true},
      {"device manager", [](CMyGlobal& g) { g.MyOpenDeviceManager(nullptr, 0); }, true},
      {"connect", [](CMyGlobal& g) { g.MyConnectDevice(0); }, true},
      {"a string", [](CMyGlobal& g) { g.MyGetResourceString(0, 6, 1, QStringLiteral("Time(s)")); }, false},
      {"stop", [](CMyGlobal& g) { g.MyStopAllDevice(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    for (int i = 0; i < kLength; ++i) e.SampleArrays[0][i].Value = 1.0f;
    global_.Summaries.StoreChanged();
    ASSERT_EQ(Whole(global_.Summaries.For(e, 0), e, 0).Max, 1.0f);
    for (int i = 0; i < kLength; ++i) e.SampleArrays[0][i].Value = 2.0f;
    c.make(global_);
    EXPECT_EQ(Whole(global_.Summaries.For(e, 0), e, 0).Max, c.changes ? 2.0f : 1.0f);
  }
}

// A run streams in through the live record and the worker's thread while the GUI thread
// paints the view and reads the summaries as the view does; halfway the run is cleared and starts
// again with other values, written over the old ones in place. Every extent read equals
// the published samples scanned; under ThreadSanitizer a sample read before its count is
// published would show.
TEST_F(CurveSummariesTest, ARunStreamingInWhileTheViewReads) {
  const int e = store_.Add(kLength, 4);
  global_.Buffer.CurrentExperiment = e;
  global_.Buffer.DeviceManagerState = 2;
  global_.Buffer.RunState = 1;
  store_.Live().StopCount = kLength;
  store_.Live().ActiveChannelCount = 4;
  std::atomic<bool> feeding{true};
  std::atomic<int> held{0};  // 1 asked, 2 holding
  std::atomic<float> offset{0.0f};
  std::atomic<bool> restarted{false};
  std::thread receiver([&] {
    int count = 0;
    while (feeding.load()) {
      if (held.load() != 0) {
        held.store(2);
        while (held.load() != 0) std::this_thread::sleep_for(100us);
        count = 0;
        restarted.store(true);
      }
      // The first pass waits a little past halfway for the clear, however slowly the GUI
      // thread is scheduled on a loaded machine.
      const int limit = restarted.load() ? kLength : kLength / 2 + 64;
      for (int k = 0; k < 64 && count < limit; ++k, ++count) {
        for (int c = 0; c < 4; ++c) {
          const float v = std::sin(count * 0.01f) * (c + 1) + (count % 97 == 0 ? 3.0f : 0.0f) + offset.load();
          store_.Live().SampleArrays[c][count].Value = v;
          platform::StoreRelease(store_.Live().Channels[c]->SampleCount, count + 1);
        }
        platform::StoreRelease(store_.Live().SampleCount, count + 1);
      }
      std::this_thread::sleep_for(100us);
    }
  });
  CMyGlobalProc worker(global_);
  CQuilletView view(global_, nullptr);
  view.WindowCount = kLength;
  ASSERT_TRUE(worker.Start(nullptr));
  tessaro::Experiment& ex = store_.Experiment(e);
  int reads = 0;
  bool cleared = false;
  const auto deadline = std::chrono::steady_clock::now() + 50s;
  while (platform::LoadAcquire(ex.DataCount) < kLength && std::chrono::steady_clock::now() < deadline) {
    if (!cleared && platform::LoadAcquire(ex.DataCount) > kLength / 2) {
      // As Start does it: the receive side quiet, the worker held out, the counts cleared.
      held.store(1);
      while (held.load() != 2) std::this_thread::sleep_for(100us);
      {
        const tessaro::BusyHold hold(&global_.Buffer, 0ms, 0ms);
        worker.ClearExperimentData(e, -1);
      }
      offset.store(10.0f);
      held.store(0);
      cleared = true;
    }
    // The whole view painted meanwhile, as the frame's timer has it painted.
    view.Compose(QSize(799, 599));
    for (int j = 0; j < 4; ++j) {
      const int count = platform::LoadAcquire(ex.Sensors[j]->DataCount);
      const SampleSummary* s = global_.Summaries.For(ex, j);
      if (count < 2) continue;
      const int first = reads * 7919 % (count - 1);
      SCOPED_TRACE(testing::Message() << "sensor " << j << ", " << first << ".." << count - 1);
      ExpectSameExtent(s->Of(ex.SampleArrays[j], first, count - 1),
                       SampleSummary::Scan(ex.SampleArrays[j], first, count - 1));
      ++reads;
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(cleared);
  EXPECT_EQ(platform::LoadAcquire(ex.DataCount), kLength);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(worker.Stop(), 1);
  EXPECT_TRUE(worker.WaitFor(5s));
  feeding = false;
  receiver.join();
  const SampleSummary* s = global_.Summaries.For(ex, 3);
  EXPECT_EQ(s->Covered(), kLength);
  ExpectSameExtent(s->Of(ex.SampleArrays[3], 0, kLength - 1), SampleSummary::Scan(ex.SampleArrays[3], 0, kLength - 1));
  EXPECT_GT(s->Of(ex.SampleArrays[3], 0, kLength - 1).Min, 5.0f) << "only the values after the clear";
  // The curves as every segment would draw them.
  auto graph = [&] {
    QImage image(QSize(799, 599), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.DrawGraph(painter, CQuilletView::DataArea(image.size()));
    return image;
  };
  const QImage envelope = graph();
  view.Curves = CQuilletView::CurveDrawing::kEverySegment;
  EXPECT_EQ(envelope, graph());
}

}  // namespace
}  // namespace quillet_test
