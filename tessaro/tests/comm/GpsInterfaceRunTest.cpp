// The GPS position in a measurement of the interface: after each sample set of the
// interface, its receive thread stores the GPS receiver's latest position as a sample
// of the GPS channels, in the device record and in the live record.
#include <gtest/gtest.h>

#include "tessaro/comm/GpsRecord.h"
#include "tessaro/tests/comm/GpsReplay.h"
#include "tessaro/tests/comm/InterfaceFixture.h"

namespace tessaro::test {
namespace {

using GpsWithInterface = InterfaceFixture;

TEST_F(GpsWithInterface, EachInterfaceSampleSetCarriesTheLatestPosition) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 2, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 1).SensorId) == 2; }));

  testsupport::FakeSerialPort receiver(roots_, testsupport::FakeTtyKind::Ublox());
  ASSERT_EQ(MyOpenDevice(kGps, 0, receiver.PortNumber(), 9600, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
  const QByteArray log = gpstest::ReadFixture(QStringLiteral("ublox-lea-4h.crlf.log"));
  gpstest::GpsReplay expected;
  expected.Feed(log);
  const float latitude = expected.Record().GpsFix[kGpsLatitude];
  const float longitude = expected.Record().GpsFix[kGpsLongitude];
  ASSERT_NE(latitude, 0.0f);
  DeviceInfo& gps = Device(kGpsSlot);
  ASSERT_TRUE(receiver.Write(log));
  ASSERT_TRUE(WaitFor([&] {
    return platform::LoadRelaxed(gps.GpsFix[kGpsLatitude]) == latitude &&
           platform::LoadRelaxed(gps.GpsFix[kGpsLongitude]) == longitude;
  }));

  PrepareMeasurement(50, 21);
  MySetCurrentExperiment(nullptr, kGps, 0);  // the GPS channels join the live list
  ASSERT_EQ(Read(Live().ActiveChannelCount), 4);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitForRunEnd());

  ASSERT_EQ(Read(Device(0).SampleCount), 21);
  EXPECT_EQ(Read(gps.SampleCount), 21);
  for (int s = 0; s < 21; ++s) {
    ASSERT_EQ(gps.Buffers[0]->Samples[s].Value, latitude) << s;
    ASSERT_EQ(gps.Buffers[1]->Samples[s].Value, longitude) << s;
    ASSERT_EQ(LiveValue(2, s), latitude) << s;
    ASSERT_EQ(LiveValue(3, s), longitude) << s;
  }
  EXPECT_EQ(Read(Live().Channels[2]->SampleCount), 21);
  EXPECT_EQ(Read(Live().Channels[3]->SampleCount), 21);

  // Sets still on the line after the stop count are not counted, and take no position.
  for (const double value : {76.0, 77.0}) {
    const double set[] = {value, value, value};
    line.Device().Send(emulator::EncodeValueSet('1', set));
    ASSERT_TRUE(WaitFor([&] { return Read(Channel(0, 1).CurrentValue) == static_cast<float>(value); }));
  }
  EXPECT_EQ(Read(Device(0).SampleCount), 21);
  EXPECT_EQ(Read(gps.SampleCount), 21);
  EXPECT_EQ(Read(Live().Channels[2]->SampleCount), 21);
  MyCloseDevice(kGps, 0);
}

// With the event trigger on, the interface stores a set only where the condition begins;
// the position follows only those sets, so that sample k of the GPS channels stays the
// position of the interface's sample k.
TEST_F(GpsWithInterface, TriggeredSetsAloneCarryAPosition) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 0, 0, 0});
  // Above the trigger's high level every other set: every other set begins the condition.
  config.Generator = [](int, long long sample) { return sample % 4 < 2 ? 80.0 : 20.0; };
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));

  testsupport::FakeSerialPort receiver(roots_, testsupport::FakeTtyKind::Ublox());
  ASSERT_EQ(MyOpenDevice(kGps, 0, receiver.PortNumber(), 9600, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
  DeviceInfo& gps = Device(kGpsSlot);

  PrepareMeasurement(50, 1000);
  ExperimentSettings& s = Device(0).Settings;
  Write(s.Kind, 2);
  Write(s.TriggerOn, 1);
  Write(s.TriggerChannel, 1);
  Write(s.TriggerType, 1);
  Write(s.TriggerHigh, 50.0f);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return Read(Device(0).SampleCount) >= 4; }));
  MyStopAllDevice(0);
  // Each stored set is one of four received.
  EXPECT_TRUE(WaitFor([&] { return Read(gps.SampleCount) == Read(Device(0).SampleCount); }, 5s))
      << Read(gps.SampleCount) << " positions for " << Read(Device(0).SampleCount) << " sets";
  MyCloseDevice(kGps, 0);
}

}  // namespace
}  // namespace tessaro::test
