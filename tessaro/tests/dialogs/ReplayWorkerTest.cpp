// A replay against the logger's own sample worker at the shortest step, stopped at varied
// points over a few hundred rounds: after every Stop the data count is the limit, whatever
// the worker was doing. Run it under ThreadSanitizer as well.
#include <thread>

#include "platform/windows/ScrollBar.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "tessaro/dialogs/ReplayDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

class ReplayWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global_.MySetLibraryBuffer(&global_.Buffer);
    ASSERT_EQ(global_.MyInitialTessaro(root_.Path(), 1033), 1);
    host_.show();
    global_.MySetParentWnd(&host_);
  }
  void TearDown() override {
    global_.MyFreeParentWnd();
    global_.MyClearExperiment();
    global_.MyFreeTessaro();
  }

  TemporaryRoot root_;
  quillet::CMyGlobal global_;
  QWidget host_;
};

TEST_F(ReplayWorkerTest, StopAlwaysLeavesTheCountAtTheLimit) {
  constexpr int kSamples = 400;
  constexpr int kRounds = 300;
  LibraryBuffer& b = global_.Buffer;
  const int e = global_.MyAddExperiment(kSamples, QStringLiteral("Replayed"));
  ASSERT_EQ(e, 0);
  Experiment& x = *b.ExperimentStore->Experiments[0];
  x.DataCount = kSamples;
  b.CurrentExperiment = e;
  quillet::CMyGlobalProc worker(global_);
  ASSERT_TRUE(worker.Start(&host_));

  int stoppedShort = 0;  // rounds stopped before the worker had revealed everything
  int opened = 0;
  const ScopedModalHook hook([&](CDialog& d) {
    ++opened;
    auto* step = d.GetDlgItem<CScrollBar>(CReplayDlg::IDC_STEP);
    // The shortest step, as the user drags the thumb to the left end.
    d.SendScroll(false, SB_THUMBTRACK, 0, step);
    d.SendScroll(false, SB_THUMBPOSITION, 0, step);
    ASSERT_EQ(platform::LoadAcquire(b.ReplayStep), 2);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      ASSERT_EQ(platform::LoadAcquire(x.DataCount), kSamples);
      Click(d.GetDlgItem(CReplayDlg::IDC_START));
      ASSERT_EQ(platform::LoadAcquire(b.ReplayLimit), kSamples);
      // Stop at varied points: at once, after a few yields, or once some samples are back.
      const int wait = round % 10;
      if (wait < 3) {
        for (int i = 0; i < wait * 50; ++i) std::this_thread::yield();
      } else {
        ASSERT_TRUE(WaitUntil([&] { return platform::LoadAcquire(x.DataCount) >= wait - 2; }));
      }
      if (platform::LoadAcquire(b.ReplayFlag) == 1) ++stoppedShort;
      Click(d.GetDlgItem(CReplayDlg::IDC_STOP));
      ASSERT_EQ(platform::LoadAcquire(x.DataCount), kSamples);
      ASSERT_EQ(platform::LoadAcquire(b.ReplayFlag), 0);
    }
    Click(d.GetDlgItem(IDOK));
  });
  global_.MyReplayControl(&host_);
  EXPECT_EQ(opened, 1);
  worker.Stop();
  worker.Wait();
  EXPECT_EQ(x.DataCount, kSamples);
  EXPECT_EQ(b.ReplayFlag, 0);
  EXPECT_GT(stoppedShort, kRounds / 2);
}

}  // namespace
}  // namespace tessaro::test
