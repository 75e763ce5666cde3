// The live channel list built from the device records of each kind.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "tessaro/tests/store/StoreFixture.h"

namespace tessaro::test {
namespace {

// (device type, device slot, channel index, sensor id) of a live channel.
struct LiveChannel {
  int type, slot, index, sensor;
  bool operator==(const LiveChannel&) const = default;
};

void PrintTo(const LiveChannel& c, std::ostream* os) {
  *os << "{" << c.type << "," << c.slot << "," << c.index << "," << c.sensor << "}";
}

class LiveChannelsTest : public StoreFixture {
 protected:
  std::vector<LiveChannel> LiveChannels() {
    std::vector<LiveChannel> list;
    for (int i = 0; i < live_.ActiveChannelCount; ++i) {
      const ChannelInfo& c = Live(i);
      list.push_back({c.DeviceType, c.DeviceSlot, c.ChannelIndex, c.SensorId});
    }
    return list;
  }
  // (index, slot) of the live devices.
  std::vector<std::pair<int, int>> LiveDevices() {
    std::vector<std::pair<int, int>> list;
    for (int i = 0; i < live_.ActiveDeviceCount; ++i) list.emplace_back(live_.Devices[i]->Index, live_.Devices[i]->DeviceSlot);
    return list;
  }
  void ResetDevices() {
    for (DeviceInfo* d : store_.Devices) {
      d->Connected = 0;
      d->ModuleCount = 0;
      for (ChannelInfo* c : d->Channels) c->SensorId = 0;
    }
  }
};

TEST_F(LiveChannelsTest, InterfaceSlotsWithSensorsBecomeLiveDevicesAndChannels) {
  struct Case {
    const char* name;
    int portCount;
    std::vector<std::pair<int, int>> sensors;  // (slot, channel); sensor id = 10 * slot + channel + 1
    int result;
    std::vector<std::pair<int, int>> devices;
    std::vector<LiveChannel> channels;
  };
  const Case cases[] = {
      {"sensors only on slot 1", 2, {{1, 3}, {1, 0}}, 1, {{0, 1}}, {{0, 1, 0, 11}, {0, 1, 3, 14}}},
      {"both slots", 2, {{0, 7}, {1, 2}}, 1, {{0, 0}, {1, 1}}, {{0, 0, 7, 8}, {0, 1, 2, 13}}},
      {"no sensor anywhere", 2, {}, -1, {}, {}},
      {"slot 1 not in use", 1, {{1, 0}}, -1, {}, {}},
      {"no ports", 0, {{0, 0}}, -1, {}, {}},
      {"a port count beyond the two slots", 6, {{1, 1}}, 1, {{0, 1}}, {{0, 1, 1, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevices();
    // Whatever was live before is replaced.
    live_.ActiveDeviceCount = 2;
    live_.ActiveChannelCount = 5;
    store_.InterfacePortCount = c.portCount;
    for (const auto& [slot, channel] : c.sensors) GiveSensor(slot, channel, 10 * slot + channel + 1);
    GiveSensor(kUsbSlot, 0, 99);  // other kinds' records do not take part
    store_.Devices[1]->Settings.Interval = 0.01f;
    EXPECT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), c.result);
    EXPECT_EQ(LiveDevices(), c.devices);
    EXPECT_EQ(LiveChannels(), c.channels);
    for (int i = 0; i < live_.ActiveDeviceCount; ++i) {
      const ExperimentInfo& d = *live_.Devices[i];
      EXPECT_EQ(d.DeviceType, kSerialInterface);
      EXPECT_EQ(d.Settings.Interval, store_.Devices[d.DeviceSlot]->Settings.Interval);
    }
  }
}

TEST_F(LiveChannelsTest, ACopiedChannelCarriesItsDescription) {
  store_.InterfacePortCount = 1;
  ChannelInfo& source = GiveSensor(0, 4, 17);
  SetText(source.Label, u"Force sensor, 50 N");
  SetText(source.SensorName, u"Force");
  SetText(source.Unit, u"N");
  source.ConversionKind = 3;
  source.Decimals = 2;
  source.RangeIndex = 1;
  source.Ranges[1][0] = -50;
  source.Ranges[1][1] = 50;
  source.SampleCount = 12;
  source.CalibrationCode = 6;
  source.CalibrationOn = 1;
  source.CalibrationFactor = -1.0f;
  source.Parameter = 0.4f;
  source.CurrentValue = 3.25f;
  source.ConversionA = 1.5f;
  source.ConversionB = -0.5f;
  source.Words[3] = 77;
  source.IsVirtual = 1;
  source.InUse = 0;
  source.Reserved[0] = 5;
  Live(0).Reserved[0] = 8;

  ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
  ASSERT_EQ(live_.ActiveChannelCount, 1);
  const ChannelInfo& c = Live(0);
  EXPECT_EQ(GetText(c.Label), QStringLiteral("Force sensor, 50 N"));
  EXPECT_EQ(GetText(c.SensorName), QStringLiteral("Force"));
  EXPECT_EQ(GetText(c.Unit), QStringLiteral("N"));
  EXPECT_EQ(c.ConversionKind, 3);
  EXPECT_EQ(c.Decimals, 2);
  EXPECT_EQ(c.RangeIndex, 1);
  EXPECT_EQ(c.Ranges[1][0], -50);
  EXPECT_EQ(c.Ranges[1][1], 50);
  EXPECT_EQ(c.Ranges[0][0], -10);
  EXPECT_EQ(c.SampleCount, 12);
  EXPECT_EQ(c.CalibrationCode, 6);
  EXPECT_EQ(c.CalibrationOn, 1);
  EXPECT_EQ(c.CalibrationFactor, -1.0f);
  EXPECT_EQ(c.Parameter, 0.4f);
  EXPECT_EQ(c.CurrentValue, 3.25f);
  EXPECT_EQ(c.ConversionA, 1.5f);
  EXPECT_EQ(c.ConversionB, -0.5f);
  EXPECT_EQ(c.Words[3], 77);
  EXPECT_EQ(c.IsVirtual, 0);
  EXPECT_EQ(c.InUse, 1);
  EXPECT_EQ(c.Reserved[0], 8);
  EXPECT_EQ(c.DeviceType, kSerialInterface);
  EXPECT_EQ(c.ChannelIndex, 4);
  EXPECT_EQ(c.SensorId, 17);
}

TEST_F(LiveChannelsTest, UsbModulesFollowTheCallersOrder) {
  struct Case {
    const char* name;
    int connected;
    bool sensorOnChannel0;
    int modules;
    std::vector<int> order;  // empty: no order given
    int result;
    std::vector<int> channels;
  };
  const Case cases[] = {
      {"three modules in order 2, 0, 1", 1, true, 3, {2, 0, 1, 3}, 2, {2, 0, 1}},
      {"one module ignores the order", 1, true, 1, {3, 2, 1, 0}, 2, {0}},
      {"four modules reversed", 1, true, 4, {3, 2, 1, 0}, 2, {3, 2, 1, 0}},
      {"no order given", 1, true, 3, {}, 2, {0, 1, 2}},
      // An order that is not one of the modules keeps their found order: none lost or doubled.
      {"entries outside the modules", 1, true, 3, {9, 1, -1, 0}, 2, {0, 1, 2}},
      {"a module twice", 1, true, 3, {1, 1, 0, 3}, 2, {0, 1, 2}},
      {"no place for a module", 1, true, 2, {-1, 0, 1, 2}, 2, {0, 1}},
      {"a module beyond the count", 1, true, 3, {0, 3, 1, 2}, 2, {0, 1, 2}},
      {"four modules, the last twice", 1, true, 4, {2, 0, 1, 1}, 2, {0, 1, 2, 3}},
      {"entries beyond the count do not matter", 1, true, 2, {1, 0, 0, 9}, 2, {1, 0}},
      {"a module count beyond the order's width", 1, true, 7, {0, 1, 2, 3}, 2, {0, 1, 2, 3}},
      {"not connected", 0, true, 3, {0, 1, 2, 3}, -1, {}},
      {"no sensor on channel 0", 1, false, 3, {0, 1, 2, 3}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevices();
    DeviceInfo& usb = *store_.Devices[kUsbSlot];
    usb.Connected = c.connected;
    usb.ModuleCount = c.modules;
    usb.Settings.Kind = 2;
    for (int ch = 0; ch < 8; ++ch) usb.Channels[ch]->SensorId = (ch == 0 && !c.sensorOnChannel0) ? 0 : 40 + ch;
    EXPECT_EQ(MySetCurrentExperiment(c.order.empty() ? nullptr : c.order.data(), kUsbSensors, 0), c.result);
    std::vector<LiveChannel> expected;
    for (int ch : c.channels) expected.push_back({kUsbSensors, 0, ch, 40 + ch});
    EXPECT_EQ(LiveChannels(), expected);
    if (c.result == 2) {
      ASSERT_EQ(live_.ActiveDeviceCount, 1);
      const ExperimentInfo& d = *live_.Devices[0];
      EXPECT_EQ(d.Index, 0);
      EXPECT_EQ(d.DeviceType, kUsbSensors);
      EXPECT_EQ(d.DeviceSlot, 0);
      EXPECT_EQ(d.Settings.Kind, 2);
    } else {
      EXPECT_EQ(live_.ActiveDeviceCount, 0);
    }
  }
}

TEST_F(LiveChannelsTest, OtherKindsAndTheRemoveFlagEmptyTheLists) {
  struct Case {
    int kind;
    int removeFlag;
    int result;
  };
  const Case cases[] = {{kNetworkLogger, 0, 3}, {kVirtualInput, 0, 5}, {kSerialInterface, 1, 0},
                        {kUsbSensors, 1, 0},    {kNetworkLogger, 1, 0}, {9, 0, -1}, {-1, 0, -1}};
  store_.InterfacePortCount = 2;
  GiveSensor(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " remove " << c.removeFlag);
    ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
    ASSERT_EQ(live_.ActiveChannelCount, 1);
    EXPECT_EQ(MySetCurrentExperiment(nullptr, c.kind, c.removeFlag), c.result);
    EXPECT_EQ(live_.ActiveDeviceCount, 0);
    EXPECT_EQ(live_.ActiveChannelCount, 0);
  }
}

TEST_F(LiveChannelsTest, GpsChannelsAreAddedOnceAndRemovedAlone) {
  store_.InterfacePortCount = 1;
  GiveSensor(0, 0, 1);
  GiveSensor(0, 1, 2);
  ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
  GiveSensor(kGpsSlot, 0, 60);
  GiveSensor(kGpsSlot, 1, 61);
  GiveSensor(kGpsSlot, 2, 62);  // only the first two GPS channels go live

  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 0), 4);
  const std::vector<LiveChannel> withGps = {{0, 0, 0, 1}, {0, 0, 1, 2}, {kGps, 0, 0, 60}, {kGps, 0, 1, 61}};
  EXPECT_EQ(LiveChannels(), withGps);
  EXPECT_EQ(live_.ActiveDeviceCount, 1);

  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 0), 4);
  EXPECT_EQ(LiveChannels(), withGps);

  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 1), 4);
  const std::vector<LiveChannel> interfaceOnly = {{0, 0, 0, 1}, {0, 0, 1, 2}};
  EXPECT_EQ(LiveChannels(), interfaceOnly);
  EXPECT_EQ(live_.ActiveDeviceCount, 1);

  // Nothing GPS left: removing again takes nothing more.
  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 1), 4);
  EXPECT_EQ(LiveChannels(), interfaceOnly);
}

TEST_F(LiveChannelsTest, RemovingGpsChannelsNeverGoesBelowZero) {
  struct Case {
    const char* name;
    std::vector<int> gpsSensors;  // channels of the GPS record with a sensor
    int afterAdd;
  };
  const Case cases[] = {{"none", {}, 0}, {"one", {1}, 1}, {"two", {0, 1}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevices();
    MySetCurrentExperiment(nullptr, kSerialInterface, 1);
    for (int ch : c.gpsSensors) GiveSensor(kGpsSlot, ch, 60 + ch);
    MySetCurrentExperiment(nullptr, kGps, 0);
    EXPECT_EQ(live_.ActiveChannelCount, c.afterAdd);
    MySetCurrentExperiment(nullptr, kGps, 1);
    EXPECT_EQ(live_.ActiveChannelCount, 0);
    MySetCurrentExperiment(nullptr, kGps, 1);
    EXPECT_EQ(live_.ActiveChannelCount, 0);
  }
}

// Each sample array belongs to the channel at its position and moves with it.
TEST_F(LiveChannelsTest, ChannelsAfterARemovedGpsChannelMoveUpWithTheirArrays) {
  const int types[] = {kSerialInterface, kGps, kSerialInterface, kGps, kUsbSensors};
  for (int i = 0; i < 5; ++i) {
    Live(i).DeviceType = types[i];
    Live(i).SensorId = i;
  }
  live_.ActiveChannelCount = 5;
  const std::vector<SampleRecord*> arrays = live_.SampleArrays;
  const std::vector<ChannelInfo*> channels = live_.Channels;
  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 1), 4);
  ASSERT_EQ(live_.ActiveChannelCount, 3);
  const int kept[] = {0, 2, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(live_.Channels[i], channels[kept[i]]);
    EXPECT_EQ(live_.SampleArrays[i], arrays[kept[i]]);
  }
  // Every channel and array is still in the list once.
  for (int i = 0; i < kLiveChannelCount; ++i) {
    EXPECT_EQ(std::count(live_.Channels.begin(), live_.Channels.end(), channels[i]), 1);
    EXPECT_EQ(std::count(live_.SampleArrays.begin(), live_.SampleArrays.end(), arrays[i]), 1);
  }
}

TEST_F(LiveChannelsTest, TheLiveListHoldsAtMostSixteenChannels) {
  store_.InterfacePortCount = 2;
  for (int slot = 0; slot < 2; ++slot) {
    for (int ch = 0; ch < 8; ++ch) GiveSensor(slot, ch, 1 + ch);
  }
  GiveSensor(kGpsSlot, 0, 60);
  ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
  EXPECT_EQ(live_.ActiveChannelCount, 16);
  EXPECT_EQ(live_.ActiveDeviceCount, 2);
  EXPECT_EQ(MySetCurrentExperiment(nullptr, kGps, 0), 4);
  EXPECT_EQ(live_.ActiveChannelCount, 16);
  EXPECT_EQ(Live(15).DeviceType, kSerialInterface);
}

}  // namespace
}  // namespace tessaro::test
