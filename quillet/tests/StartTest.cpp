// Start with each save choice and in compare mode, the experiment files and Clear, over a
// scripted library: every library call, message box and file dialog written down in
// order with the busy flag as it was, then the state they leave.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <climits>
#include <memory>
#include <optional>

#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MainFrame.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletRun.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

using Calls = QStringList;

// The calls a load of "a.vxk" logs: the file dialog, the store set aside, the file loaded,
// the store brought back.
struct LoadStepCalls {
  // The order matters: LoadSteps() fills these by position and the tests unpack them by position.
  // As they are all texts, a changed order would still compile and swap the expected calls.
  QString Open, Aside, Load, Restore;
};
LoadStepCalls LoadSteps() {
  // A File line reads mode, base name, save flag and kind, so "1 2" at its end is a write and "0
  // 2" a load.
  return {QStringLiteral("open *.vxk"), QStringLiteral("File 0 experiments.vxk 1 2"), QStringLiteral("File 0 a.vxk 0 2"),
          QStringLiteral("File 0 experiments.vxk 0 2")};
}

// The library as far as these commands reach it. Files are named by their base name; the
// store set aside before a load is "experiments.vxk".
class RunExports : public NullExports {
 public:
  // Null until the fixture's constructor sets it, because the global object that owns the buffer
  // is built over this library. The calls that log the busy flag or the count need it set.
  tessaro::LibraryBuffer* buffer = nullptr;
  Calls calls;
  int saveChoice = -1;
  int saveResult = 1;    // the user's file written
  int asideResult = 1;   // the store set aside
  int loadResult = 1;    // the user's file loaded
  int leftOnFailure = 0; // experiments a failed load leaves behind
  int loadedCount = 1;   // experiments the user's file gives
  int loadedCurrent = 0; // and the current experiment it names
  QStringList asidePaths;
  // Noted during the restoring call, because the file is expected to be gone by the time the test
  // can look.
  bool asideThereAtRestore = false;
  int busyAtFile = -1;

  void Log(const QString& text) { calls.push_back(text); }
  int Busy() const { return buffer->BusyFlag; }
  // The samples of the current experiment at the moment of the call, or -1 when the index names
  // none. The range check comes first because tests set CurrentExperiment to -1.
  int Count() const {
    const int cur = buffer->CurrentExperiment;
    if (cur < 0 || cur >= buffer->ExperimentCount) return -1;
    return buffer->ExperimentStore->Experiments[static_cast<std::size_t>(cur)]->DataCount;
  }

  int MySetSaveFlag(QWidget*) override {
    Log(QStringLiteral("SetSaveFlag busy=%1").arg(Busy()));
    return saveChoice;
  }
  int MyFileExperiment(int mode, QString path, int save, int kind) override {
    // The folder is left out of the log, since temporary folders are named differently on each
    // run.
    const QString name = QFileInfo(path).fileName();
    Log(QStringLiteral("File %1 %2 %3 %4").arg(mode).arg(name).arg(save).arg(kind));
    // Overwritten by each file call, so after a successful load it tells whether the flag was held
    // while the user's file was read.
    busyAtFile = Busy();
    // The name alone tells the store set aside from the user's file, and the two have separate
    // results.
    const bool aside = name == QStringLiteral("experiments.vxk");
    if (save != 0) {
      if (!aside) return saveResult;
      asidePaths.push_back(path);
      // The failure comes before anything is written, so no file is there to restore from.
      if (asideResult == 0) return 0;
      // A real file is written because the tests check that it exists at the restore and is
      // removed afterwards. A short write counts as a failure.
      QFile file(path);
      return file.open(QIODevice::WriteOnly) && file.write("store") == 5 ? 1 : 0;
    }
    if (aside) asideThereAtRestore = QFile::exists(path);
    const int result = aside ? 1 : loadResult;
    // Restoring gives back one experiment and cannot fail here. The user's file gives loadedCount,
    // or leftOnFailure when loadResult is 0: with 1 there, a failed load leaves a partial
    // experiment that the caller has to clear before it restores.
    platform::StoreRelease(buffer->ExperimentCount, result == 0 ? leftOnFailure : aside ? 1 : loadedCount);
    // A failed load leaves CurrentExperiment as it was; a successful one may set an index outside
    // the loaded experiments, as some cases ask for.
    if (result != 0) platform::StoreRelease(buffer->CurrentExperiment, aside ? 0 : loadedCurrent);
    return result;
  }
  void MyClearExperiment() override {
    Log(QStringLiteral("ClearExperiment"));
    // Only the count drops. The records of the hand-built store stay, which is why the tests still
    // find 30 samples in experiment 0 after a load.
    platform::StoreRelease(buffer->ExperimentCount, 0);
  }
  // The hand store's experiment 0 stands in for the new one.
  int MyAddExperiment(int stop, QString name) override {
    Log(QStringLiteral("AddExperiment %1 %2").arg(stop).arg(name));
    platform::StoreRelease(buffer->ExperimentCount, 1);
    return 0;
  }
  void MyAddExperimentInfo(int e) override { Log(QStringLiteral("AddExperimentInfo %1").arg(e)); }
  void MyModifyExperimentInfo(int e, int position, int stop) override {
    Log(QStringLiteral("ModifyExperimentInfo %1 %2 %3").arg(e).arg(position).arg(stop));
  }
  void MyAddSensor(int e, int stop) override { Log(QStringLiteral("AddSensor %1 %2").arg(e).arg(stop)); }
  void MyModifySensor(int e, int position, int stop) override {
    Log(QStringLiteral("ModifySensor %1 %2 %3").arg(e).arg(position).arg(stop));
  }
  // The count is logged as the library would find it, which shows whether the samples were dropped
  // before this call (0) or kept (30).
  void MyClearCurrentBuffer() override {
    Log(QStringLiteral("ClearCurrentBuffer busy=%1 count=%2").arg(Busy()).arg(Count()));
  }
  void MyClearExperimentBuffer(int kind, int slot) override {
    Log(QStringLiteral("ClearExperimentBuffer %1 %2 busy=%3").arg(kind).arg(slot).arg(Busy()));
  }
  void MyStopMemoryData(int flag, int slot, int kind) override {
    Log(QStringLiteral("StopMemoryData %1 %2 %3").arg(flag).arg(slot).arg(kind));
  }
  void MyStartAllDevice(int flag) override { Log(QStringLiteral("StartAllDevice %1 busy=%2").arg(flag).arg(Busy())); }
  void MyStopAllDevice(int flag) override { Log(QStringLiteral("StopAllDevice %1").arg(flag)); }
};

// The frame's worker without its thread: the clearing it forwards is all these need.
class IdleWorker : public CMyGlobalProc {
 public:
  using CMyGlobalProc::CMyGlobalProc;
  bool Start(QWidget*) override { return true; }
};

// A frame with its view over a hand-built store of one experiment (70 samples, 2 sensors),
// message boxes and file dialogs answered as the test says and written down.
class StartTest : public ::testing::Test {
 protected:
  // The factory passed to the frame gives it an idle worker, so no second thread changes the
  // buffer between a command and the checks.
  StartTest()
      : global_(library_), store_(global_.Buffer), frame_(global_, [](CMyGlobal& g) {
          return std::make_unique<IdleWorker>(g);
        }) {
    library_.buffer = &global_.Buffer;
    // Experiment 0 with 70 samples and 2 sensors. The live stop count of 70 reappears in the
    // expected AddSensor and ModifySensor calls.
    store_.Add(70, 2);
    store_.Live().StopCount = 70;
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(frame_.Create());
    view_ = frame_.View();
    // Current() reads experiment 0 directly, so the tests depend on that being the current one.
    ASSERT_EQ(global_.Buffer.CurrentExperiment, 0);
    boxes_.emplace([this](platform::CDialog& d) {
      auto& box = dynamic_cast<platform::CMessageBox&>(d);
      // The busy flag is logged with the box, which shows whether the question was asked while the
      // command held the flag. Texts of several lines are cut to the first.
      library_.Log(QStringLiteral("box %1: %2 busy=%3")
                       .arg(box.Caption(), box.Text().section(QStringLiteral("\r\n"), 0, 0))
                       .arg(global_.Buffer.BusyFlag));
      // A notice with one button gets OK, so answer_ applies to questions only.
      box.Answer(box.Buttons().size() == 1 ? platform::IDOK : answer_);
    });
    files_.emplace([this](platform::CFileDialog& d) {
      library_.Log((d.IsOpenDialog() ? QStringLiteral("open ") : QStringLiteral("save ")) + d.InitialName());
      if (file_ == nullptr) {
        d.Cancel();
      } else {
        d.Answer(dir_.filePath(QString::fromUtf8(file_)));
      }
    });
  }
  void TearDown() override {
    files_.reset();
    boxes_.reset();
    // Destroying the frame with unsaved data asks about saving, and with the hooks gone nothing
    // would answer that box.
    frame_.UnsavedData = 0;
    frame_.DestroyWindow();
  }

  tessaro::Experiment& Current() { return store_.Experiment(0); }
  // Idle, `count` samples in the current experiment, data not saved.
  void Reset(int count) {
    library_.calls.clear();
    global_.Buffer.RunState = 0;
    store_.Live().Running = 0;
    store_.Live().SampleCount = count;
    Current().DataCount = count;
    global_.Buffer.CurrentExperiment = 0;
    platform::StoreRelease(global_.Buffer.ExperimentCount, 1);
    // Marked unsaved, so that a command which writes or gives up the data shows it by clearing the
    // mark. Cases that need other values set them after Reset().
    frame_.UnsavedData = 1;
  }
  // The number of holds is checked as well as the flag, so a hold that was taken and not given
  // back is noticed on each way out of a command.
  void ExpectFlagFree() {
    EXPECT_EQ(global_.Buffer.BusyFlag, 0);
    EXPECT_EQ(global_.Buffer.BusyHolds, 0);
  }

  QTemporaryDir dir_;
  RunExports library_;
  // The order of these members is a rule: global_ is built over library_, store_ over the buffer
  // in global_, and frame_ over global_. They are destroyed in reverse, so none outlives what it
  // refers to.
  CMyGlobal global_;
  HandStore store_;
  CMainFrame frame_;
  CQuilletView* view_ = nullptr;
  int answer_ = platform::IDNO;
  // Null cancels the file dialog; otherwise a name inside dir_.
  const char* file_ = nullptr;
  std::optional<platform::ScopedModalHook> boxes_;
  std::optional<platform::ScopedFileDialogHook> files_;
};

TEST_F(StartTest, EachSaveChoice) {
  struct Case {
    const char* what;
    int choice, answer;
    const char* file;
    int saveResult, count, current;
    int result;
    bool started;
    int countAfter, unsavedAfter;
    Calls calls;
  };
  // The flag is held while the user chooses and is released before the notice of a cancelled
  // start.
  const QString choice = QStringLiteral("SetSaveFlag busy=1");
  const QString ask = QStringLiteral("box Tessaro: It saves a data? busy=1");
  const QString cancelled = QStringLiteral("box Tessaro: An experiment has been canceled. busy=0");
  // Erase drops the count to 0 before ClearCurrentBuffer, while append keeps 30, and the two
  // differ in the argument of StartAllDevice: 1 against 0. A save that is cancelled or fails gives
  // up the start with -1 and leaves the data marked unsaved. Without samples there is nothing to
  // choose, so SetSaveFlag is not called and the result is 0.
  const Case cases[] = {
      {"save, saved", 2, platform::IDYES, "a.vxk", 1, 30, 0, 2, true, 30, 0,
       {choice, ask, "save *.vxk", "File 0 a.vxk 1 2", "ClearCurrentBuffer busy=1 count=30", "StartAllDevice 1 busy=0"}},
      {"save, not wanted", 2, platform::IDNO, nullptr, 1, 30, 0, 2, true, 30, 0,
       {choice, ask, "ClearCurrentBuffer busy=1 count=30", "StartAllDevice 1 busy=0"}},
      {"save, file dialog cancelled", 2, platform::IDYES, nullptr, 1, 30, 0, -1, false, 30, 1,
       {choice, ask, "save *.vxk", cancelled}},
      {"save, failed", 2, platform::IDYES, "a.vxk", 0, 30, 0, -1, false, 30, 1,
       {choice, ask, "save *.vxk", "File 0 a.vxk 1 2", "box Veltrin Quillet: Logger file saving is failed!!! busy=1",
        cancelled}},
      {"erase", 1, platform::IDNO, nullptr, 1, 30, 0, 1, true, 0, 1,
       {choice, "ClearCurrentBuffer busy=1 count=0", "StartAllDevice 1 busy=0"}},
      {"append", 0, platform::IDNO, nullptr, 1, 30, 0, 0, true, 30, 1,
       {choice, "ClearCurrentBuffer busy=1 count=30", "StartAllDevice 0 busy=0"}},
      {"cancel", -1, platform::IDNO, nullptr, 1, 30, 0, -1, false, 30, 1, {choice, cancelled}},
      {"no data", 2, platform::IDNO, nullptr, 1, 0, 0, 0, true, 0, 1,
       {"ClearCurrentBuffer busy=1 count=0", "StartAllDevice 0 busy=0"}},
      {"no current experiment", 2, platform::IDNO, nullptr, 1, 30, -1, 0, false, 30, 1, {"StartAllDevice 0 busy=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(c.count);
    // Set after Reset(), which makes experiment 0 the current one.
    global_.Buffer.CurrentExperiment = c.current;
    library_.saveChoice = c.choice;
    library_.saveResult = c.saveResult;
    answer_ = c.answer;
    file_ = c.file;
    // The result is the choice that was carried out, or -1 when the start was given up.
    EXPECT_EQ(view_->StartStopExperiment(1), c.result);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(global_.Buffer.RunState, c.started ? 1 : 0);
    EXPECT_EQ(store_.Live().Running, c.started ? 1 : 0);
    EXPECT_EQ(Current().DataCount, c.countAfter);
    EXPECT_EQ(frame_.UnsavedData, c.unsavedAfter);
    ExpectFlagFree();
  }
}

TEST_F(StartTest, TimeModeUnitsAndWindow) {
  // Owns the records; the store gets raw pointers to them, which are removed below before this
  // vector goes.
  std::vector<std::unique_ptr<tessaro::DeviceInfo>> devices;
  // Three records, so that slot 2 exists. Slot 1 is left at its defaults.
  for (int d = 0; d < 3; ++d) {
    devices.push_back(std::make_unique<tessaro::DeviceInfo>());
    global_.Buffer.ExperimentStore->Devices.push_back(devices.back().get());
  }
  struct Case {
    int connected0, kind0, connected2, kind2, before, after;
  };
  // The first connected slot decides: kind 4 gives mode 0, and kinds 1 and 2 give 1. In the first
  // row slot 0 has kind 4, so the mode goes from 1 to 0 whatever slot 2 holds. In the third, slot
  // 0 is not connected and kind 4 in slot 2 gives 0. With neither connected the mode stays as it
  // was, as the last two rows show from both sides.
  const Case cases[] = {{1, 4, 1, 1, 1, 0}, {1, 1, 1, 4, 0, 1}, {0, 1, 1, 4, 1, 0},
                        {0, 4, 1, 2, 0, 1}, {0, 4, 0, 4, 0, 0}, {0, 4, 0, 4, 1, 1}};
  for (const Case& c : cases) {
    Reset(0);
    devices[0]->Connected = c.connected0;
    devices[0]->RequestKind = c.kind0;
    devices[2]->Connected = c.connected2;
    devices[2]->RequestKind = c.kind2;
    view_->TimeMode = c.before;
    // A scrolled window, which the start has to bring back to the first sample.
    view_->WindowStart = 40;
    view_->StartStopExperiment(1);
    EXPECT_EQ(view_->TimeMode, c.after) << c.connected0 << c.kind0 << c.connected2 << c.kind2;
    EXPECT_EQ(view_->WindowStart, 0);
  }
  global_.Buffer.ExperimentStore->Devices.clear();

  // Decimals and units of the live channels, sensor by sensor.
  auto& live = store_.Live();
  live.Channels[0]->Decimals = 3;
  tessaro::SetText(live.Channels[0]->Unit, u"\u00b0C");
  live.Channels[1]->Decimals = 0;
  tessaro::SetText(live.Channels[1]->Unit, u"fifteen-letters");
  // A third live channel with no sensor to match: the experiment has two, and the start must not
  // add one for it.
  live.Channels[2]->Decimals = 4;
  // The run of the last case is still marked as going. Reset() makes the state idle again, so that
  // the next call starts a run.
  Reset(0);
  view_->StartStopExperiment(1);
  EXPECT_EQ(Current().Sensors[0]->Decimals, 3);
  EXPECT_EQ(tessaro::GetText(Current().Sensors[0]->Unit), QStringLiteral("\u00b0C"));
  EXPECT_EQ(Current().Sensors[1]->Decimals, 0);
  EXPECT_EQ(tessaro::GetText(Current().Sensors[1]->Unit), QStringLiteral("fifteen-letters"));
  EXPECT_EQ(Current().Sensors.size(), 2u) << "no sensor beyond the experiment's";
}

TEST_F(StartTest, CompareSeries) {
  struct Case {
    const char* what;
    int index, fresh, run, startFlag, answer, count;
    bool started;
    int indexAfter, freshAfter, runAfter, startFlagAfter, countAfter;
    Calls calls;
  };
  const QString ask = QStringLiteral("box Veltrin Quillet: There are not run the compare experiment any more. busy=0");
  const QString go = QStringLiteral("StartAllDevice 1 busy=0");
  // The question comes once the index is at 4 or beyond, since the runs are numbered 0 to 4. Yes
  // sets index and run back to 0. A fresh series uses up its mark and stays at index 0; otherwise
  // a start moves both on by one, from 1 to 2 or from -3 to -2. A run at INT_MAX stays there,
  // because adding one would overflow. SetSaveFlag is never called here, even with 30 samples.
  const Case cases[] = {
      {"five runs done, not again", 4, 0, 4, 1, platform::IDNO, 30, false, 4, 0, 4, 1, 30, {ask}},
      {"five runs done, again", 4, 0, 4, 1, platform::IDYES, 30, true, 0, 0, 0, 1, 0, {ask, go}},
      {"fresh series", 0, 1, 0, 1, platform::IDNO, 0, true, 0, 0, 0, 0, 0, {go}},
      {"next run", 1, 0, 1, 1, platform::IDNO, 25, true, 2, 0, 2, 1, 0, {go}},
      {"index beyond the five", 7, 0, 7, 0, platform::IDYES, 30, true, 0, 0, 0, 0, 0, {ask, go}},
      {"negative index from a file", -3, 0, -3, 0, platform::IDNO, 30, true, -2, 0, -2, 0, 0, {go}},
      {"run index at the int limit", 2, 0, INT_MAX, 0, platform::IDNO, 30, true, 3, 0, INT_MAX, 0, 0, {go}},
  };
  auto& live = store_.Live();
  // The mode is set both in the live record and in the experiment, which hold their own index and
  // run number.
  live.CompareMode = 1;
  Current().CompareMode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(c.count);
    live.CompareIndex = c.index;
    live.CompareReserved = c.fresh;
    Current().CompareRun = c.run;
    Current().Reserved1 = c.startFlag;
    answer_ = c.answer;
    // The result is 0 whether the run started or was declined, so only RunState and Running tell
    // the two apart.
    EXPECT_EQ(view_->StartStopExperiment(1), 0);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(global_.Buffer.RunState, c.started ? 1 : 0);
    EXPECT_EQ(live.Running, c.started ? 1 : 0);
    EXPECT_EQ(live.CompareIndex, c.indexAfter);
    EXPECT_EQ(live.CompareReserved, c.freshAfter);
    EXPECT_EQ(Current().CompareRun, c.runAfter);
    EXPECT_EQ(Current().Reserved1, c.startFlagAfter);
    EXPECT_EQ(Current().DataCount, c.countAfter);
    // Rows that begin with no samples are left out, since a count of 0 would prove nothing there.
    if (c.started && c.count != 0) {
      EXPECT_EQ(live.SampleCount, 0) << "the live count restarts too";
    }
    ExpectFlagFree();
  }
  // A run started with indexes outside the five counts stores its count nowhere.
  Reset(0);
  // The start moves this on to -2, still outside 0 to 4, so it may not be used as an index into
  // the counts.
  live.CompareIndex = -3;
  Current().CompareRun = 6;
  std::fill(std::begin(live.CompareCounts), std::end(live.CompareCounts), 0);
  // Marker values: 0 and 11 differ from the 50 samples of the run, so a count stored in a wrong
  // place would show.
  std::fill(std::begin(Current().RunDataCounts), std::end(Current().RunDataCounts), 11);
  view_->StartStopExperiment(1);
  // The 50 samples have no run to go to, so stopping sets the count to the largest stored one, 11.
  Current().DataCount = 50;
  EXPECT_EQ(view_->StartStopExperiment(0), 0);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(live.CompareCounts[r], 0) << r;
    EXPECT_EQ(Current().RunDataCounts[r], 11) << r;
  }
  EXPECT_EQ(Current().DataCount, 11) << "the longest of the five";
}

TEST_F(StartTest, SaveKeepsTheUnsavedMarkUnlessWritten) {
  struct Case {
    const char* what;
    int experiments;
    const char* file;
    int result, unsavedAfter;
    Calls calls;
  };
  // With no experiments there is no dialog, yet the mark is cleared, as nothing can be lost. A
  // cancelled dialog keeps it, and so does a failed write, although the call returns 0 in both
  // cases.
  const Case cases[] = {
      {"nothing to save", 0, "a.vxk", 1, 0, {}},
      {"written", 1, "a.vxk", 1, 0, {"save *.vxk", "File 0 a.vxk 1 2"}},
      {"cancelled", 1, nullptr, 1, 1, {"save *.vxk"}},
      {"failed", 1, "a.vxk", 0, 1,
       {"save *.vxk", "File 0 a.vxk 1 2", "box Veltrin Quillet: Logger file saving is failed!!! busy=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    // Set after Reset(), which puts one experiment in the store.
    platform::StoreRelease(global_.Buffer.ExperimentCount, c.experiments);
    file_ = c.file;
    library_.saveResult = c.result;
    EXPECT_EQ(view_->LoadOrSaveExperiment(0), 0);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(frame_.UnsavedData, c.unsavedAfter);
  }
}

TEST_F(StartTest, LoadSetsTheStoreAsideAndRestoresItOnFailure) {
  struct Case {
    const char* what;
    int experiments;
    const char* file;
    int asideResult, loadResult, leftOnFailure;
    int experimentsAfter;
    Calls calls;
  };
  const auto [open, aside, load, restore] = LoadSteps();
  const QString failed = QStringLiteral("box Veltrin Quillet: Logger file loading is failed!!! busy=0");
  // The store is restored only if it was set aside. Then the notice follows the restoring;
  // otherwise the notice comes first and a fresh experiment is added after it. What a damaged file
  // left behind is cleared before either. An empty store is neither set aside nor cleared before
  // the load.
  const Case cases[] = {
      {"cancelled", 1, nullptr, 1, 1, 0, 1, {open}},
      {"empty store, loaded", 0, "a.vxk", 1, 1, 0, 1, {open, load}},
      {"empty store, damaged file", 0, "a.vxk", 1, 0, 0, 1, {open, load, failed, "AddExperiment 100 Experiment"}},
      {"loaded", 1, "a.vxk", 1, 1, 0, 1, {open, aside, "ClearExperiment", load}},
      {"damaged file", 1, "a.vxk", 1, 0, 0, 1, {open, aside, "ClearExperiment", load, restore, failed}},
      {"damaged file, part of it left", 1, "a.vxk", 1, 0, 1, 1,
       {open, aside, "ClearExperiment", load, "ClearExperiment", restore, failed}},
      {"store cannot be set aside", 1, "a.vxk", 0, 1, 0, 1, {open, aside, "ClearExperiment", load}},
      {"store cannot be set aside, damaged file", 1, "a.vxk", 0, 0, 0, 1,
       {open, aside, "ClearExperiment", load, failed, "AddExperiment 100 Experiment"}},
      {"store cannot be set aside, part of a damaged file left", 1, "a.vxk", 0, 0, 1, 1,
       {open, aside, "ClearExperiment", load, "ClearExperiment", failed, "AddExperiment 100 Experiment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    frame_.UnsavedData = 0;
    platform::StoreRelease(global_.Buffer.ExperimentCount, c.experiments);
    file_ = c.file;
    library_.asideResult = c.asideResult;
    library_.loadResult = c.loadResult;
    library_.leftOnFailure = c.leftOnFailure;
    // These records are not touched by Reset(), so the paths of the case before would be checked
    // again.
    library_.asidePaths.clear();
    library_.asideThereAtRestore = false;
    // The result is 1 even after a cancel or a failed load, so the outcome is read from the calls
    // and the store.
    EXPECT_EQ(view_->LoadOrSaveExperiment(1), 1);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(global_.Buffer.ExperimentCount, c.experimentsAfter);
    EXPECT_EQ(Current().DataCount, 30) << "the library's records are the library's";
    // Where a restore was logged, the file must have been there at that moment; in the other rows
    // the mark must still be false.
    EXPECT_EQ(library_.asideThereAtRestore, c.calls.contains(restore));
    // A path is recorded even when setting aside failed, so the temporary folder must be gone in
    // that case too.
    for (const QString& path : library_.asidePaths) {
      EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(QDir::tempPath())) << path.toStdString();
      EXPECT_FALSE(QFile::exists(path)) << "removed after";
      EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "its folder too";
    }
  }
}

// Whatever the file held, the load leaves a current experiment that Start records into:
// the last one when the file named none of its own, a fresh one with the live settings
// and sensors when it held none; the view then looks as after Clear.
TEST_F(StartTest, ALoadLeavesACurrentExperimentForStart) {
  struct Case {
    const char* what;
    int loadedCount, loadedCurrent, devices, channels;
    Calls added;
  };
  // The fresh experiment with `devices` settings and `sensors` sensors of the live record.
  const auto fresh = [](int devices, int sensors) {
    // With one device and three channels this gives AddExperiment, one pair of info calls and
    // three pairs of sensor calls. The 70 in them is the live stop count, while the experiment
    // itself is added with 100.
    Calls calls{"AddExperiment 100 Experiment"};
    for (int d = 0; d < devices; ++d) {
      calls << "AddExperimentInfo 0" << QStringLiteral("ModifyExperimentInfo 0 %1 70").arg(d);
    }
    for (int s = 0; s < sensors; ++s) calls << "AddSensor 0 70" << QStringLiteral("ModifySensor 0 %1 70").arg(s);
    return calls;
  };
  // A current index of -1 or 1 with one experiment ends at 0, the last experiment there is. With
  // ten live channels the fresh experiment gets eight sensors.
  const Case cases[] = {
      {"the file's own", 1, 0, 0, 0, {}},
      {"none named", 1, -1, 0, 0, {}},
      {"one past the file's", 1, 1, 0, 0, {}},
      {"no experiment, no device", 0, -1, 0, 0, fresh(0, 0)},
      {"no experiment, one device", 0, 0, 1, 3, fresh(1, 3)},
      {"no experiment, ten channels", 0, 0, 2, 10, fresh(2, 8)},
  };
  const Calls before{"open *.vxk", "File 0 experiments.vxk 1 2", "ClearExperiment", "File 0 a.vxk 0 2"};
  // One record serves all the live device slots by pointer. It is local, so the slots are cleared
  // at the end of the test, before the fixture could meet them again.
  tessaro::ExperimentInfo liveDevice;
  store_.Live().Devices.assign(tessaro::kLiveDeviceCount, &liveDevice);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    file_ = "a.vxk";
    library_.loadedCount = c.loadedCount;
    library_.loadedCurrent = c.loadedCurrent;
    store_.Live().ActiveDeviceCount = c.devices;
    store_.Live().ActiveChannelCount = c.channels;
    // Values that a cleared view does not have, so that the reset is visible when a fresh
    // experiment was needed.
    view_->ButtonState[23] = 1;
    view_->ButtonState[25] = 3;
    view_->TimeCaption = QStringLiteral("00:05.00");
    EXPECT_EQ(LoadExperimentHeld(*view_, global_), 1);
    EXPECT_EQ(library_.calls, before + c.added) << library_.calls.join('|').toStdString();
    EXPECT_EQ(global_.Buffer.ExperimentCount, 1);
    EXPECT_EQ(global_.Buffer.CurrentExperiment, 0);
    if (!c.added.isEmpty()) {
      EXPECT_EQ(view_->ButtonState[23], 0);
      EXPECT_EQ(view_->ButtonState[25], 0);
      EXPECT_EQ(view_->TimeCaption, QStringLiteral("0.0"));
    }
    // Choice 0 appends, so the start keeps the 30 samples and their count can be looked for in the
    // log.
    library_.saveChoice = 0;
    library_.calls.clear();
    EXPECT_EQ(view_->StartStopExperiment(1), 0);
    EXPECT_EQ(global_.Buffer.RunState, 1) << "Start runs into the current experiment";
    // Without a current experiment a start skips this call, so its presence shows that the loaded
    // or fresh experiment was found.
    EXPECT_TRUE(library_.calls.contains(QStringLiteral("ClearCurrentBuffer busy=1 count=30")));
    // Ends the run, so that the next case does not load during one.
    view_->StartStopExperiment(0);
  }
  library_.saveChoice = -1;
  library_.loadedCount = 1;
  library_.loadedCurrent = 0;
  store_.Live().ActiveDeviceCount = 0;
  store_.Live().ActiveChannelCount = 0;
  // Removes the pointers to liveDevice before that local is destroyed; the store lives until the
  // fixture ends.
  store_.Live().Devices.clear();
}

TEST_F(StartTest, LoadButtonHoldsTheBusyFlagAroundTheLoad) {
  Reset(30);
  file_ = "a.vxk";
  library_.loadResult = 1;
  // This is the way the button goes. Called directly, LoadOrSaveExperiment() does not take the
  // flag itself: its failure box above is logged with busy=0, and the one under this call with
  // busy=1.
  EXPECT_EQ(LoadExperimentHeld(*view_, global_), 1);
  EXPECT_EQ(library_.calls,
            (Calls{"open *.vxk", "File 0 experiments.vxk 1 2", "ClearExperiment", "File 0 a.vxk 0 2"}));
  EXPECT_EQ(library_.busyAtFile, 1);
  ExpectFlagFree();
}

// A Load confirmed while a run goes on ends the run as the Stop button does before the
// store is touched, so that the worker copies nothing more into the file's experiment; a
// cancelled Load leaves the run going.
TEST_F(StartTest, ALoadConfirmedDuringARunStopsItFirst) {
  struct Case {
    const char* what;
    const char* file;
    bool stopped;
    Calls calls;
  };
  // The stop comes after the dialog and before the store is set aside. That order lets a cancel
  // leave the run alone and gives the saved store a state that no longer changes.
  const Case cases[] = {
      {"cancelled", nullptr, false, {"open *.vxk"}},
      {"confirmed", "a.vxk", true,
       {"open *.vxk", "StopAllDevice 0", "File 0 experiments.vxk 1 2", "ClearExperiment", "File 0 a.vxk 0 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    // A going run is planted by hand, with its caption, button state and timer, so that each trace
    // of it can be checked after the load.
    global_.Buffer.RunState = 1;
    store_.Live().Running = 1;
    view_->ButtonCaption[0] = QStringLiteral("Stop");
    view_->ButtonState[20] = 4;
    view_->SetTimer(CQuilletView::kViewTimer, 100);
    file_ = c.file;
    library_.loadResult = 1;
    EXPECT_EQ(LoadExperimentHeld(*view_, global_), 1);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(global_.Buffer.RunState, c.stopped ? 0 : 1);
    EXPECT_EQ(store_.Live().Running, c.stopped ? 0 : 1);
    EXPECT_EQ(view_->ButtonCaption[0], c.stopped ? QStringLiteral("Start") : QStringLiteral("Stop"));
    EXPECT_EQ(view_->ButtonState[20], c.stopped ? 1 : 4);
    // The view's timer ends with the run, and goes on when the load was cancelled.
    EXPECT_EQ(view_->IsTimerRunning(CQuilletView::kViewTimer), !c.stopped);
    ExpectFlagFree();
    // A cancelled load leaves the timer running, so it is stopped here before the next case.
    view_->KillTimer(CQuilletView::kViewTimer);
  }
}

// In logger-memory mode the worker copies live samples with no run going: a confirmed
// Load abandons a transfer under way as the Pause button does, and the live samples go
// with the experiments they belonged to, as with Clear; they stay with old experiments
// that a failed load gave back.
TEST_F(StartTest, ALoadInLoggerMemoryModeLeavesTheLiveSamplesBehind) {
  struct Case {
    const char* what;
    int memoryMode, deviceState;
    const char* file;
    int asideResult, loadResult;
    Calls calls;
    int liveAfter, memoryModeAfter;
  };
  const auto [open, aside, load, restore] = LoadSteps();
  const QString failed = QStringLiteral("box Veltrin Quillet: Logger file loading is failed!!! busy=1");
  const QString stop = QStringLiteral("StopMemoryData 1 0 0");
  // Mode 2 is a transfer under way: StopMemoryData is called, the mode falls to 1 and the progress
  // to 0. The live buffers are then emptied with a first argument of 1 for device state 2, and 0
  // for state 1. When the old experiments come back, the 30 live samples stay. If they could not
  // be set aside, the samples are dropped before the fresh experiment is added.
  const Case cases[] = {
      {"no logger memory", 0, 1, "a.vxk", 1, 1, {open, aside, "ClearExperiment", load}, 30, 0},
      {"after a transfer", 1, 1, "a.vxk", 1, 1, {open, aside, "ClearExperiment", load, "ClearExperimentBuffer 0 0 busy=1"}, 0, 1},
      {"after a transfer, USB sensors", 1, 2, "a.vxk", 1, 1,
       {open, aside, "ClearExperiment", load, "ClearExperimentBuffer 1 0 busy=1"}, 0, 1},
      {"during a transfer", 2, 1, "a.vxk", 1, 1,
       {open, stop, aside, "ClearExperiment", load, "ClearExperimentBuffer 0 0 busy=1"}, 0, 1},
      {"during a transfer, cancelled", 2, 1, nullptr, 1, 1, {open}, 30, 2},
      {"damaged file, the old experiments back", 1, 1, "a.vxk", 1, 0,
       {open, aside, "ClearExperiment", load, restore, failed}, 30, 1},
      {"damaged file, the store not set aside", 1, 1, "a.vxk", 0, 0,
       {open, aside, "ClearExperiment", load, failed, "ClearExperimentBuffer 0 0 busy=1", "AddExperiment 100 Experiment"},
       0, 1},
  };
  store_.Live().ActiveChannelCount = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    // Reset() sets the overall live count only; the channels keep their own, which must be emptied
    // together with it.
    for (int k = 0; k < 2; ++k) store_.Live().Channels[static_cast<std::size_t>(k)]->SampleCount = 30;
    store_.Live().MemoryMode = c.memoryMode;
    // Progress of 2 out of 4, so that a stopped transfer shows by both falling to 0.
    store_.Live().MemoryDone = 2;
    store_.Live().MemoryTotal = 4;
    global_.Buffer.DeviceManagerState = c.deviceState;
    file_ = c.file;
    library_.asideResult = c.asideResult;
    library_.loadResult = c.loadResult;
    EXPECT_EQ(LoadExperimentHeld(*view_, global_), 1);
    EXPECT_EQ(library_.calls, c.calls) << library_.calls.join('|').toStdString();
    EXPECT_EQ(store_.Live().SampleCount, c.liveAfter);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(store_.Live().Channels[static_cast<std::size_t>(k)]->SampleCount, c.liveAfter);
    EXPECT_EQ(Current().DataCount, 30) << "the library's records are the library's";
    EXPECT_EQ(store_.Live().MemoryMode, c.memoryModeAfter);
    // Whether the transfer was abandoned is taken from the expected calls, so the progress checks
    // follow the table by themselves.
    const bool stopped = c.calls.contains(stop);
    EXPECT_EQ(store_.Live().MemoryDone, stopped ? 0 : 2);
    EXPECT_EQ(store_.Live().MemoryTotal, stopped ? 0 : 4);
    ExpectFlagFree();
  }
  store_.Live().ActiveChannelCount = 0;
  store_.Live().MemoryMode = 0;
  // Put back before TearDown() destroys the frame, as the shut-down calls depend on the device
  // state.
  global_.Buffer.DeviceManagerState = -1;
  library_.asideResult = 1;
  library_.loadResult = 1;
}

TEST_F(StartTest, ClearEmptiesOnlyWhatWasSavedOrGivenUp) {
  struct Case {
    const char* what;
    int unsaved, answer;
    const char* file;
    int saveResult, deviceState, runState, current, memoryMode, timeMode;
    int countAfter, unsavedAfter, replayAfter, dialAfter;
    const char* timeAfter;
    Calls calls;
  };
  const QString ask = QStringLiteral("box Veltrin Quillet: It saves a data? busy=0");
  // A declined or successful save empties the experiment; a cancelled or failed one keeps the 30
  // samples and the mark, though the view is reset all the same. Without a device no buffer call
  // is made. In memory mode the Replay button stays shown, and with sample numbers the caption is
  // "0" instead of "0.0". During a run, or without a current experiment, nothing changes and
  // nothing is asked.
  const Case cases[] = {
      {"saved before", 0, platform::IDNO, nullptr, 1, 2, 0, 0, 0, 1, 30, 0, 0, 0, "0.0", {}},
      {"unsaved, not wanted, USB sensors", 1, platform::IDNO, nullptr, 1, 2, 0, 0, 0, 1, 0, 0, 0, 0, "0.0",
       {ask, "ClearExperimentBuffer 1 0 busy=1"}},
      {"unsaved, saved, interface", 1, platform::IDYES, "a.vxk", 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, "0.0",
       {ask, "save *.vxk", "File 0 a.vxk 1 2", "ClearExperimentBuffer 0 0 busy=1"}},
      {"unsaved, save cancelled", 1, platform::IDYES, nullptr, 1, 1, 0, 0, 0, 1, 30, 1, 0, 0, "0.0",
       {ask, "save *.vxk"}},
      {"unsaved, save failed", 1, platform::IDYES, "a.vxk", 0, 1, 0, 0, 0, 1, 30, 1, 0, 0, "0.0",
       {ask, "save *.vxk", "File 0 a.vxk 1 2", "box Veltrin Quillet: Logger file saving is failed!!! busy=0"}},
      {"unsaved, not wanted, no device", 1, platform::IDNO, nullptr, 1, -1, 0, 0, 0, 1, 0, 0, 0, 0, "0.0", {ask}},
      {"logger memory, sample numbers", 0, platform::IDNO, nullptr, 1, 1, 0, 0, 1, 0, 30, 0, 1, 0, "0", {}},
      {"running", 1, platform::IDNO, nullptr, 1, 1, 1, 0, 0, 1, 30, 1, 1, 3, "00:05.00", {}},
      {"no current experiment", 1, platform::IDNO, nullptr, 1, 1, 0, -1, 0, 1, 30, 1, 1, 3, "00:05.00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(30);
    frame_.UnsavedData = c.unsaved;
    answer_ = c.answer;
    file_ = c.file;
    library_.saveResult = c.saveResult;
    global_.Buffer.DeviceManagerState = c.deviceState;
    global_.Buffer.RunState = c.runState;
    // Overrides the 0 from Reset(); -1 stands for no current experiment.
    global_.Buffer.CurrentExperiment = c.current;
    store_.Live().MemoryMode = c.memoryMode;
    view_->TimeMode = c.timeMode;
    // Values that differ from a cleared view, so the rows in which Clear does nothing can be told
    // from those in which it resets the view.
    view_->ButtonState[23] = 1;
    view_->ButtonState[25] = 3;
    view_->TimeCaption = QStringLiteral("00:05.00");
    ClearExperiment(*view_, global_, frame_);
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_EQ(Current().DataCount, c.countAfter);
    EXPECT_EQ(frame_.UnsavedData, c.unsavedAfter);
    EXPECT_EQ(view_->ButtonState[23], c.replayAfter);
    EXPECT_EQ(view_->ButtonState[25], c.dialAfter);
    EXPECT_EQ(view_->TimeCaption, QString::fromLatin1(c.timeAfter));
    ExpectFlagFree();
  }
  // The last cases leave a connected device in the buffer, which the frame's shut-down in
  // TearDown() would act on.
  global_.Buffer.DeviceManagerState = -1;
  store_.Live().MemoryMode = 0;
}

}  // namespace
}  // namespace quillet_test
