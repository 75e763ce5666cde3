// The device manager as a real window offscreen, with test device pages: the event-code
// table of its timer, what OK writes, Cancel, the automatic mode choice, the channel-order
// question, OK during a run and its end.
#include <QDir>
#include <QPointer>
#include <QTest>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ChannelOrder.h"
#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/DeviceSettings.h"
#include "tessaro/setup/USBSensorDlg.h"
#include "tessaro/tests/setup/TestDevicePages.h"

namespace tessaro::test {
namespace {

using namespace platform;

// Drives the device manager dialog without hardware: tests set up device records in a shared
// `LibraryBuffer`, post a library code or press OK, and check what the dialog wrote back. The
// buffer is the one state that library, dialog and tests have in common. A tick reads `EventCode`
// and may rebuild the live record and the current experiment, call the pages and leave a
// `HostEventCode`; OK reads the shown page and writes the device settings. `pages_` stands in for
// the real pages, so a test decides what they report and `PageLog()` tells in which order they
// were called.
class DeviceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library works on this buffer, so it is handed over before the library starts and before
    // the dialog is made. `window_` is set last: a setup that stops early leaves it null, and the
    // teardown then keeps its hands off `dialog_`.
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    dialog_ = new CDeviceDlg(nullptr);
    ASSERT_TRUE(dialog_->Create());
    window_ = dialog_->Widget();
  }
  void TearDown() override {
    // The `QPointer` turns null when Qt deletes the widget, so a test that has destroyed the
    // window itself does not get a second `DestroyWindow` here. The page count is checked after
    // this, when the window's pages must be gone too.
    if (!window_.isNull()) dialog_->DestroyWindow();
    EXPECT_EQ(LivePages(), 0);
    MyClearExperiment();
    MyFreeTessaro();
  }

  DeviceInfo& Device(int slot) { return *buffer_.ExperimentStore->Devices[static_cast<std::size_t>(slot)]; }
  LiveData& Live() { return *buffer_.LiveData; }
  // Needs a current experiment: the index is used unchecked, and a negative one stands for none
  // (see `ConnectUsb`). Both connect helpers provide one.
  Experiment& Current() { return *buffer_.ExperimentStore->Experiments[static_cast<std::size_t>(buffer_.CurrentExperiment)]; }

  // An interface on slot 0 whose channels carry `ids`, its live record built and an
  // experiment current, as after a device change.
  void ConnectInterface(std::vector<int> ids) {
    buffer_.ExperimentStore->InterfacePortCount = 1;
    Device(0).Connected = 1;
    // One id per channel, 0 for a channel without a sensor: {1, 0, 2, 0} later gives two live
    // channels. The ids must be in place before `MySetCurrentExperiment`, which builds the live
    // record from them.
    for (std::size_t c = 0; c < ids.size(); ++c) Device(0).Channels[c]->SensorId = ids[c];
    buffer_.DeviceManagerState = 1;
    ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
    buffer_.CurrentExperiment = MyAddExperiment(100, QStringLiteral("Experiment"));
    dialog_->RefreshExperiment();
  }
  // USB modules with a sensor each.
  void ConnectUsb(int modules) {
    // Only the device record and the state are prepared here; the live record follows when the
    // test posts code 2. An experiment is added only if none is current, so repeated calls with
    // other module counts go on with the same one.
    DeviceInfo& usb = Device(kUsbSlot);
    usb.Connected = 1;
    usb.ModuleCount = modules;
    for (int c = 0; c < modules; ++c) usb.Channels[static_cast<std::size_t>(c)]->SensorId = 40 + c;
    buffer_.DeviceManagerState = 2;
    if (buffer_.CurrentExperiment < 0) buffer_.CurrentExperiment = MyAddExperiment(100, QStringLiteral("Experiment"));
  }

  // One tick of the window's timer, as Qt delivers it.
  void Tick() { dialog_->OnTimer(CDeviceDlg::kTimerId); }
  // The host code is cleared first, so a returned 0 means that this very tick wrote none. The tick
  // is a direct call, not a wait for the event loop, so the result can be read at once;
  // `EventCode` stays as the tick left it, for the caller to check whether it was taken.
  int Post(int code) {
    buffer_.EventCode = code;
    buffer_.HostEventCode = 0;
    Tick();
    return buffer_.HostEventCode;
  }

  // The Interface test page reports slot 0 with these settings on OK.
  void ShowInterfaceSettings(float interval, int total, int kind = 0) {
    // Fills in what the page will report; nothing reaches the device until OK is pressed.
    // `PageIndex` matters because OK takes its settings from the page in front.
    dialog_->PageIndex = 0;
    pages_[0].Device = 0;
    pages_[0].Next.Interval = interval;
    pages_[0].Next.TotalCount = total;
    pages_[0].Experiment.Mode = kind;
  }

  TestPages pages_;  // before the dialog: its pages are made from here
  LibraryBuffer buffer_;
  CDeviceDlg* dialog_ = nullptr;
  QPointer<QWidget> window_;
};

// ---- The timer's code table ------------------------------------------------------------------

struct CodeCase {
  int code;
  int running;
  int state;  // DeviceManagerState
  int kind;   // LiveData::ExperimentKind
  int hostCode;
  // 0 when the tick took the code, the posted code itself when it left it for someone else.
  int codeAfter;
  int runningAfter;
  // Each row starts with `RunState` 1, so a 0 here shows that the code ended the run; among these
  // rows only code 5 does.
  int runStateAfter;
};

TEST_F(DeviceManagerTest, TheTimerTurnsLibraryCodesIntoHostCodes) {
  ConnectInterface({1, 0, 2, 0});
  const CodeCase cases[] = {
      // Device changes: consumed without a host code while running or with nothing connected.
      {1, 1, 1, 0, 0, 0, 1, 1},
      {2, 0, -1, 0, 0, 0, 0, 1},
      {3, 1, 2, 0, 0, 0, 1, 1},
      {4, 0, -1, 0, 0, 0, 0, 1},
      {1, 0, 1, 0, 1, 0, 0, 1},
      {4, 0, 1, 0, 1, 0, 0, 1},
      // The device ended a run: host code 3 whatever Running holds.
      {5, 1, 1, 0, 3, 0, 0, 0},
      {5, 0, 1, 0, 3, 0, 0, 0},
      // A logger-memory step: 5 in the scope kind, 2 otherwise.
      {6, 0, 1, 3, 5, 0, 0, 1},
      {6, 1, 1, 0, 2, 0, 1, 1},
      {7, 0, 1, 0, 1, 0, 0, 1},
      // Not the device manager's: left in place.
      {8, 0, 1, 0, 0, 8, 0, 1},
      {9, 0, 1, 0, 0, 9, 0, 1},
      {-2, 0, 1, 0, 0, -2, 0, 1},
      {0, 0, 1, 0, 0, 0, 0, 1},
  };
  for (const CodeCase& c : cases) {
    // Every row sets its whole starting state again, since a row may change it: code 5 leaves
    // `Running` and `RunState` at 0, and the next row would otherwise start from there.
    Live().Running = c.running;
    Live().ExperimentKind = c.kind;
    buffer_.RunState = 1;
    buffer_.DeviceManagerState = c.state;
    EXPECT_EQ(Post(c.code), c.hostCode) << "code " << c.code << " running " << c.running << " state " << c.state;
    EXPECT_EQ(buffer_.EventCode, c.codeAfter) << c.code;
    EXPECT_EQ(Live().Running, c.runningAfter) << c.code;
    EXPECT_EQ(buffer_.RunState, c.runStateAfter) << c.code;
    // The flag is up while a device change is handled. It has to be down again on every way out,
    // also for codes that are dropped or left in place.
    EXPECT_EQ(buffer_.BusyFlag, 0) << c.code;
  }
}

TEST_F(DeviceManagerTest, ADeviceChangeRebuildsTheLiveRecordAndTheExperimentUnderTheBusyFlag) {
  ConnectInterface({1, 0, 2, 0});
  // The device's sensors changed since: channel 3 got one.
  Device(0).Channels[3]->SensorId = 5;
  // Starts from the other page, so that the 0 expected below can only come from the tick, which
  // picks the page by `DeviceManagerState`.
  dialog_->PageIndex = 1;
  PageLog().clear();
  EXPECT_EQ(Post(1), kHostRefresh);
  EXPECT_EQ(dialog_->PageIndex, 0);
  EXPECT_EQ(Live().ActiveDeviceCount, 1);
  EXPECT_EQ(Live().ActiveChannelCount, 3);
  EXPECT_EQ(Current().InfoCount, 1);
  ASSERT_EQ(Current().SensorCount, 3);
  // The experiment's sensors are packed without the empty channels: ids {1, 0, 2, 5} become 1, 2,
  // 5, so channel 3 is found at index 2.
  EXPECT_EQ(Current().Sensors[2]->SensorId, 5);
  EXPECT_EQ(PageLog(), QStringList({"select 0 busy 1"}));
  EXPECT_TRUE(pages_[0].Widget()->isVisibleTo(dialog_->Widget()));
  EXPECT_FALSE(pages_[1].Widget()->isVisibleTo(dialog_->Widget()));
  EXPECT_EQ(buffer_.BusyFlag, 0);

  // The USB state shows the USB page and has it show the USB record.
  ConnectUsb(1);
  PageLog().clear();
  EXPECT_EQ(Post(2), kHostRefresh);
  EXPECT_EQ(dialog_->PageIndex, 1);
  // The number in the entry is the device slot handed to the page, not the page's index: page 1 is
  // told to show slot 2. The entry also holds the busy flag as it was during the call.
  EXPECT_EQ(PageLog(), QStringList({"select 2 busy 1"}));
  EXPECT_TRUE(pages_[1].Widget()->isVisibleTo(dialog_->Widget()));
  EXPECT_FALSE(pages_[0].Widget()->isVisibleTo(dialog_->Widget()));
  // Slot 0 is still connected with three sensors, yet only the USB module counts: the state
  // decides which device the live record is built from.
  EXPECT_EQ(Live().ActiveChannelCount, 1);
  EXPECT_EQ(Current().SensorCount, 1);
}

TEST_F(DeviceManagerTest, GpsChannelsComeAndGoWithCodeSeven) {
  ConnectInterface({1, 2, 0, 0});
  DeviceInfo& gps = Device(kGpsSlot);
  gps.Connected = 1;
  for (int c = 0; c < 2; ++c) gps.Channels[static_cast<std::size_t>(c)]->SensorId = 99;
  EXPECT_EQ(Post(7), kHostRefresh);
  EXPECT_EQ(Live().ActiveChannelCount, 4);
  // GPS channels come after the device's own: two interface sensors take live channels 0 and 1,
  // the two GPS channels 2 and 3.
  EXPECT_EQ(Live().Channels[3]->DeviceType, kGps);
  EXPECT_EQ(Current().SensorCount, 4);
  EXPECT_EQ(Post(7), kHostRefresh);  // not added twice
  EXPECT_EQ(Live().ActiveChannelCount, 4);

  // The GPS channels keep their sensor ids; the cleared `Connected` alone must take them out of
  // the live record and the experiment, back from 4 to 2.
  gps.Connected = 0;
  EXPECT_EQ(Post(7), kHostRefresh);
  EXPECT_EQ(Live().ActiveChannelCount, 2);
  EXPECT_EQ(Current().SensorCount, 2);
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

TEST_F(DeviceManagerTest, TheTimerRunsShownOrNot) {
  EXPECT_FALSE(dialog_->IsWindowVisible());
  buffer_.EventCode = kEventMemoryStep;
  // No direct tick here: `PumpUntil` runs the event loop, so the window's real timer has to fire
  // and take the code although the window was never shown.
  EXPECT_TRUE(PumpUntil([&] { return platform::LoadAcquire(buffer_.HostEventCode) == kHostMemoryStep; }));
  EXPECT_EQ(buffer_.EventCode, 0);
}

// ---- OK and Cancel ---------------------------------------------------------------------------

struct StopCase {
  float interval;
  int stopCount;
  int memoryMode;
};

TEST_F(DeviceManagerTest, OkWritesTheStopCountByTheIntervalsBand) {
  ConnectInterface({1, 0, 0, 0});
  const StopCase cases[] = {
      {0.2f, 101, 0}, {0.05f, 101, 0}, {0.01f, 116, 0}, {0.005f, 116, 0}, {0.001f, 132, 1}, {0.002f, 132, 1},
  };
  for (const StopCase& c : cases) {
    ShowInterfaceSettings(c.interval, 100);
    // OK hides the window, so each pass shows it again; otherwise the visibility check below would
    // prove nothing after the first pass.
    dialog_->ShowWindow(SW_SHOW);
    buffer_.HostEventCode = 0;
    dialog_->GetDlgItem<CButton>(IDOK)->Click();
    EXPECT_EQ(Device(0).Settings.StopCount, c.stopCount) << c.interval;
    EXPECT_EQ(Live().MemoryMode, c.memoryMode) << c.interval;
    EXPECT_EQ(Live().Interval, c.interval);
    // Two different counts: the live record gets the plain total of 100, while the device's
    // settings get the raised one, for example 116 at 0.01.
    EXPECT_EQ(Live().StopCount, 100);
    EXPECT_EQ(Current().Infos[0]->Settings.StopCount, c.stopCount) << "the current experiment follows";
    EXPECT_EQ(buffer_.HostEventCode, kHostSettingsApplied);
    EXPECT_FALSE(dialog_->IsWindowVisible());
    EXPECT_EQ(dialog_->Changed, 0);
  }
  // The plain functions behind it, at the band edges.
  EXPECT_EQ(InterfaceStopCount(100, 0.05f), 101);
  // Each band includes its lower edge. For a total of 100 the count is 101 from 0.05 up, 116 from
  // 0.005 to just under 0.05, and 132 below 0.005. The memory mode changes at 0.005 only.
  EXPECT_EQ(InterfaceStopCount(100, 0.0499f), 116);
  EXPECT_EQ(InterfaceStopCount(100, 0.005f), 116);
  EXPECT_EQ(InterfaceStopCount(100, 0.0049f), 132);
  EXPECT_EQ(MemoryModeOfInterval(0.005f), 0);
  EXPECT_EQ(MemoryModeOfInterval(0.0049f), 1);
}

TEST_F(DeviceManagerTest, OkOnTheUsbPageWritesTheTotalCountPlusOne) {
  ConnectUsb(1);
  dialog_->PageIndex = 1;
  dialog_->SelectPage(1);
  // On the Interface page this interval would turn 100 into 116. The 101 expected below shows that
  // the USB page does not use the interval bands.
  pages_[1].Next.Interval = 0.01f;
  pages_[1].Next.TotalCount = 100;
  pages_[1].Next.TriggerMode = 1;
  pages_[1].Next.LowerLimit = -3.0f;
  pages_[1].Experiment.Mode = 2;
  dialog_->OnBnClickedOk();
  const ExperimentSettings& u = Device(kUsbSlot).Settings;
  EXPECT_EQ(u.StopCount, 101);
  EXPECT_EQ(u.Kind, 2);
  EXPECT_EQ(u.TriggerOn, 1);
  EXPECT_EQ(u.TriggerLow, -3.0f);
  EXPECT_EQ(Live().ExperimentKind, 2);
  EXPECT_EQ(Live().Interval, 0.01f);
  EXPECT_EQ(buffer_.HostEventCode, kHostSettingsApplied);
  EXPECT_EQ(Device(0).Settings.StopCount, ExperimentSettings().StopCount) << "the interface is left alone";
}

TEST_F(DeviceManagerTest, OkWithoutADeviceAndCancelWriteNothing) {
  ConnectInterface({1, 0, 0, 0});
  const ExperimentSettings before = Device(0).Settings;
  // Compares the device's settings byte for byte with the copy taken before. The live stop count
  // is 100 after connecting and the page offers 300, so a write that slipped through would show.
  auto unchanged = [&] {
    return std::memcmp(&before, &Device(0).Settings, sizeof before) == 0 && Live().StopCount == 100 &&
           buffer_.HostEventCode == 0;
  };
  // No device on the page.
  ShowInterfaceSettings(0.01f, 300);
  // With no device on the page OK still closes the window, but has nowhere to write. The next
  // `ShowInterfaceSettings` sets the device back to 0, so below it is only the way of closing that
  // keeps the settings out.
  pages_[0].Device = -1;
  dialog_->ShowWindow(SW_SHOW);
  dialog_->OnBnClickedOk();
  EXPECT_TRUE(unchanged());
  EXPECT_FALSE(dialog_->IsWindowVisible());

  // Cancel, Escape and the close box: hidden, nothing written.
  ShowInterfaceSettings(0.01f, 300);
  for (int way = 0; way < 3; ++way) {
    dialog_->ShowWindow(SW_SHOW);
    // Set by hand, so that the 0 expected afterwards shows that each way of closing drops the
    // mark.
    dialog_->Changed = 1;
    if (way == 0) dialog_->GetDlgItem<CButton>(IDCANCEL)->Click();
    if (way == 1) QTest::keyClick(dialog_->Widget(), Qt::Key_Escape);
    if (way == 2) dialog_->Widget()->close();
    EXPECT_FALSE(dialog_->IsWindowVisible()) << way;
    // Closing only hides: the window must live on, because its timer goes on serving the library's
    // codes.
    EXPECT_TRUE(dialog_->HasWindow()) << way;
    EXPECT_EQ(dialog_->Changed, 0) << way;
    EXPECT_TRUE(unchanged()) << way;
  }
}

TEST_F(DeviceManagerTest, OkDuringARunRestartsTheCountsAndTheCurrentExperiment) {
  ConnectInterface({1, 2, 0, 0});
  Live().Running = 1;
  // Samples are counted in five places: per live channel, in the live record, the device, the
  // experiment and each of its sensors. All start at 50, so a count that OK forgets to restart
  // stands out.
  for (int c = 0; c < 2; ++c) Live().Channels[static_cast<std::size_t>(c)]->SampleCount = 50;
  Live().SampleCount = 50;
  Device(0).SampleCount = 50;
  Current().DataCount = 50;
  ASSERT_EQ(Current().SensorCount, 2);
  for (ExperimentSensor* s : Current().Sensors) s->DataCount = 50;
  ShowInterfaceSettings(0.1f, 200);
  dialog_->OnBnClickedOk();
  EXPECT_EQ(Live().Running, 1) << "the run goes on";
  EXPECT_EQ(Live().SampleCount, 0);
  EXPECT_EQ(Live().Channels[0]->SampleCount, 0);
  EXPECT_EQ(Live().Channels[1]->SampleCount, 0);
  EXPECT_EQ(Device(0).SampleCount, 0);
  EXPECT_EQ(Current().DataCount, 0);
  for (const ExperimentSensor* s : Current().Sensors) EXPECT_EQ(s->DataCount, 0);
  EXPECT_EQ(Device(0).Settings.StopCount, 201);
  EXPECT_EQ(buffer_.HostEventCode, kHostSettingsApplied);
  EXPECT_EQ(buffer_.BusyFlag, 0);

  // Not running: the experiment keeps its samples.
  Live().Running = 0;
  // The same OK with the same settings, only without a run: the 40 samples of a finished
  // experiment must survive it.
  Current().DataCount = 40;
  dialog_->OnBnClickedOk();
  EXPECT_EQ(Current().DataCount, 40);
}

TEST_F(DeviceManagerTest, ScopeSwitchingSetsTheLiveScopeModeAndItsStopCount) {
  ConnectInterface({39, 0, 0, 0});
  ShowInterfaceSettings(0.2f, 100, 3);
  pages_[0].Next.ScopeSampleCount = 500;
  pages_[0].Next.ScopeInterval[0] = 5;
  dialog_->OnBnClickedOk();
  EXPECT_EQ(Live().ScopeMode, 1);
  // In scope mode the live stop count is the scope's own, not the page's total of 100.
  EXPECT_EQ(Live().StopCount, 250);
  EXPECT_EQ(Device(0).Settings.Kind, 3);
  EXPECT_EQ(Device(0).Settings.ScopeCount, 500);
  EXPECT_EQ(Device(0).Settings.ScopeIntervalIndex, 5);

  // Left again for Digital: the scope fields stay as they were.
  ShowInterfaceSettings(0.2f, 100, 1);
  // A new scope count is offered together with kind 1. The 500 expected below shows that scope
  // fields are written only when the scope kind is chosen.
  pages_[0].Next.ScopeSampleCount = 700;
  dialog_->OnBnClickedOk();
  EXPECT_EQ(Live().ScopeMode, 0);
  EXPECT_EQ(Device(0).Settings.Kind, 1);
  EXPECT_EQ(Device(0).Settings.ScopeCount, 500);

  // Scope without its sensor: no scope activation, and the marker is taken.
  ShowInterfaceSettings(0.2f, 100, 3);
  // The page marks the sensor as missing. OK then leaves the scope mode off, keeps the normal
  // total as live stop count, and resets the marker in the page's collected settings so that it
  // acts once.
  pages_[0].Next.MissingSensor = 2;
  dialog_->OnBnClickedOk();
  EXPECT_EQ(Live().ScopeMode, 0);
  EXPECT_EQ(Live().StopCount, 100);
  EXPECT_EQ(pages_[0].Settings.MissingSensor, 0);
}

// ---- The automatic mode choice and the channel order ------------------------------------------

TEST_F(DeviceManagerTest, ARizizAdizOnTheFirstChannelChoosesDigitalAndTheHostSeesARefresh) {
  ConnectInterface({23, 0, 0, 0});
  pages_[0].Next.Interval = 0.2f;
  pages_[0].Next.TotalCount = 100;
  dialog_->ShowWindow(SW_SHOW);
  PageLog().clear();
  EXPECT_EQ(Post(1), kHostRefresh) << "OK's host code 4 is overwritten by the refresh";
  // The order of one tick: the page is selected and given mode 1 with the busy flag up, then the
  // automatic OK collects its settings. That OK runs inside the tick, which is why the refresh
  // code is written last and is the one that stays.
  EXPECT_EQ(PageLog(), QStringList({"select 0 busy 1", "mode 0 0 1 busy 1", "collect 0"}));
  EXPECT_EQ(pages_[0].Experiment.Mode, 1);
  EXPECT_EQ(pages_[0].Experiment.Changed, 1);
  EXPECT_EQ(Device(0).Settings.Kind, 1);
  EXPECT_EQ(Live().ExperimentKind, 1);
  EXPECT_FALSE(dialog_->IsWindowVisible()) << "the automatic OK hides the window";

  // With the digital input running nothing is chosen.
  Device(0).RequestKind = 4;
  PageLog().clear();
  EXPECT_EQ(Post(1), kHostRefresh);
  EXPECT_EQ(PageLog(), QStringList({"select 0 busy 1"}));
}

TEST_F(DeviceManagerTest, WithoutARizizAdizADigitalRequestFallsBackToAnalog) {
  ConnectInterface({1, 0, 0, 0});
  for (const int request : {0, 2, 3, 4}) {
    Device(0).RequestKind = request;
    // Digital is set again before each request, so a fall back to 0 is visible. Requests 3 and 4
    // cause it; with 0 and 2 the page's mode is not touched.
    pages_[0].Experiment.Mode = 1;
    PageLog().clear();
    EXPECT_EQ(Post(1), kHostRefresh);
    const bool chosen = request == 3 || request == 4;
    EXPECT_EQ(PageLog().contains("mode 0 0 0 busy 1"), chosen) << request;
    EXPECT_EQ(pages_[0].Experiment.Mode, chosen ? 0 : 1) << request;
  }
  // A page that finds no device gets no choice.
  pages_[0].Finds = false;
  // A request that led to a choice in the loop above; now the page finds no device, so the log
  // must end after the selection.
  Device(0).RequestKind = 3;
  PageLog().clear();
  EXPECT_EQ(Post(1), kHostRefresh);
  EXPECT_EQ(PageLog(), QStringList({"select 0 busy 1"}));
}

TEST_F(DeviceManagerTest, TwoToFourModulesAskTheChannelOrderOncePerCode) {
  int asked = 0;
  int answer = IDOK;
  // Answers in place of the order dialog. `answer` and `asked` are captured by reference, so the
  // loop below changes the reply between two posts without installing a new question.
  const ScopedChannelOrderQuestion question([&](int modules, int (&order)[4]) {
    ++asked;
    EXPECT_EQ(modules, Device(kUsbSlot).ModuleCount);
    // Reversed module order.
    for (int j = 0; j < 4; ++j) order[j] = j < modules ? modules - 1 - j : 0;
    return answer;
  });
  for (const int modules : {1, 2, 3, 4}) {
    ConnectUsb(modules);
    asked = 0;
    answer = IDOK;
    EXPECT_EQ(Post(2), kHostRefresh);
    EXPECT_EQ(asked, modules > 1 ? 1 : 0) << modules;
    ASSERT_EQ(Live().ActiveChannelCount, modules);
    for (int j = 0; j < modules; ++j) {
      // With three modules the order is 2, 1, 0, so live channel 0 shows module 2. A single module
      // is never asked about and keeps index 0.
      const int expected = modules > 1 ? modules - 1 - j : j;
      EXPECT_EQ(Live().Channels[static_cast<std::size_t>(j)]->ChannelIndex, expected) << modules << " " << j;
    }
    // Not confirmed: the modules keep their own order.
    answer = IDCANCEL;
    // The question still fills in the reversed order, but returns `IDCANCEL`. The modules' own
    // order must come out, so it is the return value that decides and not the contents of the
    // array.
    EXPECT_EQ(Post(2), kHostRefresh);
    for (int j = 0; j < modules; ++j) {
      EXPECT_EQ(Live().Channels[static_cast<std::size_t>(j)]->ChannelIndex, j) << modules << " " << j;
    }
  }
}

// The channel-order dialog answers: live channel p shows the module clicked p-th; Escape
// keeps the modules' own order.
TEST_F(DeviceManagerTest, TheOrderDialogGivesTheLiveChannelsTheClickOrder) {
  struct Case {
    std::vector<int> clicks;
    bool ok;
    std::vector<int> channels;
  };
  // The second case clicks only module 2: the modules not clicked follow in their own order,
  // giving 2, 0, 1. The third repeats the clicks of the first but leaves with Escape, so they must
  // have no effect.
  const Case cases[] = {{{1, 2, 0}, true, {1, 2, 0}}, {{2}, true, {2, 0, 1}}, {{1, 2, 0}, false, {0, 1, 2}}};
  ConnectUsb(3);
  for (const Case& c : cases) {
    int shown = 0;
    // The hook is handed the modal dialog that the tick opens and must end it, by OK or Escape,
    // for `Post` to return.
    const ScopedModalHook hook([&](CDialog& d) {
      ++shown;
      ASSERT_NE(dynamic_cast<CUSBSensorDlg*>(&d), nullptr);
      for (int sensor : c.clicks) d.GetDlgItem<CButton>(CUSBSensorDlg::IDC_SENSOR0 + sensor)->Click();
      if (c.ok) {
        d.GetDlgItem<CButton>(IDOK)->Click();
      } else {
        QTest::keyClick(d.Widget(), Qt::Key_Escape);
      }
    });
    EXPECT_EQ(Post(2), kHostRefresh);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(Live().ActiveChannelCount, 3);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(Live().Channels[static_cast<std::size_t>(j)]->ChannelIndex, c.channels[static_cast<std::size_t>(j)])
          << c.ok << " " << j;
    }
  }
}

TEST_F(DeviceManagerTest, TicksDuringTheQuestionLeaveTheirCodeForLater) {
  ConnectUsb(2);
  // Starts at a value no tick writes, so the 0 expected later also proves that the question was
  // asked.
  int nestedHostCode = -1;
  const ScopedChannelOrderQuestion question([&](int, int (&)[4]) {
    // A code posted while the question is open, and a tick as its modal loop delivers it.
    buffer_.EventCode = kEventMemoryStep;
    Tick();
    nestedHostCode = buffer_.HostEventCode;
    return IDCANCEL;
  });
  EXPECT_EQ(Post(2), kHostRefresh);
  EXPECT_EQ(nestedHostCode, 0);
  // The outer tick finishes after the question closes. It must not clear `EventCode` at that
  // point, or the code posted meanwhile would be lost; its own code 2 has to be taken before the
  // question opens.
  EXPECT_EQ(buffer_.EventCode, kEventMemoryStep) << "the code waits";
  Tick();
  EXPECT_EQ(buffer_.HostEventCode, kHostMemoryStep);
  EXPECT_EQ(buffer_.EventCode, 0);
}

// ---- Language, pages and the end ---------------------------------------------------------------

TEST_F(DeviceManagerTest, TextsPagesAndPlacement) {
  EXPECT_EQ(dialog_->GetWindowText(), "Device Manger");
  EXPECT_EQ(dialog_->GetDlgItemText(IDOK), "OK");
  EXPECT_EQ(dialog_->GetDlgItemText(IDCANCEL), "Cancel");
  EXPECT_TRUE(dialog_->IsTimerRunning(CDeviceDlg::kTimerId));
  // Both pages stand at the top left inside the frame; the Interface page is in front.
  const QRect frame = dialog_->GetDlgItem(CDeviceDlg::IDC_PAGE_FRAME)->Widget()->geometry();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pages_[i].Widget()->pos(), QPoint(0, 0));
    EXPECT_TRUE(frame.contains(pages_[i].Widget()->geometry())) << i;
  }
  EXPECT_TRUE(pages_[0].Widget()->isVisibleTo(dialog_->Widget()));
  EXPECT_FALSE(pages_[1].Widget()->isVisibleTo(dialog_->Widget()));
  PageLog().clear();
  dialog_->ChangeLanguage();
  // Both pages get their new texts, also the one hidden behind, since switching pages later does
  // not go through `ChangeLanguage`.
  EXPECT_EQ(PageLog(), QStringList({"relabel 0", "relabel 1"}));

  dialog_->ShowWindow(SW_SHOW);
  // A picture is saved only when the variable names a folder; an ordinary run writes no file.
  if (const QString folder = qEnvironmentVariable("VELTRIN_SHOTS"); !folder.isEmpty()) {
    dialog_->Widget()->grab().save(QDir(folder).filePath(QStringLiteral("device-manager-test-pages.png")));
  }
}

TEST_F(DeviceManagerTest, DestroyWindowLeavesNoPageAndNoTimer) {
  EXPECT_EQ(LivePages(), 2);
  dialog_->DestroyWindow();
  EXPECT_TRUE(window_.isNull());
  EXPECT_EQ(LivePages(), 0);
  buffer_.EventCode = kEventMemoryStep;
  // `qWait` keeps the event loop running, so a timer that had outlived the window would fire here
  // and take the code.
  QTest::qWait(600);  // two ticks' time: nobody takes the code
  EXPECT_EQ(buffer_.EventCode, kEventMemoryStep);
  EXPECT_EQ(buffer_.HostEventCode, 0);
}

TEST_F(DeviceManagerTest, TheStandardPagesShowTheInterfaceAndItsRizizAdizChoosesDigital) {
  // A device manager with the pages the library builds.
  ConnectInterface({23, 0, 0, 0});
  auto* plain = [] {
    // Switches back to the library's own pages just while this dialog is created; the scope ends
    // with the lambda.
    const ScopedDevicePageMaker standard(nullptr);
    auto* made = new CDeviceDlg(nullptr);
    made->Create();
    return made;
  }();
  QPointer<QWidget> plainWindow = plain->Widget();
  ASSERT_NE(plain->Pages[0], nullptr);
  ASSERT_NE(plain->Pages[1], nullptr);
  EXPECT_EQ(plain->Pages[0]->Device, -1);
  buffer_.EventCode = kEventInterfaceChanged;
  buffer_.HostEventCode = 0;
  // The fixture's dialog exists too, with a running timer on the same buffer. Calling this
  // dialog's handler directly, with no event loop in between, makes sure that this one takes the
  // code.
  plain->OnTimer(CDeviceDlg::kTimerId);
  EXPECT_EQ(plain->Pages[0]->Device, 0);
  EXPECT_EQ(Current().SensorCount, 1);
  // The automatic choice's OK wrote the Digital kind; the end of the timer call tells the
  // host to refresh.
  EXPECT_EQ(Device(0).Settings.Kind, 1);
  EXPECT_EQ(Device(0).Settings.StopCount, 5001);
  EXPECT_EQ(buffer_.HostEventCode, kHostRefresh);
  if (const QString folder = qEnvironmentVariable("VELTRIN_SHOTS"); !folder.isEmpty()) {
    plain->ShowWindow(SW_SHOW);
    plain->Widget()->grab().save(QDir(folder).filePath(QStringLiteral("device-manager.png")));
  }
  plain->DestroyWindow();
  EXPECT_TRUE(plainWindow.isNull());
}

}  // namespace
}  // namespace tessaro::test
