// A sensor's display range is a word of two threads: the worker widens it while samples
// arrive (auto range), the GUI thread resets it, sets it through the range dialog, zooms
// it and paints with it. Here both run at once; under ThreadSanitizer a plain access on
// either side shows as a race.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SharedWord.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

using namespace std::chrono_literals;

// The range dialog confirmed with -5 .. 5 at once.
class RangeExports : public NullExports {
 public:
  int MySettingRange(QWidget*, int, float* minimum, float* maximum, QString, QString) override {
    *minimum = -5.0f;
    *maximum = 5.0f;
    return 1;
  }
};

class SharedRangeTest : public ::testing::Test {
 protected:
  SharedRangeTest() : global_(library_), store_(global_.Buffer), view_(global_, nullptr), worker_(global_) {}

  RangeExports library_;
  CMyGlobal global_;
  HandStore store_;
  CQuilletView view_;
  CMyGlobalProc worker_;
};

TEST_F(SharedRangeTest, GuiResetsAndSetsTheRangeWhileTheWorkerAutoRanges) {
  constexpr int kStop = 60000;
  constexpr int kSensors = 2;
  tessaro::LibraryBuffer& b = global_.Buffer;
  const int index = store_.Add(kStop, kSensors);
  tessaro::Experiment& e = store_.Experiment(index);
  for (tessaro::ExperimentSensor* s : e.Sensors) {
    s->AutoRange = 1;
    s->BaseMin = s->RangeMin = 0.0f;
    s->BaseMax = s->RangeMax = 10.0f;
  }
  b.CurrentExperiment = index;
  b.DeviceManagerState = 2;
  store_.Live().StopCount = kStop;
  view_.WindowStart = 0;
  view_.WindowCount = 200;
  platform::StoreRelease(b.RunState, 1);

  // The receiver runs ahead of the GUI thread by two rounds' samples at most, so that the
  // run lasts every round however slow the painting is. The allowance is relaxed: it must
  // not order the GUI thread's range writes before the worker's, which is the words' job.
  constexpr int kRounds = 60;
  constexpr int kPerRound = 50;
  std::atomic<int> allowed{2 * kPerRound};
  std::atomic<bool> feeding{true};
  std::thread receiver([&] {
    // Values first, counts after; the values swing beyond any range the GUI sets.
    for (int count = 0; count < kStop && feeding.load(); ++count) {
      while (count >= allowed.load(std::memory_order_relaxed) && feeding.load()) std::this_thread::yield();
      for (int c = 0; c < kSensors; ++c) {
        store_.Live().SampleArrays[c][count].Value = static_cast<float>((count % 200) - 100) * (c + 1);
        platform::StoreRelease(store_.Live().Channels[c]->SampleCount, count + 1);
      }
      platform::StoreRelease(store_.Live().SampleCount, count + 1);
    }
  });
  ASSERT_TRUE(worker_.Start(nullptr));

  const QSize client(799, 599);
  int rounds = 0;
  int widened = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (rounds < kRounds && std::chrono::steady_clock::now() < deadline) {
    const int before = platform::LoadAcquire(e.DataCount);
    view_.ResetGraph();
    view_.DisplayMode = rounds % 2;  // the graph, then the meter
    view_.Compose(client);           // also marks the sensors' legend buttons
    view_.OnHotRectDblClk(11 + rounds % kSensors, QPoint());
    view_.Compose(client);
    allowed.fetch_add(kPerRound, std::memory_order_relaxed);
    // Wait for the worker to copy more before the next round, so that the two interleave.
    while (platform::LoadAcquire(e.DataCount) == before && platform::LoadAcquire(b.RunState) == 1 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    for (const tessaro::ExperimentSensor* s : e.Sensors) {
      if (platform::LoadRelaxed(s->RangeMax) > 10.0f || platform::LoadRelaxed(s->RangeMin) < -5.0f) ++widened;
    }
    ++rounds;
  }
  EXPECT_EQ(worker_.Stop(), 1);
  EXPECT_TRUE(worker_.WaitFor(10s));
  feeding = false;
  receiver.join();
  EXPECT_EQ(rounds, kRounds);
  EXPECT_EQ(platform::LoadAcquire(b.RunState), 1) << "the run lasted every round";
  EXPECT_GT(widened, 0) << "the worker widened a range the GUI thread had set";
}

}  // namespace
}  // namespace quillet_test
