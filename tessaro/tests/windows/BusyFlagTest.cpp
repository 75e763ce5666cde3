// The busy flag keeps the host's worker off a store being rebuilt: a worker copying into
// the current experiment while the GUI thread clears and rebuilds the store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SharedWord.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/Tessaro.h"
#include "tessaro/tests/core/FakeMessages.h"

namespace tessaro::test {
namespace {

using std::chrono::milliseconds;

class BusyFlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  void TearDown() override {
    MyClearExperiment();
    MyFreeTessaro();
  }

  // One worker pass: what the host's worker does with the current experiment.
  bool CopyPass(int sample) {
    const WorkerPass pass(buffer_);
    if (!pass.Entered()) return false;
    const int current = buffer_.CurrentExperiment;
    if (current < 0 || current >= buffer_.ExperimentCount) return true;
    Experiment& experiment = *buffer_.ExperimentStore->Experiments[static_cast<std::size_t>(current)];
    for (int s = 0; s < experiment.SensorCount; ++s) {
      SampleRecord& record = experiment.SampleArrays[static_cast<std::size_t>(s)][sample % 65536];
      record.Value = static_cast<float>(sample);
      record.Valid = 1;
      experiment.Sensors[static_cast<std::size_t>(s)]->DataCount = sample % experiment.StopCount;
    }
    experiment.DataCount = sample % experiment.StopCount;
    return true;
  }

  void Rebuild() {
    MyClearExperiment();
    const int e = MyAddExperiment(100, QStringLiteral("Run"));
    for (int s = 0; s < 3; ++s) MyAddSensor(e, 100);
    buffer_.CurrentExperiment = e;
  }

  LibraryBuffer buffer_;
  testsupport::FakeMessages messages_;
};

TEST_F(BusyFlagTest, TheWorkerNeverRunsIntoAStoreBeingRebuilt) {
  Rebuild();
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::atomic<int> refused{0};
  std::thread worker([&] {
    for (int sample = 0; !stop.load(); ++sample) {
      if (CopyPass(sample)) {
        ++passes;
      } else {
        ++refused;
        std::this_thread::yield();
      }
    }
  });
  // Each rebuild allocates the experiment's sample arrays anew, which is slow under the
  // sanitizers: a hundred rounds keep the run short.
  for (int round = 0; round < 100; ++round) {
    const BusyHold hold(&buffer_, milliseconds(0), milliseconds(0));
    if (round % 3 == 0) {
      // A hold inside a hold, as a timer run inside a modal dialog takes one.
      const BusyHold inner(&buffer_, milliseconds(0), milliseconds(0));
      Rebuild();
    } else {
      Rebuild();
    }
    EXPECT_EQ(platform::LoadAcquire(buffer_.BusyFlag), 1);
  }
  // The worker gets through once the flag is down.
  const int before = passes.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (passes.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_GT(passes.load(), before);
  EXPECT_EQ(buffer_.BusyFlag, 0);
  EXPECT_EQ(buffer_.BusyHolds, 0);
  EXPECT_EQ(buffer_.WorkerPass, 0);
}

TEST_F(BusyFlagTest, AHoldWaitsForThePassUnderWay) {
  Rebuild();
  std::atomic<bool> inPass{false};
  std::atomic<bool> release{false};
  std::atomic<bool> holdTaken{false};
  std::thread worker([&] {
    const WorkerPass pass(buffer_);
    ASSERT_TRUE(pass.Entered());
    inPass = true;
    while (!release.load()) std::this_thread::yield();
  });
  while (!inPass.load()) std::this_thread::yield();
  std::thread setter([&] {
    const BusyHold hold(&buffer_, milliseconds(0), milliseconds(0));
    holdTaken = true;
  });
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(holdTaken.load());  // the pass is still marked
  EXPECT_EQ(platform::LoadAcquire(buffer_.BusyFlag), 1);
  release = true;
  worker.join();
  setter.join();
  EXPECT_TRUE(holdTaken.load());
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

}  // namespace
}  // namespace tessaro::test
