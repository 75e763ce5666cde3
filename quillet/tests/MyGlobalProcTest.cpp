// The sample worker, one pass at a time over hand-built records, and its thread: a store
// rebuilt through the busy-flag helper while samples stream in, and a stop in the middle
// of a minute-long replay step.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/SharedWord.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/tests/StoreFixture.h"
#include "tessaro/BusyFlag.h"

namespace quillet_test {
namespace {

using namespace std::chrono_literals;

// Checks how the worker moves live samples into the current experiment, mostly by calling `Pass`
// directly with no thread running. A test sets counts and flags in the shared buffer, runs one
// pass and reads the experiment's counts, the copied records and the event code. `Pass` returns
// the milliseconds to wait before the next pass, so pacing is checked without sleeping. The last
// two tests start the real thread; there the shared counts go through acquire and release
// accesses, and the store is rebuilt under a busy hold.
class WorkerTest : public ::testing::Test {
 public:
  WorkerTest() : global_(library_), store_(global_.Buffer), worker_(global_) {}

  // One experiment of stop count `stop` with `sensors` sensors, current, a device
  // connected and a run going.
  tessaro::Experiment& Running(int stop, int sensors) {
    // The stop count is kept twice, in the experiment and in the live data. Both start equal here;
    // a case that needs them to differ changes the live one afterwards. Plain writes are enough
    // because the worker thread is not running at this point.
    const int e = store_.Add(stop, sensors);
    B().CurrentExperiment = e;
    B().DeviceManagerState = 2;
    B().RunState = 1;
    store_.Live().StopCount = stop;
    return store_.Experiment(e);
  }
  tessaro::LibraryBuffer& B() { return global_.Buffer; }
  // Channel and index can be read from the value: channel 1, sample 9 gives 1009. Values of
  // different channels are distinct for indexes below 1000.
  static float Value(int c, int i) { return static_cast<float>(c * 1000 + i); }

  NullExports library_;
  CMyGlobal global_;
  HandStore store_;
  CMyGlobalProc worker_;
};

// What one pass does, case by case.
TEST_F(WorkerTest, PassesCopyCountAndSignal) {
  struct Case {
    const char* what;
    // Runs after `Running`, so it can override what that has set.
    std::function<void(WorkerTest&, tessaro::Experiment&)> setUp;
    int dataCount;
    int sensorCount;  // of sensor 0
    int runState;
    int event;
  };
  const Case cases[] = {
      {"new samples are copied and signalled",
       [](WorkerTest& t, auto&) { t.store_.Feed(2, 10, Value); }, 10, 10, 1, 1},
      {"nothing new, no event",
       [](WorkerTest& t, tessaro::Experiment& e) { t.store_.Feed(2, 10, Value); e.DataCount = 10; }, 10, 0, 1, 0},
      {"no samples yet, no event", [](WorkerTest&, auto&) {}, 0, 0, 1, 0},
      {"live count past the stop count ends the run at it",
       [](WorkerTest& t, auto&) { t.store_.Feed(2, 150, Value); }, 100, 100, 0, 1},
      {"the experiment's smaller stop count bounds the copy",
       [](WorkerTest& t, auto&) {
         // The live data would allow 300 samples and 250 have arrived, but the experiment's own
         // limit of 100 ends the copy and the run.
         t.store_.Live().StopCount = 300;
         t.store_.Feed(2, 250, Value);
       },
       100, 100, 0, 1},
      {"a sensor never counts more than its experiment",
       [](WorkerTest& t, auto&) {
         t.store_.Feed(2, 10, Value);
         // The channel claims 500 samples while the overall live count is 10; the sensor's count
         // must stop at 10.
         t.store_.Live().Channels[0]->SampleCount = 500;
       },
       10, 10, 1, 1},
      {"live count behind the data count: an event, nothing copied",
       [](WorkerTest& t, tessaro::Experiment& e) { t.store_.Feed(2, 5, Value); e.DataCount = 8; }, 8, 0, 1, 1},
      {"no device", [](WorkerTest& t, auto&) { t.store_.Feed(2, 10, Value); t.B().DeviceManagerState = -1; },
       0, 0, 1, 0},
      {"current experiment past the count",
       [](WorkerTest& t, auto&) { t.store_.Feed(2, 10, Value); t.B().CurrentExperiment = 1; }, 0, 0, 1, 0},
      {"no current experiment",
       [](WorkerTest& t, auto&) { t.store_.Feed(2, 10, Value); t.B().CurrentExperiment = -1; }, 0, 0, 1, 0},
      {"not running: nothing copied",
       [](WorkerTest& t, auto&) { t.store_.Feed(2, 10, Value); t.B().RunState = 0; }, 0, 0, 0, 0},
      {"logger memory arriving is copied without a run",
       [](WorkerTest& t, auto&) {
         t.store_.Feed(2, 150, Value);
         t.B().RunState = 0;
         t.store_.Live().MemoryMode = 2;
       },
       100, 100, 0, 1},
      {"logger memory with nothing new: no event",
       [](WorkerTest& t, tessaro::Experiment& e) {
         t.store_.Feed(2, 10, Value);
         e.DataCount = 10;
         t.B().RunState = 0;
         t.store_.Live().MemoryMode = 1;
       },
       10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_.Reset();
    // Cleared for each case, since an event left by the case before would pass for one raised by
    // this pass.
    B().HostEventCode = 0;
    tessaro::Experiment& e = Running(100, 2);
    c.setUp(*this, e);
    EXPECT_EQ(worker_.Pass(), 1);
    EXPECT_EQ(e.DataCount, c.dataCount);
    EXPECT_EQ(e.Sensors[0]->DataCount, c.sensorCount);
    EXPECT_EQ(B().RunState, c.runState);
    EXPECT_EQ(B().HostEventCode, c.event);
    // Cases that copy nothing have no last record to look at.
    if (c.dataCount > 0 && c.sensorCount > 0) {
      // For 100 samples this looks at record 99, the last copied, and record 100, which must still
      // be 0. Sensor 1 is used because its values start at 1000 and cannot be mistaken for an
      // untouched record.
      EXPECT_EQ(e.SampleArrays[1][c.dataCount - 1].Value, Value(1, c.dataCount - 1));
      EXPECT_EQ(e.SampleArrays[1][c.dataCount].Value, 0.0f) << "nothing past the count";
      EXPECT_EQ(e.SampleArrays[1][c.dataCount - 1].Index, c.dataCount - 1) << "indexes stay";
    }
  }
}

TEST_F(WorkerTest, SuccessivePassesCopyOnlyTheNewSamples) {
  tessaro::Experiment& e = Running(100, 3);
  // Feeding replaces the live count with a total. The passes add 4, 5, 0 and 21 samples; the
  // repeated 9 is a pass with nothing new.
  for (int live : {4, 9, 9, 30}) {
    store_.Feed(3, live, Value);
    worker_.Pass();
    EXPECT_EQ(e.DataCount, live);
  }
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 30; ++i) ASSERT_EQ(e.SampleArrays[c][i].Value, Value(c, i));
  }
  EXPECT_EQ(e.SampleArrays[3][5].Value, 0.0f) << "no fourth sensor";
}

TEST_F(WorkerTest, AutoRangeFollowsTheValues) {
  tessaro::Experiment& e = Running(100, 1);
  e.Sensors[0]->AutoRange = 1;
  const float values[] = {2, 5, 3, 10, -4, 0, 1, 2, 3, 20, 5, 6};
  // `count` is the total so far, so a pass sees just the values added since the last call:
  // `feed(4)` after `feed(3)` brings the 10 alone.
  auto feed = [&](int count) {
    store_.Feed(1, count, [&](int, int i) { return values[i]; });
    worker_.Pass();
  };
  feed(3);
  // The first batch is 2, 5, 3, and both ends land on 3, its last value.
  EXPECT_EQ(e.Sensors[0]->RangeMin, 3.0f);
  EXPECT_EQ(e.Sensors[0]->RangeMax, 3.0f);
  feed(4);
  // A value beyond an end moves that end to the value plus a tenth: 10 gives 11, -4 gives -4.4 and
  // 20 gives 22. The other end stays.
  EXPECT_EQ(e.Sensors[0]->RangeMax, 11.0f);
  feed(5);
  EXPECT_FLOAT_EQ(e.Sensors[0]->RangeMin, -4.4f);
  EXPECT_EQ(e.Sensors[0]->RangeMax, 11.0f);
  e.Sensors[0]->RangeMin = 1.0f;
  feed(6);
  // The new value 0 lies below the 1 set by hand; a tenth of 0 adds nothing, so the end is exactly
  // 0.
  EXPECT_EQ(e.Sensors[0]->RangeMin, 0.0f);
  // Several values inside the range and the last beyond it.
  feed(10);
  EXPECT_EQ(e.Sensors[0]->RangeMin, 0.0f);
  EXPECT_EQ(e.Sensors[0]->RangeMax, 22.0f);
  // A batch wholly inside leaves it.
  feed(12);
  EXPECT_EQ(e.Sensors[0]->RangeMin, 0.0f);
  EXPECT_EQ(e.Sensors[0]->RangeMax, 22.0f);
}

// Compare runs: run r of stop count s lies in records r*s .. (r+1)*s-1 of both arrays;
// records outside the arrays are neither read nor written.
TEST_F(WorkerTest, CompareRunsStayInsideTheArrays) {
  struct Case {
    int stop;
    int run;
    int live;
    int firstWritten;  // -1: none
    int lastWritten;
  };
  const Case cases[] = {
      {100, 2, 100, 200, 299},
      {100, 0, 40, 0, 39},
      {20000, 3, 20000, 60000, 65535},  // the region passes the arrays' end
      {20000, 4, 20000, -1, -1},        // wholly beyond
      {100, -1, 100, -1, -1},           // a negative run from a file
      {40000, 1, 40000, 40000, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop " << c.stop << " run " << c.run);
    store_.Clear();
    tessaro::Experiment& e = Running(c.stop, 1);
    e.CompareMode = 1;
    e.CompareRun = c.run;
    // Starts at 1 so that no source value is 0, which marks an untouched target record. It also
    // names its index, which shows that a run is read from the same records it is written to, not
    // from the start of the live array.
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) store_.Live().SampleArrays[0][i].Value = 1.0f + i;
    platform::StoreRelease(store_.Live().SampleCount, c.live);
    worker_.Pass();
    // The count follows the live count even where the region lies outside the arrays and nothing
    // is written.
    EXPECT_EQ(e.DataCount, c.live);
    // First and last nonzero record, compared with the expected bounds. For stop 20000 and run 3
    // the region 60000..79999 is cut at 65535; run 4 would begin at 80000 and leaves both at -1.
    int first = -1, last = -1;
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) {
      if (e.SampleArrays[0][i].Value != 0.0f) {
        EXPECT_EQ(e.SampleArrays[0][i].Value, 1.0f + i);
        if (first < 0) first = i;
        last = i;
      }
    }
    EXPECT_EQ(first, c.firstWritten);
    EXPECT_EQ(last, c.lastWritten);
  }
}

TEST_F(WorkerTest, CopySamplesRefusesWhatPassesTheStopCount) {
  tessaro::Experiment& e = Running(50, 1);
  const SampleRecord* source = store_.Live().SampleArrays[0];
  for (int i = 0; i < 60; ++i) store_.Live().SampleArrays[0][i].Value = 7.0f;
  // In order: records 40 to 50 pass the stop count of 50 by one, then a negative experiment, a
  // negative start, an experiment that does not exist and a negative count.
  const struct {
    int experiment, first, count;
  } refused[] = {{0, 40, 11}, {-1, 0, 5}, {0, -1, 5}, {3, 0, 5}, {0, 0, -5}};
  for (const auto& r : refused) worker_.CopySamples(r.experiment, 0, r.first, r.count, source, CMyGlobalProc::kNoRun);
  worker_.CopySamples(0, 9, 0, 5, source, CMyGlobalProc::kNoRun);  // no such sensor array
  for (int i = 0; i < 60; ++i) ASSERT_EQ(e.SampleArrays[0][i].Value, 0.0f) << i;
  // Records 40 to 49 end exactly at the stop count and are accepted whole.
  worker_.CopySamples(0, 0, 40, 10, source, CMyGlobalProc::kNoRun);
  EXPECT_EQ(e.SampleArrays[0][49].Value, 7.0f);
  EXPECT_EQ(e.SampleArrays[0][39].Value, 0.0f);
}

TEST_F(WorkerTest, BusyFlagPausesUntilItClears) {
  tessaro::Experiment& e = Running(100, 1);
  store_.Feed(1, 10, Value);
  B().BusyFlag = 1;
  EXPECT_EQ(worker_.Pass(), 100);
  // The pass only notes the pause and asks for the slow wait of 100; the ten samples stay
  // uncopied.
  EXPECT_EQ(worker_.PauseFlag(), 1);
  EXPECT_EQ(e.DataCount, 0);
  EXPECT_EQ(B().WorkerPass, 0) << "the pass mark is not left set";
  EXPECT_EQ(worker_.Pass(), 100);
  EXPECT_EQ(worker_.PauseFlag(), 1);
  B().BusyFlag = 0;
  EXPECT_EQ(worker_.Pass(), 100);  // sees it clear on its poll
  EXPECT_EQ(worker_.PauseFlag(), 0);
  // The pass that finds the flag clear just leaves the pause. Copying resumes with the next one,
  // which returns to the wait of 1.
  EXPECT_EQ(e.DataCount, 0);
  EXPECT_EQ(worker_.Pass(), 1);
  EXPECT_EQ(e.DataCount, 10);
}

TEST_F(WorkerTest, NoExperimentIdlesAtTheSlowPace) {
  EXPECT_EQ(worker_.Pass(), 100);
  // Index 0 is out of range too while the store has no experiment, so the pace stays slow.
  B().CurrentExperiment = 0;
  EXPECT_EQ(worker_.Pass(), 100);
}

TEST_F(WorkerTest, ReplayRevealsOneSampleAStepUpToTheLimit) {
  tessaro::Experiment& e = Running(100, 1);
  B().RunState = 0;
  e.DataCount = 47;
  B().ReplayStep = 8;
  B().ReplayLimit = 50;
  B().ReplayFlag = 1;
  std::vector<int> counts;
  // The flag ends the loop once the worker clears it; the bound of ten keeps a flag that stays set
  // from looping forever.
  while (B().ReplayFlag == 1 && counts.size() < 10) {
    B().HostEventCode = 0;
    // The wait is the usual 1 plus the replay step.
    EXPECT_EQ(worker_.Pass(), 1 + 8);
    EXPECT_EQ(B().HostEventCode, 1);
    counts.push_back(e.DataCount);
  }
  // The pass that finds the count at the limit reveals nothing more but still raises the event and
  // clears the flag, hence the second 50.
  EXPECT_EQ(counts, (std::vector<int>{48, 49, 50, 50}));
  // Steps beyond a minute, or below 0, are cut.
  B().ReplayFlag = 1;
  B().ReplayStep = 3600000;
  EXPECT_EQ(worker_.Pass(), 1 + CMyGlobalProc::kMaxReplayStep);
  B().ReplayFlag = 1;
  B().ReplayStep = -5;
  EXPECT_EQ(worker_.Pass(), 1);
  // Without a valid current experiment a replay does nothing.
  for (int cur : {-1, 1, 7}) {
    B().ReplayFlag = 1;
    B().HostEventCode = 0;
    B().CurrentExperiment = cur;
    EXPECT_EQ(worker_.Pass(), 1);
    EXPECT_EQ(B().HostEventCode, 0);
    // The replay stays requested and is not cancelled by an invalid current experiment.
    EXPECT_EQ(B().ReplayFlag, 1);
  }
}

TEST_F(WorkerTest, ClearExperimentDataZeroesLiveAndExperimentCounts) {
  tessaro::Experiment& e = Running(100, 2);
  // Two active channels while three are fed, so the third shows whether the clearing goes past the
  // active ones.
  store_.Live().ActiveChannelCount = 2;
  store_.Feed(3, 20, Value);
  worker_.Pass();
  ASSERT_EQ(e.DataCount, 20);
  worker_.ClearExperimentData(-1, 0);
  EXPECT_EQ(e.DataCount, 20);
  worker_.ClearExperimentData(0, 0);
  EXPECT_EQ(e.DataCount, 0);
  EXPECT_EQ(e.Sensors[1]->DataCount, 0);
  EXPECT_EQ(store_.Live().SampleCount, 0);
  EXPECT_EQ(store_.Live().Channels[1]->SampleCount, 0);
  EXPECT_EQ(store_.Live().Channels[2]->SampleCount, 20) << "only the active channels";
  worker_.ClearExperimentData(9, 0);  // no such experiment: the live counts only
}

// The thread: samples stream in while the GUI thread rebuilds the store through the
// helper again and again. Under the sanitizers a pass inside a rebuild shows.
TEST_F(WorkerTest, StoreRebuiltThroughTheHelperWhileTheWorkerCopies) {
  Running(1000, 4);
  std::atomic<bool> feeding{true};
  std::thread receiver([&] {
    // Values first, counts after, never rewriting a published value: as a receive thread.
    int count = 0;
    while (feeding.load()) {
      // Keeps the writes inside the live arrays, which the compare cases show to end at record
      // 65535.
      if (count < 60000) {
        for (int c = 0; c < 4; ++c) {
          store_.Live().SampleArrays[c][count].Value = Value(c, count);
          platform::StoreRelease(store_.Live().Channels[c]->SampleCount, count + 1);
        }
        ++count;
        // Published after the four channels have their value, so a reader that sees the new total
        // also finds the samples below it.
        platform::StoreRelease(store_.Live().SampleCount, count);
      }
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(worker_.Start(nullptr));
  int copied = 0;
  for (int round = 0; round < 50; ++round) {
    {
      // The hold covers the whole rebuild and the publishing of the new experiment, and ends with
      // the block, before the wait for the worker.
      tessaro::BusyHold hold(&B(), 0ms, 0ms);
      store_.Clear();
      // One to eight sensors in turn, so the layout changes between rounds and at times exceeds
      // the four channels being fed.
      const int e = store_.Add(1000, 1 + round % 8);
      platform::StoreRelease(B().CurrentExperiment, e);
      platform::StoreRelease(B().RunState, 1);
    }
    // Let the worker copy into the new store: on a loaded machine it may need a while.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (platform::LoadAcquire(store_.Experiment(0).DataCount) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    // A second hold keeps the worker out while the result is read. A round in which nothing was
    // copied in time is not an error; one successful round in fifty is enough.
    tessaro::BusyHold hold(&B(), 0ms, 0ms);
    copied += store_.Experiment(0).DataCount > 0 ? 1 : 0;
  }
  EXPECT_EQ(worker_.Stop(), 1);
  EXPECT_TRUE(worker_.WaitFor(5s));
  feeding = false;
  receiver.join();
  EXPECT_GT(copied, 0) << "the worker copied between the rebuilds";
}

TEST_F(WorkerTest, StopWakesAMinuteLongReplayStep) {
  tessaro::Experiment& e = Running(100, 1);
  B().RunState = 0;
  B().ReplayStep = 60000;
  B().ReplayLimit = 50;
  B().ReplayFlag = 1;
  ASSERT_TRUE(worker_.Start(nullptr));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The first revealed sample shows that the worker has done a step and has the 60-second wait
  // before it, which is the wait `Stop` must cut short.
  while (platform::LoadAcquire(e.DataCount) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(platform::LoadAcquire(e.DataCount), 1) << "the first step ran";
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(worker_.Stop(), 1);
  EXPECT_TRUE(worker_.WaitFor(10s)) << "the step's wait is woken";
  // Well below the minute the step would take, so the worker can only have ended early.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 30s);
  // Stopping a worker that has already ended reports 0, against 1 for the call that stopped it.
  EXPECT_EQ(worker_.Stop(), 0);
  EXPECT_EQ(worker_.Owner(), nullptr);
}

}  // namespace
}  // namespace quillet_test
