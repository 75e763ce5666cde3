#include "tessaro/comm/SampleStorage.h"

#include <algorithm>
#include <cstdint>

#include "platform/SharedWord.h"
#include "tessaro/comm/InterfaceReplies.h"
#include "tessaro/comm/SampleConversion.h"

namespace tessaro {

namespace {

using platform::LoadAcquire;
using platform::LoadRelaxed;
using platform::StoreRelease;

constexpr int kMaxChannels = 8;
constexpr int kBlockChannels = 4;
constexpr int kLastBlockIndex = kSampleArrayLength - 13;
constexpr int kDigitalTimingSensor = 23;

struct ChannelPair {
  ChannelInfo* info;
  ChannelBuffer* buffer;
};

ChannelPair Channel(DeviceInfo& device, int p) {
  const auto count = std::min<std::size_t>(device.Channels.size(), device.Buffers.size());
  if (p < 0 || static_cast<std::size_t>(p) >= count) return {nullptr, nullptr};
  ChannelBuffer* buffer = device.Buffers[static_cast<std::size_t>(p)];
  if (buffer == nullptr || buffer->Samples == nullptr) return {nullptr, nullptr};
  return {device.Channels[static_cast<std::size_t>(p)], buffer};
}

// The calibrated value of a channel.
float Calibrated(ChannelInfo& channel, float v) {
  return LoadRelaxed(channel.CalibrationOn) != 0 ? v * LoadRelaxed(channel.CalibrationFactor) : v;
}

// What the channel buffer keeps: the calibrated value, converted when the channel has a
// unit conversion.
float Converted(ChannelInfo& channel, float v) {
  const int kind = LoadRelaxed(channel.ConversionKind);
  if (kind == 0) return v;
  return ConvertValue(kind, v, LoadRelaxed(channel.ConversionA), LoadRelaxed(channel.ConversionB));
}

// The live channels that show the device's channels: for device channel p, the live
// positions whose channel came from this device, slot and channel.
struct LiveTargets {
  int count[kMaxChannels] = {};
  int position[kMaxChannels][kLiveChannelCount] = {};
  long long offset = 0;  // compare mode: CompareIndex x StopCount
  LiveData* live = nullptr;

  LiveTargets(LibraryBuffer& buffer, const DeviceInfo& device, int slot) {
    if (!LiveDataWanted(buffer)) return;
    live = buffer.LiveData;
    const int active = std::min({LoadAcquire(live->ActiveChannelCount), kLiveChannelCount,
                                 static_cast<int>(live->Channels.size()),
                                 static_cast<int>(live->SampleArrays.size())});
    for (int j = 0; j < active; ++j) {
      const ChannelInfo* c = live->Channels[static_cast<std::size_t>(j)];
      if (c == nullptr || live->SampleArrays[static_cast<std::size_t>(j)] == nullptr) continue;
      if (c->DeviceType != device.Type || c->DeviceSlot != slot) continue;
      if (c->ChannelIndex < 0 || c->ChannelIndex >= kMaxChannels) continue;
      int& n = count[c->ChannelIndex];
      position[c->ChannelIndex][n++] = j;
    }
    if (LoadRelaxed(live->CompareMode) != 0) {
      offset = static_cast<long long>(LoadRelaxed(live->CompareIndex)) * LoadRelaxed(live->StopCount);
    }
  }

  // The live value of device channel p at sample index a; then the live channel's count.
  void Write(int p, int a, float value) {
    if (live == nullptr) return;
    const long long index = a + offset;
    for (int k = 0; k < count[p]; ++k) {
      const int j = position[p][k];
      if (index >= 0 && index < kSampleArrayLength) {
        live->SampleArrays[static_cast<std::size_t>(j)][index].Value = value;
      }
    }
  }
  void Announce(int p, int a) {
    if (live == nullptr) return;
    for (int k = 0; k < count[p]; ++k) {
      StoreRelease(live->Channels[static_cast<std::size_t>(position[p][k])]->SampleCount, a + 1);
    }
  }
};

}  // namespace

bool LiveDataWanted(LibraryBuffer& buffer) {
  return buffer.LiveData != nullptr && LoadRelaxed(buffer.DeviceManagerState) != -1 &&
         LoadAcquire(buffer.LiveData->ActiveChannelCount) > 0;
}

int StoreSampleSet(LibraryBuffer& buffer, DeviceInfo& device, int slot, int n, int a, const float* values,
                   std::atomic<int>& triggerArmed, LiveValueRule rule) {
  if (a < 0 || a >= kSampleArrayLength || values == nullptr) return -1;
  n = std::clamp(n, 0, kMaxChannels);
  ExperimentSettings& settings = device.Settings;
  const bool timingInThousandths = rule == LiveValueRule::kInterface && LoadRelaxed(settings.Kind) == 1;

  float live[kMaxChannels] = {};
  bool hasSensor[kMaxChannels] = {};
  for (int p = 0; p < n; ++p) {
    const ChannelPair c = Channel(device, p);
    if (c.info == nullptr) continue;
    const float v = Calibrated(*c.info, values[p]);
    c.buffer->Samples[a].Value = Converted(*c.info, v);
    const int id = LoadRelaxed(c.info->SensorId);
    if (id != 0) {
      hasSensor[p] = true;
      live[p] = timingInThousandths && id == kDigitalTimingSensor ? v / 1000.0f : v;
    }
  }

  bool passed = true;
  if (LoadRelaxed(settings.Kind) == 2 && LoadRelaxed(settings.TriggerOn) == 1) {
    const int type = LoadRelaxed(settings.TriggerType);
    const float low = LoadRelaxed(settings.TriggerLow);
    const float high = LoadRelaxed(settings.TriggerHigh);
    auto holds = [&](int p) {
      const ChannelPair c = Channel(device, p);
      return c.info != nullptr && CheckTrigger(type, c.buffer->Samples[a].Value, low, high);
    };
    const int channel = LoadRelaxed(settings.TriggerChannel);
    passed = false;
    if (channel == 0) {
      for (int p = 0; p < n && !passed; ++p) passed = hasSensor[p] && holds(p);
    } else if (channel >= 1 && channel <= n) {
      passed = holds(channel - 1);
    }
    if (!passed) triggerArmed.store(0);
  } else {
    triggerArmed.store(0);
  }
  if (triggerArmed.load() != 0 || !passed) return -1;
  triggerArmed.store(1);

  LiveTargets targets(buffer, device, slot);
  for (int p = 0; p < n; ++p) {
    if (hasSensor[p]) targets.Write(p, a, live[p]);
  }
  for (int p = 0; p < n; ++p) {
    if (hasSensor[p]) targets.Announce(p, a);
  }
  if (a < LoadRelaxed(settings.StopCount)) {
    StoreRelease(device.SampleCount, a + 1);
    if (targets.live != nullptr) StoreRelease(targets.live->SampleCount, a + 1);
  }
  return a + 1;
}

int StoreSampleBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, const int ids[4], int count, int a,
                     const float* values, bool scope) {
  if (a < 0 || a > kLastBlockIndex) return -1;
  int channels[kBlockChannels];
  int e = 0;
  for (int p = 0; p < kBlockChannels; ++p) {
    if (ids[p] != 0) channels[e++] = p;
  }
  if (e == 0 || values == nullptr) return a;
  count = std::clamp(count, 0, kMaxDecodedValues);
  // Sets that would reach past the arrays are not written, and no count claims them.
  const int sets = std::min(count / e, kSampleArrayLength - a);

  LiveTargets targets(buffer, device, slot);
  for (int s = 0; s < sets; ++s) {
    const int index = a + s;
    for (int j = 0; j < e; ++j) {
      const int p = channels[j];
      const ChannelPair c = Channel(device, p);
      if (c.info == nullptr) continue;
      const float v = Calibrated(*c.info, values[s * e + j]);
      c.buffer->Samples[index].Value = Converted(*c.info, v);
      targets.Write(p, index, v);
    }
    if (!scope) {
      for (int j = 0; j < e; ++j) targets.Announce(channels[j], index);
    }
  }
  if (!scope && a < LoadRelaxed(device.Settings.StopCount)) {
    StoreRelease(device.SampleCount, a + sets);
    if (targets.live != nullptr) StoreRelease(targets.live->SampleCount, a + sets);
  }
  return a + sets;
}

}  // namespace tessaro
