// The settings and measurement operations of the core as the interface receives them:
// each export's commands, pauses of all devices, and the scope interval steps.
#include <gtest/gtest.h>

#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/tests/comm/InterfaceFixture.h"

namespace tessaro::test {
namespace {

using Control = InterfaceFixture;

TEST_F(Control, SettingsReachTheInterfaceAsItsCommands) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  Write(Device(0).Settings.Kind, 3);  // no idle queries between the commands
  line.Device().ClearCommands();
  int codes[] = {4, 5, 6, 7};
  MySetZeroValue(0, 0, 1, 1, 0.0f);
  MySetZeroValue(0, 0, 1, 2, 0.0f);  // flag 2 sends nothing
  MySetZeroValue(0, 0, 1, 0, 0.0f);
  MySetZeroValue(1, 0, 1, 1, 0.0f);  // the USB sensors' kind: not the interface
  MySetRangeSetting(0, 0, 3, codes);
  MySetRangeSetting(0, 0, 4, codes);
  MySetRangeSetting(0, 0, 4, nullptr);
  MySetDigitalControl(0, 0, 5);
  MySetDigitalControl(2, 0, 6);
  MySettingDigital(0, 0, 1, 2);
  MySetScopeInterval(0, 0, 400);
  MyStopScope(0, 0);
  MySetScopeMode(3, 0, 1);  // the first argument is the experiment kind: every value goes on
  MySetScopeMode(0, 0, 0);
  MySetZeroValue(0, 1, 1, 1, 0.0f);  // no port on slot 1
  const std::vector<std::string> expected = {"S{22,1,1}", "S{22,1,0}",     "S{21,4,5,6}", "S{21,4,5,6,7}",
                                             "S{50,5}",   "S{16,1,0,1,0}", "S{16,2,2}",   "S{89,400}",
                                             "S{88,0}",   "S{11,3}",       "S{11,1}"};
  ASSERT_TRUE(line.Device().WaitForCommandCount(expected.size(), 5s));
  EXPECT_EQ(line.Device().Commands(), expected);
  EXPECT_EQ(Read(Device(0).Settings.Kind), 0);
}

TEST_F(Control, ZeroSettingShowsConvertedValuesAndStoresNothing) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  Write(Channel(0, 0).ConversionKind, 1);
  Write(Channel(0, 0).ConversionA, -1.0f);
  line.Device().ClearCommands();
  MyZeroSettingMode(0, 0, 1);
  EXPECT_EQ(Read(Device(0).RunState), 1);
  EXPECT_EQ(Read(Device(0).RequestKind), 2);
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 0).CurrentValue) < 0.0f; }));
  MyZeroSettingMode(0, 0, 0);
  EXPECT_EQ(Read(Device(0).RunState), 0);
  EXPECT_EQ(Read(Device(0).RequestKind), 0);
  EXPECT_EQ(Read(Device(0).SampleCount), 0);
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{11,1}", "S{12,0.200}", "S{10,1}", "S{10,0}"}));
}

// The idle queries rest while the interface sets its zero; the sensors are asked for all
// the same, so that a sensor put in or taken out under a calibration is known at once.
TEST_F(Control, ZeroSettingKeepsAskingForTheSensorsSoAChangedOneIsIdentified) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  MyZeroSettingMode(0, 0, 1);
  Write(buffer_.EventCode, 0);
  const auto heard = sound_.played().size();
  line.Device().SetSensorIds({5, 0, 0, 0});
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 0).SensorId) == 5; }));
  // The event code follows the id, written by the receive thread a moment later.
  EXPECT_TRUE(WaitFor([&] { return Read(buffer_.EventCode) == kEventInterfaceChanged; }));
  EXPECT_TRUE(WaitFor([&] { return sound_.played().size() > heard; }));
  // Zero setting goes on: the values are still shown and none is stored.
  EXPECT_EQ(Read(Device(0).RunState), 1);
  EXPECT_EQ(Read(Device(0).RequestKind), 2);
  MyZeroSettingMode(0, 0, 0);
  EXPECT_EQ(Read(Device(0).SampleCount), 0);
}

TEST_F(Control, StartingAllConfiguresOnlyTheStoppedInterfacesAndPausingTwiceResumes) {
  EmulatedInterface& a = Attach(Config(emulator::kTarn, {1, 0, 0, 0}), testsupport::FakeTtyKind::Cp210x(0));
  EmulatedInterface& b = Attach(Config(emulator::kTarn, {2, 0, 0, 0}), testsupport::FakeTtyKind::Ftdi(1));
  ASSERT_TRUE(OpenAndIdentify(a, emulator::kTarn, 0));
  ASSERT_TRUE(OpenAndIdentify(b, emulator::kTarn, 1));
  for (int slot : {0, 1}) {
    Write(Device(slot).Settings.Interval, 0.1f);
    Write(Device(slot).Settings.StopCount, 60000);
  }
  MyStartDevice(0, 1, 1);
  ASSERT_TRUE(b.Device().WaitForCommand("S{10,1}", 5s));
  // The device manager's count of two interfaces.
  Write(buffer_.ExperimentStore->InterfacePortCount, 2);
  a.Device().ClearCommands();
  b.Device().ClearCommands();
  MyStartAllDevice(1);
  ASSERT_TRUE(a.Device().WaitForCommand("S{10,1}", 5s));
  ASSERT_TRUE(b.Device().WaitForCommand("S{10,1}", 5s));
  EXPECT_TRUE(InOrder(a.Device().Commands(), {"S{11,1}", "S{12,0.100}", "S{10,1}"}));
  EXPECT_EQ(b.Device().Commands(), std::vector<std::string>{"S{10,1}"});

  MyPauseAllDevice();
  EXPECT_EQ(Read(Device(0).RunState), 2);
  EXPECT_EQ(Read(Device(1).RunState), 2);
  EXPECT_EQ(TheApp().ComThread()->Ports[0]->Measuring.load(), 2);
  MyPauseAllDevice();
  EXPECT_EQ(Read(Device(0).RunState), 1);
  EXPECT_EQ(TheApp().ComThread()->Ports[1]->Measuring.load(), 1);
  EXPECT_EQ(b.Device().Commands(), std::vector<std::string>{"S{10,1}"}) << "pausing sends nothing";

  MyStopAllDevice(0);
  EXPECT_EQ(Read(Device(0).RunState), 0);
  EXPECT_EQ(Read(Device(1).RunState), 0);
  ASSERT_TRUE(b.Device().WaitForCommand("S{10,0}", 5s));
}

TEST_F(Control, TheScopeIntervalStepsWithinItsTable) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  ExperimentSettings& s = Device(0).Settings;
  Write(s.Kind, 3);
  const struct {
    int index, step, expected;
  } cases[] = {{12, 1, 13}, {13, 1, 13}, {13, 2, 12}, {0, 2, 0}, {5, 0, 5}};
  for (const auto& c : cases) {
    Write(s.ScopeIntervalIndex, c.index);
    Write(s.ScopeStep, c.step == 0 ? 7 : c.step);  // 7: a step that is neither up nor down
    // As after a block with a pending step: the status is a reply, not a block.
    MySetDigitalMode(0, 0, 0, 2);
    line.Device().Send("{4}\r\n");
    ASSERT_TRUE(WaitFor([&] { return Read(s.ScopeStep) == 0; }));
    EXPECT_EQ(Read(s.ScopeIntervalIndex), c.expected) << c.index << " step " << c.step;
  }
}

}  // namespace
}  // namespace tessaro::test
