// USB sensor modules end to end through the exports: simulated modules behind the fake
// USB backend are opened, identified and polled by the library's USB thread, and the
// commands reach the modules as their firmware keeps them.
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ardenwick/UsbBackend.h"
#include "platform/SharedWord.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/comm/FakeSound.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

namespace tessaro::test {
namespace {

using namespace std::chrono_literals;
using usbsim::ModuleConfig;
using usbsim::ModuleState;
using usbsim::SensorModule;

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = 15s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

template <typename T>
T Read(T& word) {
  return platform::LoadAcquire(word);
}
template <typename T>
void Write(T& word, T value) {
  platform::StoreRelease(word, value);
}

// Sensors of the installed sensor list.
constexpr int kIds[4] = {1, 2, 5, 39};

// The end of a sensor's sound file name.
QString SoundOf(int sensorId) { return QStringLiteral("-%1.wav").arg(sensorId, 3, 10, QChar(u'0')); }

// Exact in "%.3f" and in a float: module m's n-th value of a run.
double ModuleValue(int m, long long n) { return 100.0 * (m + 1) + 0.125 * static_cast<double>(n % 512); }

class UsbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ardenwick::UseBackend(usb_);
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    MySetParentWnd(nullptr);
    ASSERT_NE(TheApp().UsbThread(), nullptr);
  }
  void TearDown() override {
    MyCloseDevice(kUsbSensors, 0);
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
    ardenwick::UseBackend(nullptr);
  }

  static ModuleConfig Module(int m, int decimals = 3) {
    ModuleConfig config;
    config.Decimals = decimals;
    config.SensorId = kIds[m];
    config.Values = [m](long long n) { return ModuleValue(m, n); };
    return config;
  }
  std::shared_ptr<SensorModule> Plug(int m, int port = -1, int decimals = 3) {
    return usb_->PlugModule(Module(m, decimals), port);
  }
  static int OpenUsb() { return MyOpenDevice(kUsbSensors, 0, 0, 0, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f); }

  CMyReceiveUSB& Thread() { return *TheApp().UsbThread(); }
  DeviceInfo& Usb() { return *buffer_.ExperimentStore->Devices[kUsbSlot]; }
  ChannelInfo& Channel(int c) { return *Usb().Channels[static_cast<std::size_t>(c)]; }
  LiveData& Live() { return *buffer_.LiveData; }
  float LiveValue(int j, int index) { return Live().SampleArrays[static_cast<std::size_t>(j)][index].Value; }
  float Stored(int c, int index) { return Usb().Buffers[static_cast<std::size_t>(c)]->Samples[index].Value; }

  // The loop has made `count` more passes.
  bool WaitPasses(long long count) {
    const long long target = Thread().Passes.load() + count;
    return WaitFor([&] { return Thread().Passes.load() >= target; });
  }
  // The first `count` channels carry kIds and the thread polls.
  bool Identified(int count) {
    return WaitFor([&] {
      if (Thread().IdentifyPending.load() != 0 || Thread().Queried.load() != 1) return false;
      if (Read(Usb().ModuleCount) != count) return false;
      for (int c = 0; c < count; ++c) {
        if (Read(Channel(c).SensorId) != kIds[c]) return false;
      }
      return true;
    });
  }
  // What the device manager and the host do before a run.
  void PrepareMeasurement(const int* order, int interval1000, int stopCount) {
    ExperimentSettings& s = Usb().Settings;
    Write(s.Interval, static_cast<float>(interval1000) / 1000.0f);
    Write(s.StopCount, stopCount);
    Write(buffer_.DeviceManagerState, 1);
    ASSERT_EQ(MySetCurrentExperiment(order, kUsbSensors, 0), 2);
    Write(buffer_.CurrentExperiment, MyAddExperiment(stopCount, QStringLiteral("Run")));
    Write(Live().Running, 1);
  }
  // The live value a module's raw value becomes on its channel.
  float Expected(int channel, double raw) {
    const float v = static_cast<float>(raw);
    return Read(Channel(channel).CalibrationOn) != 0 ? v * Read(Channel(channel).CalibrationFactor) : v;
  }
  static bool Started(const ModuleState& s) { return s.Running; }
  static bool Stopped(const ModuleState& s) { return !s.Running; }

  std::shared_ptr<usbsim::FakeUsbBackend> usb_ = std::make_shared<usbsim::FakeUsbBackend>();
  testsupport::FakeSound sound_;
  LibraryBuffer buffer_;
};

class Identification : public UsbFixture, public ::testing::WithParamInterface<int> {};

TEST_P(Identification, EveryModuleIsAskedAndItsSensorFillsItsChannel) {
  const int count = GetParam();
  std::vector<std::shared_ptr<SensorModule>> modules;
  for (int m = 0; m < count; ++m) modules.push_back(Plug(m));
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(count));
  EXPECT_EQ(Read(Usb().Connected), 1);
  EXPECT_EQ(Read(buffer_.EventCode), kEventInterfaceChanged);
  for (int c = 0; c < count; ++c) {
    EXPECT_EQ(Read(Channel(c).DeviceType), kUsbSensors);
    EXPECT_EQ(Read(Channel(c).ChannelIndex), c);
    EXPECT_GE(modules[static_cast<std::size_t>(c)]->State().Identifications, 1);
  }
  // The first identification announces the last module's sensor.
  ASSERT_TRUE(WaitFor([&] { return sound_.played().size() == 1; }));
  EXPECT_TRUE(sound_.played().front().endsWith(SoundOf(kIds[count - 1]), Qt::CaseInsensitive))
      << sound_.played().front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(OneToFourModules, Identification, ::testing::Values(1, 2, 3, 4));

TEST_F(UsbFixture, OnlyKeptModulesAreCountedAndOtherDevicesCauseNoReopening) {
  usb_->Plug(usbsim::MakeOtherClassDevice());
  for (int m = 0; m < 4; ++m) Plug(m);
  Plug(0);  // a fifth module: there are records for four only
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(4));
  const long long opens = usb_->Opens();
  // Three plug checks later nothing was opened again.
  ASSERT_TRUE(WaitPasses(3 * (CMyReceiveUSB::kPlugCheckPasses + 1)));
  EXPECT_EQ(usb_->Opens(), opens);
  EXPECT_EQ(Thread().ModuleCount.load(), 4);
  EXPECT_EQ(usb_->Violations(), 0);
}

TEST_F(UsbFixture, ASilentModuleLeavesTheSetUnidentifiedUntilItIsPulledOut) {
  Plug(0);
  Plug(1);
  ModuleConfig silent;
  silent.Silent = true;
  const int port = usb_->Plug(std::make_shared<SensorModule>(silent));
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(WaitPasses(20));
  EXPECT_EQ(Thread().IdentifyPending.load(), 1);
  EXPECT_EQ(Read(Channel(0).SensorId), 0);
  usb_->Unplug(port);
  ASSERT_TRUE(Identified(2));
}

TEST_F(UsbFixture, ValuesOfARunReachTheLiveChannelsInTheChosenOrder) {
  auto a = Plug(0);
  auto b = Plug(1);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(2));
  const int order[4] = {1, 0, 2, 3};
  PrepareMeasurement(order, 200, 12);
  ASSERT_EQ(Read(Live().ActiveChannelCount), 2);
  ASSERT_EQ(Live().Channels[0]->ChannelIndex, 1);

  MyStartDevice(kUsbSensors, 0, 1);
  EXPECT_EQ(Read(Usb().RunState), 1);
  for (auto& m : {a, b}) {
    ASSERT_TRUE(m->WaitFor(Started, 5s));
    const ModuleState s = m->State();
    EXPECT_EQ(s.InputMode, 0);
    EXPECT_EQ(s.IntervalMs, 200);
  }
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) == 12; }));
  EXPECT_EQ(Read(Live().SampleCount), 12);
  for (int s = 0; s < 12; ++s) {
    // Live channel 0 shows device channel 1, that is module 1.
    ASSERT_EQ(LiveValue(0, s), Expected(1, ModuleValue(1, s))) << "sample " << s;
    ASSERT_EQ(LiveValue(1, s), Expected(0, ModuleValue(0, s))) << "sample " << s;
  }
  EXPECT_NE(Read(Channel(0).CurrentValue), 0.0f);

  MyStopDevice(kUsbSensors, 0, 0);
  EXPECT_EQ(Read(Usb().RunState), 0);
  EXPECT_EQ(Thread().Running.load(), 0);
  for (auto& m : {a, b}) EXPECT_TRUE(m->WaitFor(Stopped, 5s));
  EXPECT_EQ(usb_->Violations(), 0);
}

// The interface shows its digital timing sensor live as the value / 1000 in the digital
// input kind; a module's live value is the value it measured, whatever its sensor.
TEST_F(UsbFixture, AModuleWithTheTimingSensorShowsItsValueLiveInTheDigitalKind) {
  ModuleConfig config = Module(0);
  config.SensorId = 23;
  auto a = usb_->PlugModule(config);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0).SensorId) == 23 && Thread().IdentifyPending.load() == 0; }));
  PrepareMeasurement(nullptr, 100, 60000);
  Write(Usb().Settings.Kind, 1);
  MyStartDevice(kUsbSensors, 0, 1);
  ASSERT_TRUE(a->WaitFor([](const ModuleState& s) { return s.InputMode == 1; }, 5s));
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) >= 3; }));
  MyStopDevice(kUsbSensors, 0, 0);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(LiveValue(0, s), Expected(0, ModuleValue(0, s))) << s;
    EXPECT_EQ(Stored(0, s), LiveValue(0, s)) << s;
  }
}

// After its stop packet a module sends nothing, and a read of it waits out the read
// time-out; the stop does not wait for the polling pass under way, and the set that pass
// may still complete is not stored behind the reset count.
TEST_F(UsbFixture, AStopReturnsWhileAPassWaitsInAReadAndNothingIsStoredAfterIt) {
  std::vector<std::shared_ptr<SensorModule>> modules;
  for (int m = 0; m < 2; ++m) {
    ModuleConfig config = Module(m);
    config.ReadTimeoutMs = 1000;
    modules.push_back(usb_->PlugModule(config));
  }
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(2));
  PrepareMeasurement(nullptr, 100, 60000);
  MyStartDevice(kUsbSensors, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) >= 3; }));

  // The pass holds module 0's value and waits in the read of module 1 with its value.
  SensorModule& last = *modules[1];
  last.HoldReads(true);
  ASSERT_TRUE(last.WaitFor([](const ModuleState& s) { return s.ReadsHeld == 1; }, 5s));
  auto stop = std::async(std::launch::async, [] { MyStopDevice(kUsbSensors, 0, 1); });
  const bool returned = stop.wait_for(10s) == std::future_status::ready;
  const int heldAtReturn = last.State().ReadsHeld;
  const int liveCount = Read(Live().SampleCount);
  last.HoldReads(false);
  stop.get();
  ASSERT_TRUE(returned) << "the stop waited for the polling pass";
  EXPECT_EQ(heldAtReturn, 1);
  EXPECT_EQ(Read(Usb().RunState), 0);
  for (auto& m : modules) EXPECT_TRUE(m->WaitFor(Stopped, 5s));

  // The pass ends with a whole set of the ended run, and the loop goes on: the set would
  // have gone to index 0.
  ASSERT_TRUE(WaitPasses(3));
  EXPECT_EQ(Read(Usb().SampleCount), 0);
  EXPECT_EQ(Read(Live().SampleCount), liveCount);
  EXPECT_EQ(Stored(0, 0), Expected(0, ModuleValue(0, 0)));
  EXPECT_EQ(LiveValue(0, 0), Expected(0, ModuleValue(0, 0)));
  EXPECT_EQ(usb_->Violations(), 0);
}

TEST_F(UsbFixture, APausedRunStoresNothingUntilItGoesOn) {
  auto a = Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  PrepareMeasurement(nullptr, 100, 60000);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) >= 3; }));
  MyPauseAllDevice();
  EXPECT_EQ(Read(Usb().RunState), 2);
  ASSERT_TRUE(WaitPasses(2));  // a polling pass under way when paused may still end
  const int held = Read(Usb().SampleCount);
  ASSERT_TRUE(WaitPasses(20));
  EXPECT_EQ(Read(Usb().SampleCount), held);
  MyPauseDevice(kUsbSensors, 0, 0);
  EXPECT_EQ(Read(Usb().RunState), 1);
  EXPECT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) > held; }));
  MyStopAllDevice(1);
  EXPECT_EQ(Read(Usb().SampleCount), 0);
  EXPECT_TRUE(a->WaitFor(Stopped, 5s));
}

TEST_F(UsbFixture, InEventModeWithoutTriggerOnlyAnAskedCheckStoresASet) {
  Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  PrepareMeasurement(nullptr, 100, 60000);
  Write(Usb().Settings.Kind, 2);
  Write(Usb().Settings.TriggerOn, 0);
  MyStartDevice(kUsbSensors, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0).CurrentValue) != 0.0f; }));
  ASSERT_TRUE(WaitPasses(5));
  EXPECT_EQ(Read(Usb().SampleCount), 0);
  MyAllEventCheck();
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) == 1; }));
  ASSERT_TRUE(WaitPasses(5));
  EXPECT_EQ(Read(Usb().SampleCount), 1);
  MyStopDevice(kUsbSensors, 0, 0);
}

TEST_F(UsbFixture, StartingARunningDeviceSendsNothing) {
  auto a = Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  MyStartDevice(kUsbSensors, 0, 0);
  ASSERT_TRUE(a->WaitFor(Started, 5s));
  const std::size_t sent = a->State().Packets.size();
  MyStartDevice(kUsbSensors, 0, 0);
  EXPECT_EQ(a->State().Packets.size(), sent);
  MyStopDevice(kUsbSensors, 0, 0);
}

TEST_F(UsbFixture, RangesGoOnePerKnownModule) {
  auto a = Plug(0);
  auto b = Plug(1);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(2));
  int codes[4] = {3, 1, 7, 7};
  MySetRangeSetting(kUsbSensors, 0, 4, codes);
  EXPECT_TRUE(a->WaitFor([](const ModuleState& s) { return s.Range == 3; }, 5s));
  EXPECT_TRUE(b->WaitFor([](const ModuleState& s) { return s.Range == 1; }, 5s));
}

TEST_F(UsbFixture, ZeroSettingModeSwitchesTheRunStateWithoutPackets) {
  auto a = Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  const std::size_t sent = a->State().Packets.size();
  MyZeroSettingMode(kUsbSensors, 0, 1);
  EXPECT_EQ(Read(Usb().RunState), 1);
  EXPECT_EQ(Read(Usb().RequestKind), 2);
  ASSERT_TRUE(WaitPasses(5));
  MyZeroSettingMode(kUsbSensors, 0, 0);
  EXPECT_EQ(Read(Usb().RunState), 0);
  EXPECT_EQ(Read(Usb().RequestKind), 0);
  EXPECT_EQ(a->State().Packets.size(), sent);
}

// A calibration as the calibration dialog makes it: the module measures, the user enters
// the reference at each point, and the registers are written.
TEST_F(UsbFixture, ACalibrationSequenceWritesTheModulesRegisters) {
  auto a = Plug(0, -1, 4);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  PrepareMeasurement(nullptr, 100, 60000);
  MyStartDevice(kUsbSensors, 0, 1);
  const struct {
    double measured;
    float reference;
  } points[3] = {{1.0, 10.0f}, {1.2345, 20.0f}, {2.0, 30.0f}};
  for (int k = 0; k < 3; ++k) {
    const double v = points[k].measured;
    a->SetValues([v](long long) { return v; });
    ASSERT_TRUE(WaitFor([&] { return Read(Channel(0).CurrentValue) == static_cast<float>(v); }));
    MySetZeroS(0, k, points[k].reference);
  }
  MyStopDevice(kUsbSensors, 0, 0);

  MySetZeroValue(kUsbSensors, 0, 0, 2, 0.7f);
  ASSERT_TRUE(a->WaitFor([](const ModuleState& s) { return s.CalibrationWrites == 1; }, 5s));
  ModuleState s = a->State();
  EXPECT_EQ(s.CalibrationRegisters[19], "3");
  for (int r : {9, 10, 11, 12, 13, 14}) EXPECT_EQ(s.CalibrationRegisters.count(r), 1u) << r;
  EXPECT_EQ(s.CalibrationRegisters[9], "0.00000");
  EXPECT_EQ(s.CalibrationRegisters[12], "0.00000");
  // g = 1234 split in base 255.
  EXPECT_EQ(s.ExtendedRegisters[214], "4");
  EXPECT_EQ(s.ExtendedRegisters[215], "214");
  EXPECT_EQ(s.ExtendedRegisters[216], "4");
  EXPECT_EQ(s.ExtendedRegisters[217], "215");

  // The one-point offset after two new references.
  MySetZeroS(0, 0, 25.0f);
  MySetZeroS(0, 1, 24.5f);
  MySetZeroValue(kUsbSensors, 0, 0, 1, 0.0f);
  ASSERT_TRUE(a->WaitFor([](const ModuleState& st) { return st.CalibrationWrites == 2; }, 5s));
  s = a->State();
  EXPECT_EQ(s.CalibrationRegisters[10], "1.00000");
  EXPECT_EQ(s.CalibrationRegisters[11], "0.50000");

  MySetZeroValue(kUsbSensors, 0, 0, 0, 0.0f);
  ASSERT_TRUE(a->WaitFor([](const ModuleState& st) { return st.CalibrationWrites == 3; }, 5s));
  EXPECT_EQ(a->State().CalibrationRegisters[19], "0");
}

TEST_F(UsbFixture, ACalibrationThatCannotBeComputedOrAddressedSendsNothing) {
  auto a = Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  const std::size_t sent = a->State().Packets.size();
  // Both points measured 0 (nothing ran): the slope divides by zero.
  MySetZeroS(0, 0, 1.0f);
  MySetZeroS(0, 1, 2.0f);
  MySetZeroValue(kUsbSensors, 0, 0, 2, 0.0f);
  // No such module, no such channel, no such point.
  MySetZeroValue(kUsbSensors, 0, 3, 1, 0.0f);
  MySetZeroValue(kUsbSensors, 0, -1, 1, 0.0f);
  MySetZeroS(99, 0, 1.0f);
  MySetZeroS(0, 9, 1.0f);
  MySetZeroS(-1, -1, 1.0f);
  // A write that goes out afterwards is the only one the module sees.
  MySetZeroValue(kUsbSensors, 0, 0, 0, 0.0f);
  ASSERT_TRUE(a->WaitFor([](const ModuleState& s) { return s.CalibrationWrites == 1; }, 5s));
  EXPECT_EQ(a->State().Packets.size(), sent + 2);
  EXPECT_EQ(a->State().BadPackets, 0);
}

TEST_F(UsbFixture, AModulePulledAndPluggedAgainDuringARunIsOpenedAfreshAfterTheStop) {
  auto a = Plug(0);
  auto b = Plug(1);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(2));
  PrepareMeasurement(nullptr, 100, 60000);
  MyStartDevice(kUsbSensors, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) >= 3; }));

  ASSERT_TRUE(usb_->Unplug(2));
  ASSERT_TRUE(WaitPasses(3));
  const int held = Read(Usb().SampleCount);
  ASSERT_TRUE(WaitPasses(10));
  // Without the second module no value set completes.
  EXPECT_EQ(Read(Usb().SampleCount), held);
  auto again = Plug(1, 2);
  ASSERT_TRUE(WaitPasses(10));
  MyStopDevice(kUsbSensors, 0, 0);

  // The plug check after the stop reopens the modules and asks the new one.
  ASSERT_TRUE(again->WaitFor([](const ModuleState& s) { return s.Identifications >= 1; }, 15s));
  ASSERT_TRUE(Identified(2));
  MyStartDevice(kUsbSensors, 0, 0);
  ASSERT_TRUE(again->WaitFor(Started, 5s));
  EXPECT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) > held + 2; }));
  MyStopDevice(kUsbSensors, 0, 0);
  EXPECT_EQ(usb_->Violations(), 0);
}

TEST_F(UsbFixture, PluggingWhileStoppedAnnouncesTheNewSensorAndPullingAllRaisesEventTwo) {
  Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  ASSERT_TRUE(WaitFor([&] { return sound_.played().size() == 1; }));
  Write(buffer_.EventCode, 0);

  Plug(1);
  ASSERT_TRUE(Identified(2));
  ASSERT_TRUE(WaitFor([&] { return sound_.played().size() == 2; }));
  EXPECT_TRUE(sound_.played().back().endsWith(SoundOf(kIds[1]), Qt::CaseInsensitive));
  EXPECT_EQ(Read(buffer_.EventCode), kEventInterfaceChanged);
  EXPECT_EQ(Thread().KnownModules.load(), 0);

  Write(buffer_.EventCode, 0);
  usb_->UnplugAll();
  ASSERT_TRUE(WaitFor([&] { return Read(buffer_.EventCode) == kEventUsbIdentified; }));
  EXPECT_EQ(Thread().ModuleCount.load(), 0);
  // The channels keep their sensors until modules are identified again.
  EXPECT_EQ(Read(Channel(0).SensorId), kIds[0]);
  EXPECT_EQ(sound_.played().size(), 2);

  Plug(0);
  EXPECT_TRUE(Identified(1));
}

// The reopen of a plug check marks the channels for clearing should it find no module;
// once the modules are identified the mark is spent. Kept, it would hand the channels their
// old sensors back, with event code 1, when the user closes the modules later.
TEST_F(UsbFixture, AfterAPlugCheckReopenAClosedDeviceGetsNoSensorBack) {
  Plug(0);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(1));
  Plug(1);
  ASSERT_TRUE(Identified(2));
  ASSERT_TRUE(WaitFor([&] { return sound_.played().size() == 2; }));

  Write(buffer_.EventCode, 0);
  MyCloseDevice(kUsbSensors, 0);
  ASSERT_TRUE(WaitPasses(20));
  EXPECT_EQ(Read(Channel(0).SensorId), 0);
  EXPECT_EQ(Read(Channel(1).SensorId), 0);
  EXPECT_EQ(Read(buffer_.EventCode), 0);
  EXPECT_EQ(sound_.played().size(), 2u);
}

TEST_F(UsbFixture, ClosingClearsTheRecordAndReleasesEveryHandle) {
  Plug(0);
  Plug(1);
  ASSERT_EQ(OpenUsb(), 1);
  ASSERT_TRUE(Identified(2));
  MyCloseDevice(kUsbSensors, 0);
  EXPECT_EQ(Read(Usb().Connected), 0);
  EXPECT_EQ(Read(Channel(0).SensorId), 0);
  EXPECT_EQ(Thread().KeepOpen.load(), 0);
  ASSERT_TRUE(WaitPasses(20));
  EXPECT_EQ(usb_->OpenHandles(), 0);
  EXPECT_EQ(usb_->Violations(), 0);
}

}  // namespace
}  // namespace tessaro::test
