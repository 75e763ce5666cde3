// A stand-in for the logger's sample worker: a thread that marks its passes and reads and
// writes the current experiment as the worker does, while the data manager adds, deletes
// and clears through its buttons, and while an add's flag is cleared by hand during its
// dialog. Run it under ThreadSanitizer and AddressSanitizer: a store change outside the
// handshake shows there as a race or a use after free.
#include <algorithm>
#include <atomic>
#include <thread>

#include "tessaro/BusyFlag.h"
#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

class StandInWorker {
 public:
  explicit StandInWorker(LibraryBuffer& buffer) : buffer_(buffer), thread_([this] { Run(); }) {}
  ~StandInWorker() {
    stop_.store(true);
    thread_.join();
  }
  int Passes() const { return passes_.load(); }

 private:
  void Run() {
    while (!stop_.load()) {
      {
        const WorkerPass pass(buffer_);
        if (pass.Entered()) Pass();
      }
      std::this_thread::yield();
    }
  }
  // What one pass of the worker touches: the current experiment, its settings and
  // sensors, a sample of each, its data count.
  void Pass() {
    const int count = platform::LoadAcquire(buffer_.ExperimentCount);
    const int current = platform::LoadAcquire(buffer_.CurrentExperiment);
    if (buffer_.ExperimentStore == nullptr || current < 0 || current >= count) return;
    Experiment* e = buffer_.ExperimentStore->Experiments[static_cast<std::size_t>(current)];
    float interval = 0.0f;
    for (int i = 0; i < std::min<int>(e->InfoCount, static_cast<int>(e->Infos.size())); ++i) {
      interval += e->Infos[static_cast<std::size_t>(i)]->Settings.Interval;
    }
    const int sensors = std::min<int>(e->SensorCount, static_cast<int>(e->Sensors.size()));
    for (int s = 0; s < sensors; ++s) {
      SampleRecord& first = e->SampleArrays[static_cast<std::size_t>(s)][0];
      first.Value = interval + static_cast<float>(e->Sensors[static_cast<std::size_t>(s)]->SensorId);
    }
    platform::StoreRelease(e->DataCount, platform::LoadRelaxed(e->DataCount));
    passes_.fetch_add(1);
  }

  LibraryBuffer& buffer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> passes_{0};
  std::thread thread_;
};

class StandInWorkerTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    dm_ = OpenDataManager();
    ASSERT_NE(dm_, nullptr);
    ConnectInterfaces({3, 2});
  }

  // Answers the add dialog with `name`; `meanwhile` runs while it is open.
  static ScopedModalHook AddAnswer(const QString& name, std::function<void()> meanwhile = {}) {
    return ScopedModalHook([name, meanwhile](CDialog& d) {
      if (meanwhile) meanwhile();
      TypeInto(d.GetDlgItem(CAddDlg::IDC_NAME), name);
      Click(d.GetDlgItem(IDOK));
    });
  }
  bool ListShows(int rows) {
    auto* list = dm_->GetDlgItem<CListCtrl>(CDataDlg::IDC_LIST);
    return WaitUntil([&] { return list->GetItemCount() == rows && buffer_.EventCode != kEventDataManager; });
  }
  // The worker has gone on with its passes since `since`.
  bool WorkerPassedAfter(const StandInWorker& worker, int since) {
    return WaitUntil([&] { return worker.Passes() > since + 2; });
  }

  CDataDlg* dm_ = nullptr;
};

TEST_F(StandInWorkerTest, AddDeleteAndClearChangeTheStoreOnlyBetweenPasses) {
  StandInWorker worker(buffer_);
  for (int round = 0; round < 3; ++round) {
    {
      const auto hook = AddAnswer(QStringLiteral("Run %1").arg(round));
      Click(dm_->GetDlgItem(CDataDlg::IDC_ADD));
    }
    ASSERT_TRUE(ListShows(round + 1));
    ASSERT_TRUE(WorkerPassedAfter(worker, worker.Passes()));
  }
  ClickRow(dm_->GetDlgItem<CListCtrl>(CDataDlg::IDC_LIST), 1);
  Click(dm_->GetDlgItem(CDataDlg::IDC_DELETE));
  ASSERT_TRUE(ListShows(2));
  EXPECT_EQ(buffer_.CurrentExperiment, 1);
  ASSERT_TRUE(WorkerPassedAfter(worker, worker.Passes()));
  Click(dm_->GetDlgItem(CDataDlg::IDC_CLEAR));
  ASSERT_TRUE(ListShows(0));
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

TEST_F(StandInWorkerTest, AnAddWhoseFlagWasClearedDuringItsDialogShutsTheWorkerOutAgain) {
  // One experiment current, so that the worker has something to read.
  MyAddExperiment(100, QStringLiteral("Before"));
  buffer_.CurrentExperiment = 0;
  StandInWorker worker(buffer_);
  // A setter that writes the flag by hand clears it while the dialog is open; the worker
  // then runs its passes again, up to the moment of OK.
  // (Other windows' timers may raise and drop the flag meanwhile; the hand clears it again.)
  auto clearByHand = [&] {
    const int since = worker.Passes();
    ASSERT_TRUE(WaitUntil([&] {
      std::atomic_ref<std::int32_t>(buffer_.BusyFlag).store(0);
      return worker.Passes() > since + 2;
    }));
  };
  for (int round = 0; round < 5; ++round) {
    {
      const auto hook = AddAnswer(QStringLiteral("Button %1").arg(round), clearByHand);
      Click(dm_->GetDlgItem(CDataDlg::IDC_ADD));
    }
    EXPECT_EQ(buffer_.CurrentExperiment, 2 * round + 1);
    {
      const auto hook = AddAnswer(QStringLiteral("Export %1").arg(round), clearByHand);
      EXPECT_EQ(MyAddData(&host_), 1);
    }
    EXPECT_EQ(buffer_.CurrentExperiment, 2 * round + 2);
    ASSERT_TRUE(WorkerPassedAfter(worker, worker.Passes()));
  }
  EXPECT_EQ(buffer_.ExperimentCount, 11);
  EXPECT_EQ(ExperimentAt(10).SensorCount, 5);
  EXPECT_EQ(buffer_.BusyFlag, 0);
  EXPECT_EQ(buffer_.BusyHolds, 0);
}

}  // namespace
}  // namespace tessaro::test
