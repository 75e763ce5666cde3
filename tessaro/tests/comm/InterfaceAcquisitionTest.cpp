// The road of a sample from the interface to the live-data record, end to end through the
// exports: the library opens an emulated interface found by the port enumeration,
// identifies it, starts it, and the values sent arrive unchanged.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/tests/comm/InterfaceFixture.h"

namespace tessaro::test {
namespace {

using emulator::FaultSwitches;

class Identification : public InterfaceFixture, public ::testing::WithParamInterface<int> {};

TEST_P(Identification, AnIdleInterfaceIsAskedForItsModelAndThenItsSensors) {
  const int model = GetParam();
  EmulatedInterface& line = Attach(Config(model, {0, 0, 0, 0}));
  ASSERT_EQ(Open(0, line.PortNumber()), 1);
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 1);
  EXPECT_EQ(Read(Device(0).Connected), 1);
  EXPECT_EQ(Read(Device(0).Baud), 115200);
  EXPECT_EQ(platform::Take(buffer_.EventCode), kEventInterfaceChanged);

  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).Model) == model; }));
  QString name;
  {
    std::lock_guard texts(RecordTextLock(&Device(0)));
    name = GetText(Device(0).Name);
  }
  EXPECT_EQ(name.toStdString(), emulator::ModelName(model));
  // No sensor yet: the ids reply changes nothing and raises nothing.
  ASSERT_TRUE(line.Device().WaitForCommand("S{20}", 10s));
  line.Device().SetSensorIds({5, 0, 39, 0});
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 2).SensorId) == 39; }));
  EXPECT_EQ(Read(Channel(0, 0).SensorId), 5);
  EXPECT_TRUE(WaitFor([&] { return Read(buffer_.EventCode) == kEventInterfaceChanged; }));
  EXPECT_TRUE(WaitFor([&] { return sound_.played().size() == 1; }));
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{10,3}", "S{20}"}));
}

INSTANTIATE_TEST_SUITE_P(EveryModel, Identification,
                         ::testing::Values(emulator::kTarn, emulator::kMirel, emulator::kMirelII, emulator::kOstra,
                                           emulator::kOstraIII));

// Three-value sets at 0.05 s, also through a line that misbehaves.
class Streaming : public InterfaceFixture, public ::testing::WithParamInterface<FaultSwitches> {};

TEST_P(Streaming, TheSamplesSentArriveUnchangedInTheLiveRecordUntilTheStopCount) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.Faults = GetParam();
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 1).SensorId) == 2; }));
  PrepareMeasurement(50, 21);
  ASSERT_EQ(Read(Live().ActiveChannelCount), 2);
  line.Device().ClearCommands();

  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Read(Live().Running), 0);
  EXPECT_EQ(Read(Device(0).RunState), 0);
  EXPECT_EQ(Read(Device(0).SampleCount), 21);
  EXPECT_EQ(Read(Live().SampleCount), 21);
  for (int j = 0; j < 2; ++j) {
    // A set still on the line after the stop lands behind the stop count, in the live
    // arrays and their channels' counts only.
    EXPECT_GE(Read(Live().Channels[j]->SampleCount), 21);
    for (int s = 0; s < 21; ++s) {
      ASSERT_EQ(LiveValue(j, s), static_cast<float>(SampleValue(j, s))) << "live channel " << j << " sample " << s;
      ASSERT_EQ(Stored(0, j, s), static_cast<float>(SampleValue(j, s)));
    }
  }
  ASSERT_TRUE(line.Device().WaitForCommand("S{10,0}", 5s));
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{11,1}", "S{12,0.050}", "S{10,1}", "S{10,0}"}));
}

FaultSwitches Junk() {
  FaultSwitches f;
  f.JunkBeforeFrame = "\r\n0.5,7}x";
  return f;
}
FaultSwitches Split() {
  FaultSwitches f;
  f.SplitFrames = true;
  f.SplitPauseMicroseconds = 100;
  return f;
}
FaultSwitches Overlong() {
  FaultSwitches f;
  f.OverlongBeforeFrame = true;
  return f;
}

std::string LineName(const ::testing::TestParamInfo<FaultSwitches>& info) {
  static const char* const kNames[] = {"Clean", "JunkBeforeFrames", "FramesSplitByteByByte", "OverlongFramesBefore"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Lines, Streaming, ::testing::Values(FaultSwitches{}, Junk(), Split(), Overlong()), LineName);

using Acquisition = InterfaceFixture;

TEST_F(Acquisition, FourValueSetsAreStoredAsReceivedAndConvertedOnceByTheChannel) {
  emulator::EmulatorConfig config = Config(emulator::kMirel, {1, 2, 3, 4});
  config.SetSize = 4;
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 3).SensorId) == 4; }));
  Write(Channel(0, 0).ConversionKind, 1);
  Write(Channel(0, 0).ConversionA, 2.0f);
  Write(Channel(0, 0).ConversionB, 1.0f);
  PrepareMeasurement(50, 11);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());
  for (int s = 0; s < 11; ++s) {
    const auto v = static_cast<float>(SampleValue(0, s));
    ASSERT_EQ(Stored(0, 0, s), 2.0f * v + 1.0f) << s;
    ASSERT_EQ(LiveValue(0, s), v) << s;
    ASSERT_EQ(LiveValue(3, s), static_cast<float>(SampleValue(3, s))) << s;
  }
  // The value shown is converted: twice a value of channel 0 (10 and up) plus one.
  const float shown = Read(Channel(0, 0).CurrentValue);
  EXPECT_GE(shown, 2.0f * static_cast<float>(SampleValue(0, 10)) + 1.0f);
  EXPECT_EQ(std::fmod((shown - 1.0f) / 2.0f, 0.125f), 0.0f);
}

TEST_F(Acquisition, SixValueSetsCarrySeveralSetsOfTheChannelsWithSensors) {
  emulator::EmulatorConfig config = Config(emulator::kOstra, {1, 0, 2, 0});
  config.SetSize = 6;
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstra));
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 2).SensorId) == 2; }));
  PrepareMeasurement(50, 31);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_GE(Read(Device(0).SampleCount), 31);
  for (int s = 0; s < 31; ++s) {
    ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
    ASSERT_EQ(LiveValue(1, s), static_cast<float>(SampleValue(2, s))) << s;
    ASSERT_EQ(Stored(0, 2, s), static_cast<float>(SampleValue(2, s))) << s;
  }
  // Each channel shows a value of its own (channel 0 sends 10 and up, channel 2 30 and
  // up), not another channel's.
  const float first = Read(Channel(0, 0).CurrentValue);
  const float third = Read(Channel(0, 2).CurrentValue);
  EXPECT_TRUE(first >= 13.0f && first < 20.0f) << first;
  EXPECT_TRUE(third >= 33.0f && third < 40.0f) << third;
}

TEST_F(Acquisition, OstraIIIRunsHighSpeedBlocksAndSwitchesHighSpeedOffAtTheStopCount) {
  EmulatedInterface& line = Attach(Config(emulator::kOstraIII, {1, 2, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII));
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 1).SensorId) == 2; }));
  PrepareMeasurement(10, 40);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Read(Device(0).SampleCount), 40);
  for (int s = 0; s < 40; ++s) {
    ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
    ASSERT_EQ(LiveValue(1, s), static_cast<float>(SampleValue(1, s))) << s;
  }
  ASSERT_TRUE(line.Device().WaitForCommand("S{146,0}", 5s));
  EXPECT_TRUE(InOrder(line.Device().Commands(),
                      {"S{146,1}", "S{11,1}", "S{12,0.010000,40}", "S{10,1}", "S{10,0}", "S{146,0}"}));
  EXPECT_FALSE(line.Device().State().HighSpeed);
}

TEST_F(Acquisition, OstraIIIRecordsInMemoryAndIsFetchedWhenItReachesTheStopCount) {
  EmulatedInterface& line = Attach(Config(emulator::kOstraIII, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII));
  PrepareMeasurement(2, 50);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Read(Device(0).SampleCount), 50);
  for (int s = 0; s < 50; ++s) ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{146,1}", "S{12,0.002000,50}", "S{10,1}", "S{10,1,0}"}));
}

TEST_F(Acquisition, OstraIIIStoppedInMemoryModeStillDeliversItsRecording) {
  EmulatedInterface& line = Attach(Config(emulator::kOstraIII, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII));
  PrepareMeasurement(2, 5000);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return line.Device().State().Recording; }));
  std::this_thread::sleep_for(100ms);  // let the interface record a few hundred sets
  MyStopDevice(0, 0, 0);
  // High-speed mode is off before the recording comes; its blocks are taken all the same.
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).RunState) == 0; }));
  const int recorded = Read(Device(0).SampleCount);
  EXPECT_GT(recorded, 0);
  EXPECT_EQ(recorded, Read(Device(0).Settings.StopCount));
  for (int s = 0; s < recorded; ++s) ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
}

// The recorded-count reply asks for the recording; one that comes again while the upload
// runs must not ask again, or the interface starts over from where the receiver stands
// while earlier blocks are still on the line, and they are stored twice.
TEST_F(Acquisition, ARecordedCountDuringTheUploadAsksForNothingMore) {
  emulator::EmulatorConfig config = Config(emulator::kOstraIII, {1, 0, 0, 0});
  config.Pacing = true;  // the upload takes the line's time, so that it is seen under way
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII));
  constexpr int kRecorded = 3000;
  PrepareMeasurement(2, kRecorded);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).RunState) == 3 && Read(Device(0).SampleCount) > 0; }));
  line.Device().Send(emulator::EncodeRecordedCount(kRecorded, 1));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Read(Device(0).SampleCount), kRecorded);
  for (int s = 0; s < kRecorded; ++s) ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
  const auto commands = line.Device().Commands();
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.rfind("S{10,1,", 0) == 0; }),
            1);
}

TEST_F(Acquisition, AScopeSweepIsFetchedBlockByBlockAndEndsWithEventSix) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  PrepareMeasurement(50, 250);
  TheApp().ComThread()->SetScopeMode(0, 3, 1);
  ExperimentSettings& s = Device(0).Settings;
  EXPECT_EQ(Read(s.Kind), 3);
  EXPECT_EQ(Read(s.ScopeCount), 250);
  EXPECT_EQ(Read(s.ScopeIntervalIndex), 8);
  ASSERT_TRUE(line.Device().WaitForCommand("S{11,3}", 5s));
  platform::Take(buffer_.EventCode);
  MyStartScope(0, 0);
  EXPECT_EQ(Read(Live().SampleCount), 250);
  ASSERT_TRUE(WaitFor([&] { return Read(buffer_.EventCode) == kEventMemoryStep; }));
  EXPECT_EQ(Read(Live().ScopeIndex), 0);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(Stored(0, 0, i), static_cast<float>(SampleValue(0, i))) << i;
  EXPECT_EQ(Read(Device(0).SampleCount), 0) << "a scope sweep moves no sample count";
  const auto commands = line.Device().Commands();
  EXPECT_TRUE(InOrder(commands, {"S{88,1,25}", "S{88,2,0,30}", "S{88,2,30,30}", "S{88,2,240,10}"}));
}

TEST_F(Acquisition, AScopeSweepOfNoSamplesAsksForNoSamples) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  Write(Device(0).Settings.Kind, 3);
  Write(Device(0).Settings.ScopeCount, 0);
  MyStartScope(0, 0);
  EXPECT_TRUE(line.Device().WaitForCommand("S{88,2,0,0}", 5s));
}

TEST_F(Acquisition, AScopeBlockWithABadCheckByteIsDroppedAndOnlyALaterGoodBlockGoesOn) {
  EmulatedInterface& line = Attach(Config(emulator::kOstraIII, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII));
  PrepareMeasurement(50, 200);
  Write(Device(0).Settings.Kind, 3);
  emulator::FaultSwitches bad;
  bad.BadCheckByte = true;
  line.Device().SetFaults(bad);
  platform::Take(buffer_.EventCode);
  MyStartScope(0, 0);
  // The device answers a command before it looks at anything queued after it: the bad
  // block is on the line before the good one below.
  ASSERT_TRUE(line.Device().WaitForCommand("S{88,2,0,30}", 5s));
  line.Device().SetFaults({});
  const std::int32_t seventySeven[] = {770000};
  line.Device().Send(emulator::EncodeLayoutA(seventySeven));
  ASSERT_TRUE(WaitFor([&] { return Read(buffer_.EventCode) == kEventMemoryStep; }));
  // The dropped block stored nothing and asked for nothing; the good one took its place
  // and the sweep went on from the next block.
  EXPECT_EQ(Stored(0, 0, 0), 77.0f);
  EXPECT_EQ(Stored(0, 0, 1), static_cast<float>(SampleValue(0, 30)));
  const auto commands = line.Device().Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "S{88,2,0,30}"), 1);
  EXPECT_TRUE(InOrder(commands, {"S{88,2,0,30}", "S{88,2,30,30}", "S{88,2,180,20}"}));
}

TEST_F(Acquisition, TheDigitalCheckFindsTheGatesAndMeasuresGatePeriods) {
  emulator::EmulatorConfig config = Config(emulator::kMirelII, {23, 0, 0, 0});
  config.Gates = 3;
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirelII));
  MySetDigitalMode(0, 0, 3, 0);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).RequestKind) == 4; }));
  EXPECT_EQ(Read(Device(0).Settings.GateSet), 3);

  // Gate states: digital kind, a digital check.
  Write(Device(0).Settings.Kind, 1);
  Write(Device(0).RequestKind, 3);
  PrepareMeasurement(50, 100);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).SampleCount) >= 4; }));
  MyStopAllDevice(0);
  // The gate is high for 20 ms, then low for 30 ms: a period of 50 states, the rising
  // edge's included, measures 50 ms. The first edge comes with the first state and closes
  // a period of that one state.
  EXPECT_FLOAT_EQ(Stored(0, 0, 0), 0.001f);
  for (int s = 1; s < 4; ++s) {
    EXPECT_FLOAT_EQ(Stored(0, 0, s), 0.05f) << s;
    EXPECT_FLOAT_EQ(LiveValue(0, s), 0.00005f) << "the timing sensor shows seconds / 1000 live";
  }
  EXPECT_EQ(Read(Device(0).RequestKind), 3) << "a digital-input stop keeps the request";
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{16,0}", "S{11,0}", "S{10,1}", "S{10,0}"}));
}

TEST_F(Acquisition, EventDrivenSetsAreShownAndStoredOnlyWhenChecked) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  PrepareMeasurement(50, 100);
  Write(Device(0).Settings.Kind, 2);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(buffer_.HostEventCode) == kHostRefresh; }));
  EXPECT_NE(Read(Channel(0, 0).CurrentValue), 0.0f);
  EXPECT_EQ(Read(Device(0).SampleCount), 0);
  MyEventCheck(0, 0);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).SampleCount) == 1; }));
  MyAllEventCheck();
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).SampleCount) == 2; }));
  MyStopAllDevice(0);
  EXPECT_EQ(Read(Device(0).SampleCount), 2);
}

TEST_F(Acquisition, OneInterfaceNeverWritesTheLiveArraysOfAnother) {
  emulator::EmulatorConfig second = Config(emulator::kTarn, {7, 0, 0, 0});
  second.Generator = [](int, long long sample) { return -1000.0 - sample; };
  EmulatedInterface& a = Attach(Config(emulator::kTarn, {1, 0, 0, 0}), testsupport::FakeTtyKind::Cp210x(0));
  EmulatedInterface& b = Attach(second, testsupport::FakeTtyKind::Ftdi(1));
  ASSERT_TRUE(OpenAndIdentify(a, emulator::kTarn, 0));
  ASSERT_TRUE(OpenAndIdentify(b, emulator::kTarn, 1));
  PrepareMeasurement(50, 11);  // the live list holds interface 0's channel
  Write(Device(1).Settings.Interval, 0.05f);
  Write(Device(1).Settings.StopCount, 11);
  MyStartDevice(0, 1, 1);
  MyStartDevice(0, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).RunState) == 0 && Read(Device(1).RunState) == 0; }));
  for (int s = 0; s < 11; ++s) {
    ASSERT_EQ(LiveValue(0, s), static_cast<float>(SampleValue(0, s))) << s;
    ASSERT_EQ(Stored(1, 0, s), static_cast<float>(-1000.0 - s)) << s;
  }
}

TEST_F(Acquisition, ACommandFailureOfTheTarnIsShownAndEndsTheRun) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  // Not measuring: only the message.
  platform::Take(buffer_.EventCode);
  line.Device().Send("{0}\r\n");
  ASSERT_TRUE(WaitFor([&] { return messages_.shown().size() == 1; }));
  EXPECT_EQ(messages_.shown()[0].text, TheApp().GetResourceString(1, 1, 5, QStringLiteral("Command Failure!!!")));
  EXPECT_EQ(messages_.shown()[0].caption, TheApp().GetResourceString(1, 0, 0, QStringLiteral("Veltrin")));
  EXPECT_EQ(Read(buffer_.EventCode), 0);
  // Measuring: the run ends for the host, the device record keeps its state.
  PrepareMeasurement(50, 1000);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).SampleCount) > 0; }));
  line.Device().Send("{0}\r\n");
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(Read(Live().Running), 0);
  EXPECT_EQ(Read(Device(0).RunState), 1);
  // The message follows the run's end on the receive thread.
  EXPECT_TRUE(WaitFor([&] { return messages_.shown().size() == 2; }));
  MyStopAllDevice(0);
}

}  // namespace
}  // namespace tessaro::test
