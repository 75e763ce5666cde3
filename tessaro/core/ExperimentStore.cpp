// The experiment store: the live channel list built from the device records, and the
// experiments with their information records, sensors, analysis data and analyses.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "platform/SharedWord.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/core/SampleArrays.h"
#include "tessaro/core/StoreLists.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

constexpr ColorRef kSensorColours[16] = {
    Rgb(192, 64, 64),  Rgb(64, 192, 64),  Rgb(64, 64, 192),  Rgb(64, 212, 212),
    Rgb(192, 32, 32),  Rgb(32, 192, 32),  Rgb(32, 32, 192),  Rgb(192, 32, 192),
    Rgb(128, 16, 16),  Rgb(16, 128, 16),  Rgb(16, 16, 128),  Rgb(16, 128, 128),
    Rgb(192, 64, 16),  Rgb(16, 192, 64),  Rgb(16, 192, 192), Rgb(192, 16, 192),
};

// The channels of a GPS record that go into the live list.
constexpr int kGpsLiveChannels = 2;
constexpr int kInterfaceSlotCount = 2;
// Width of DeviceInfo::ModuleOrder, and so of the caller's channel order.
constexpr int kUsbModuleLimit = 4;

void FreeSensorRecord(ExperimentSensor* sensor) {
  for (AnalysisData* data : sensor->AnalysisDatas) delete data;
  for (Analysis* analysis : sensor->Analyses) delete analysis;
  delete sensor;
}

void FreeExperimentRecord(Experiment* experiment) {
  for (SampleRecord* array : experiment->SampleArrays) FreeSampleArray(array);
  for (ExperimentInfo* info : experiment->Infos) delete info;
  for (ExperimentSensor* sensor : experiment->Sensors) FreeSensorRecord(sensor);
  delete experiment;
}

struct ExperimentDeleter {
  void operator()(Experiment* experiment) const { FreeExperimentRecord(experiment); }
};
struct SensorDeleter {
  void operator()(ExperimentSensor* sensor) const { FreeSensorRecord(sensor); }
};

void FillAnalysisData(AnalysisData& data, int int1, int int2, int int3, float float1, float float2, float value,
                      const char16_t* text1, const char16_t* text2) {
  data.Valid = 1;
  data.Ints[0] = int1;
  data.Ints[1] = int2;
  data.Ints[2] = int3;
  data.Floats[0] = float1;
  data.Floats[1] = float2;
  data.Value = value;
  data.Reciprocal = 1.0f / value;
  SetRawText(data.Texts[0], text1);
  SetRawText(data.Texts[1], text2);
}

// A changed stop count that the samples already exceed empties the experiment; the
// sensors follow the experiment's data count, so that none claims samples the
// experiment no longer has or loses those it still has.
void ApplyStopCount(Experiment& experiment, int stopCount) {
  if (stopCount == experiment.StopCount) return;
  experiment.StopCount = stopCount;
  if (stopCount < experiment.DataCount) platform::StoreRelease(experiment.DataCount, 0);
  const std::int32_t dataCount = experiment.DataCount;
  for (ExperimentSensor* sensor : experiment.Sensors) platform::StoreRelease(sensor->DataCount, dataCount);
}

DeviceInfo* DeviceAt(const LibraryBuffer& buffer, int slot) {
  return EntryAt(buffer.ExperimentStore->Devices, buffer.DeviceCount, slot);
}

ChannelInfo* DeviceChannelAt(const DeviceInfo& device, int channel) {
  return EntryAt(device.Channels, device.ChannelCount, channel);
}

bool HasSensor(ChannelInfo& channel) { return platform::LoadRelaxed(channel.SensorId) != 0; }

// A device's settings block, copied word by word: the receive thread stores single
// settings words (the gate set it finds, say) while the GUI thread copies the block.
void CopySettings(ExperimentSettings& to, const ExperimentSettings& from) {
  static_assert(sizeof(ExperimentSettings) % sizeof(std::int32_t) == 0);
  constexpr std::size_t kWords = sizeof(ExperimentSettings) / sizeof(std::int32_t);
  auto* source = reinterpret_cast<std::int32_t*>(const_cast<ExperimentSettings*>(&from));
  auto* target = reinterpret_cast<std::int32_t*>(&to);
  for (std::size_t i = 0; i < kWords; ++i) target[i] = platform::LoadRelaxed(source[i]);
}

int ActiveChannels(LiveData& live) {
  const int count = platform::LoadRelaxed(live.ActiveChannelCount);
  return std::clamp(count, 0, static_cast<int>(live.Channels.size()));
}

// Appends a device entry to the live list; the entry is written before the count that
// publishes it.
bool AppendLiveDevice(LiveData& live, int index, int type, int slot, const ExperimentSettings& settings) {
  const int count = std::max(0, platform::LoadRelaxed(live.ActiveDeviceCount));
  if (count >= kLiveDeviceCount || count >= static_cast<int>(live.Devices.size())) return false;
  ExperimentInfo& entry = *live.Devices[static_cast<std::size_t>(count)];
  entry.Index = index;
  entry.DeviceType = type;
  entry.DeviceSlot = slot;
  CopySettings(entry.Settings, settings);
  platform::StoreRelease(live.ActiveDeviceCount, count + 1);
  return true;
}

// Appends a device channel to the live list. The receive threads keep writing the
// device channel's values meanwhile, so those words are read atomically.
bool AppendLiveChannel(LiveData& live, ChannelInfo& source, int type, int slot, int index) {
  const int count = std::max(0, platform::LoadRelaxed(live.ActiveChannelCount));
  if (count >= kLiveChannelCount || count >= static_cast<int>(live.Channels.size())) return false;
  ChannelInfo& c = *live.Channels[static_cast<std::size_t>(count)];
  // Identification rewrites the channel's description under this lock.
  const std::lock_guard<std::mutex> texts(RecordTextLock(&source));
  CopyText(c.Label, source.Label);
  CopyText(c.SensorName, source.SensorName);
  CopyText(c.Unit, source.Unit);
  c.ConversionKind = platform::LoadRelaxed(source.ConversionKind);
  c.Decimals = source.Decimals;
  c.RangeIndex = source.RangeIndex;
  std::copy(&source.Ranges[0][0], &source.Ranges[0][0] + 8, &c.Ranges[0][0]);
  c.SampleCount = platform::LoadRelaxed(source.SampleCount);
  c.CalibrationCode = source.CalibrationCode;
  c.CalibrationOn = platform::LoadRelaxed(source.CalibrationOn);
  c.CalibrationFactor = platform::LoadRelaxed(source.CalibrationFactor);
  c.Parameter = source.Parameter;
  c.CurrentValue = platform::LoadRelaxed(source.CurrentValue);
  c.ConversionA = source.ConversionA;
  c.ConversionB = source.ConversionB;
  std::copy(std::begin(source.Words), std::end(source.Words), c.Words);
  c.InUse = 1;
  c.IsVirtual = 0;
  c.DeviceType = type;
  c.DeviceSlot = slot;
  c.ChannelIndex = index;
  c.SensorId = platform::LoadRelaxed(source.SensorId);
  platform::StoreRelease(live.ActiveChannelCount, count + 1);
  return true;
}

bool HasLiveGpsChannel(LiveData& live, int channelIndex) {
  const int count = ActiveChannels(live);
  for (int i = 0; i < count; ++i) {
    const ChannelInfo& c = *live.Channels[static_cast<std::size_t>(i)];
    if (c.DeviceType == kGps && c.ChannelIndex == channelIndex) return true;
  }
  return false;
}

// Takes the GPS channels out and closes the gap. A sample array belongs to the channel
// at its position, so each array moves with its channel.
void RemoveLiveGpsChannels(LiveData& live) {
  const int count = ActiveChannels(live);
  const bool arraysFollow = live.SampleArrays.size() >= live.Channels.size();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const auto from = static_cast<std::size_t>(i);
    if (live.Channels[from]->DeviceType == kGps) continue;
    const auto to = static_cast<std::size_t>(kept++);
    if (to == from) continue;
    std::swap(live.Channels[to], live.Channels[from]);
    if (arraysFollow) std::swap(live.SampleArrays[to], live.SampleArrays[from]);
  }
  platform::StoreRelease(live.ActiveChannelCount, kept);
}

// Whether the first `modules` entries of `order` name each module channel exactly once.
// Anything else would lose a module or show one twice.
bool IsModuleOrder(const int* order, int modules) {
  if (order == nullptr) return false;
  bool seen[kUsbModuleLimit] = {};
  for (int i = 0; i < modules; ++i) {
    const int c = order[i];
    if (c < 0 || c >= modules || seen[c]) return false;
    seen[c] = true;
  }
  return true;
}

}  // namespace

ColorRef CTessaroApp::SensorColour(int position) {
  if (position < 0 || position >= static_cast<int>(std::size(kSensorColours))) return 0;
  return kSensorColours[position];
}

Experiment* CTessaroApp::ExperimentAt(int experiment) const {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return nullptr;
  return EntryAt(buffer_->ExperimentStore->Experiments, buffer_->ExperimentCount, experiment);
}

ExperimentInfo* CTessaroApp::ExperimentInfoAt(int experiment, int position) const {
  Experiment* e = ExperimentAt(experiment);
  return e != nullptr ? EntryAt(e->Infos, e->InfoCount, position) : nullptr;
}

ExperimentSensor* CTessaroApp::SensorAt(int experiment, int sensor) const {
  Experiment* e = ExperimentAt(experiment);
  return e != nullptr ? EntryAt(e->Sensors, e->SensorCount, sensor) : nullptr;
}

AnalysisData* CTessaroApp::AnalysisDataAt(int experiment, int sensor, int position) const {
  ExperimentSensor* s = SensorAt(experiment, sensor);
  return s != nullptr ? EntryAt(s->AnalysisDatas, s->AnalysisDataCount, position) : nullptr;
}

Analysis* CTessaroApp::AnalysisAt(int experiment, int sensor, int analysis) const {
  ExperimentSensor* s = SensorAt(experiment, sensor);
  return s != nullptr ? EntryAt(s->Analyses, s->AnalysisCount, analysis) : nullptr;
}

int CTessaroApp::SetCurrentExperiment(const int* channelOrder, int kind, int removeFlag) {
  if (buffer_ == nullptr || buffer_->LiveData == nullptr || buffer_->ExperimentStore == nullptr) return -1;
  LibraryBuffer& b = *buffer_;
  LiveData& live = *b.LiveData;
  // The receive threads store samples through the list: none of their passes sees it
  // half built (a transfer from the logger memory goes on while its sensors are taken in).
  const auto held = HoldReceivePasses();

  // The GPS channels come and go on top of the list as it is; only GPS channels are
  // taken away, and a channel already in the list is not added again.
  if (kind == kGps) {
    if (removeFlag != 0) {
      RemoveLiveGpsChannels(live);
    } else if (DeviceInfo* gps = DeviceAt(b, kGpsSlot); gps != nullptr) {
      for (int c = 0; c < kGpsLiveChannels; ++c) {
        ChannelInfo* channel = DeviceChannelAt(*gps, c);
        if (channel != nullptr && HasSensor(*channel) && !HasLiveGpsChannel(live, c)) {
          AppendLiveChannel(live, *channel, kGps, 0, c);
        }
      }
    }
    return 4;
  }

  platform::StoreRelease(live.ActiveDeviceCount, 0);
  platform::StoreRelease(live.ActiveChannelCount, 0);
  if (removeFlag != 0) return 0;

  switch (kind) {
    case kSerialInterface: {
      const int ports = std::clamp(b.ExperimentStore->InterfacePortCount, 0, kInterfaceSlotCount);
      int taken = 0;
      for (int slot = 0; slot < ports; ++slot) {
        DeviceInfo* device = DeviceAt(b, slot);
        if (device == nullptr) continue;
        bool anySensor = false;
        for (int c = 0; c < device->ChannelCount && !anySensor; ++c) {
          ChannelInfo* channel = DeviceChannelAt(*device, c);
          anySensor = channel != nullptr && HasSensor(*channel);
        }
        if (!anySensor || !AppendLiveDevice(live, taken, kSerialInterface, slot, device->Settings)) continue;
        ++taken;
        for (int c = 0; c < device->ChannelCount; ++c) {
          ChannelInfo* channel = DeviceChannelAt(*device, c);
          if (channel != nullptr && HasSensor(*channel)) AppendLiveChannel(live, *channel, kSerialInterface, slot, c);
        }
      }
      return taken > 0 ? 1 : -1;
    }
    case kUsbSensors: {
      DeviceInfo* usb = DeviceAt(b, kUsbSlot);
      ChannelInfo* first = usb != nullptr ? DeviceChannelAt(*usb, 0) : nullptr;
      if (first == nullptr || !HasSensor(*first) || platform::LoadRelaxed(usb->Connected) == 0) return -1;
      AppendLiveDevice(live, 0, kUsbSensors, 0, usb->Settings);
      const int modules = std::clamp(platform::LoadRelaxed(usb->ModuleCount), 0, kUsbModuleLimit);
      // An order that is not one of the modules' keeps the modules in their found order.
      const bool ordered = modules >= 2 && IsModuleOrder(channelOrder, modules);
      for (int i = 0; i < modules; ++i) {
        const int c = ordered ? channelOrder[i] : i;
        ChannelInfo* channel = DeviceChannelAt(*usb, c);
        if (channel != nullptr) AppendLiveChannel(live, *channel, kUsbSensors, 0, c);
      }
      return 2;
    }
    case kNetworkLogger:
      return 3;
    case kVirtualInput:
      return 5;
    default:
      return -1;
  }
}

int CTessaroApp::ModifyCurrentExperiment(int livePosition, int kind, int slot) {
  if (buffer_ == nullptr || buffer_->LiveData == nullptr || buffer_->ExperimentStore == nullptr) return -1;
  LibraryBuffer& b = *buffer_;
  LiveData& live = *b.LiveData;
  if (kind != kNetworkLogger && kind != kGps && kind != kVirtualInput) {
    DeviceInfo* device = DeviceAt(b, slot);
    const bool liveEntry = livePosition >= 0 && livePosition < static_cast<int>(live.Devices.size());
    if (device != nullptr && liveEntry) CopySettings(live.Devices[static_cast<std::size_t>(livePosition)]->Settings, device->Settings);
  }
  if (b.DeviceManagerState != -1 && b.ExperimentCount > 0 && b.CurrentExperiment >= 0) {
    ModifyExperimentInfo(b.CurrentExperiment, livePosition, live.StopCount);
  }
  return -1;
}

void CTessaroApp::ClearCurrentBuffer() {
  if (buffer_ == nullptr || buffer_->LiveData == nullptr) return;
  LibraryBuffer& b = *buffer_;
  LiveData& live = *b.LiveData;
  for (ChannelInfo* channel : live.Channels) {
    if (channel->InUse != 0) platform::StoreRelease(channel->SampleCount, 0);
  }
  platform::StoreRelease(live.SampleCount, 0);
  if (b.ExperimentCount > 0 && b.CurrentExperiment >= 0) {
    if (Experiment* e = ExperimentAt(b.CurrentExperiment); e != nullptr) {
      for (ExperimentSensor* sensor : e->Sensors) platform::StoreRelease(sensor->DataCount, 0);
      platform::StoreRelease(e->DataCount, 0);
    }
  }
}

int CTessaroApp::GetFreeExperimentId() const {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return 0;
  return LowestFreeId(buffer_->ExperimentStore->Experiments);
}

int CTessaroApp::AddExperiment(int stopCount, QString name) {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return -1;
  ExperimentStore& store = *buffer_->ExperimentStore;
  // Built whole before it joins the list: a failed allocation frees what was made.
  std::unique_ptr<Experiment, ExperimentDeleter> e(new Experiment());
  e->Id = GetFreeExperimentId();
  e->Valid = 1;
  SetText(e->Name, name);
  e->StopCount = stopCount;
  e->ArrayCount = kExperimentArrayCount;
  e->SampleArrays.reserve(kExperimentArrayCount);
  for (int j = 0; j < kExperimentArrayCount; ++j) e->SampleArrays.push_back(AllocateNumberedSampleArray());
  store.Experiments.push_back(e.get());
  e.release();
  PublishCount(buffer_->ExperimentCount, store.Experiments);
  experimentListChanges_.fetch_add(1);
  return static_cast<int>(store.Experiments.size()) - 1;
}

void CTessaroApp::AddExperimentInfo(int experiment) {
  Experiment* e = ExperimentAt(experiment);
  if (e == nullptr) return;
  auto info = std::make_unique<ExperimentInfo>();
  info->Index = static_cast<int>(e->Infos.size());
  e->Infos.push_back(info.get());
  info.release();
  PublishCount(e->InfoCount, e->Infos);
}

void CTessaroApp::AddSensor(int experiment, int /*stopCount*/) {
  Experiment* e = ExperimentAt(experiment);
  // Sensor j records into sample array j: there is no ninth.
  if (e == nullptr || e->Sensors.size() >= static_cast<std::size_t>(kExperimentArrayCount)) return;
  std::unique_ptr<ExperimentSensor, SensorDeleter> sensor(new ExperimentSensor());
  sensor->DataCount = e->DataCount;
  sensor->AnalysisDataCount = 0;
  sensor->AnalysisCount = 0;
  sensor->Valid = 1;
  e->Sensors.push_back(sensor.get());
  sensor.release();
  PublishCount(e->SensorCount, e->Sensors);
}

void CTessaroApp::AddAnalysisData(int experiment, int sensor, int int1, int int2, int int3, float float1,
                                  float float2, float value, const char16_t* text1, const char16_t* text2) {
  ExperimentSensor* s = SensorAt(experiment, sensor);
  if (s == nullptr) return;
  auto data = std::make_unique<AnalysisData>();
  FillAnalysisData(*data, int1, int2, int3, float1, float2, value, text1, text2);
  s->AnalysisDatas.push_back(data.get());
  data.release();
  PublishCount(s->AnalysisDataCount, s->AnalysisDatas);
}

void CTessaroApp::ModifyAnalysisData(int experiment, int sensor, int position, int int1, int int2, int int3,
                                     float float1, float float2, float value, const char16_t* text1,
                                     const char16_t* text2) {
  AnalysisData* data = AnalysisDataAt(experiment, sensor, position);
  if (data != nullptr) FillAnalysisData(*data, int1, int2, int3, float1, float2, value, text1, text2);
}

void CTessaroApp::AddAnalysis(int experiment, int sensor, int /*word*/, int first, int last, const char16_t* name,
                              const char16_t* formula, int coefficientCount, const float* coefficients,
                              float parameter1, float parameter2, int parameter3) {
  ExperimentSensor* s = SensorAt(experiment, sensor);
  if (s == nullptr) return;
  auto a = std::make_unique<Analysis>();
  a->Valid = 1;
  a->Kind = 0;
  SetRawText(a->Name, name);
  SetRawText(a->Formula, formula);
  a->CoefficientCount = std::clamp(coefficientCount, 0, CMyFormulaDLL::kMaxCoefficients);
  if (coefficients != nullptr) std::copy(coefficients, coefficients + a->CoefficientCount, a->Coefficients);
  a->Parameter1 = parameter1;
  a->Parameter2 = parameter2;
  a->First = first;
  a->Last = last;
  a->Length = static_cast<std::int32_t>(static_cast<std::int64_t>(last) - first + 1);
  a->Parameter3 = parameter3;
  s->Analyses.push_back(a.get());
  a.release();
  PublishCount(s->AnalysisCount, s->Analyses);
}

void CTessaroApp::ModifyExperiment(int experiment, int what, int position, int /*word*/, int stopCount,
                                   QString text1, QString text2, QString text3, QString text4, int /*word2*/) {
  Experiment* e = ExperimentAt(experiment);
  if (e == nullptr) return;
  switch (what) {
    case 1:
      SetText(e->UserName, text2);
      SetText(e->Object, text3);
      SetText(e->Result, text4);
      break;
    case 2:
      ModifyExperimentInfo(experiment, position, stopCount);
      break;
    case 3:
      ModifySensor(experiment, position, stopCount);
      break;
    case 4:
    case 5:
    case 6:
      break;
    default:
      SetText(e->Name, text1);
      break;
  }
}

void CTessaroApp::ModifyExperimentInfo(int experiment, int position, int stopCount) {
  Experiment* e = ExperimentAt(experiment);
  ExperimentInfo* info = e != nullptr ? EntryAt(e->Infos, e->InfoCount, position) : nullptr;
  if (info == nullptr) return;
  if (LiveData* live = buffer_->LiveData; live != nullptr && static_cast<std::size_t>(position) < live->Devices.size()) {
    *info = *live->Devices[static_cast<std::size_t>(position)];
  }
  ApplyStopCount(*e, stopCount);
}

void CTessaroApp::ModifySensor(int experiment, int position, int stopCount) {
  Experiment* e = ExperimentAt(experiment);
  ExperimentSensor* sensor = e != nullptr ? EntryAt(e->Sensors, e->SensorCount, position) : nullptr;
  LiveData* live = buffer_ != nullptr ? buffer_->LiveData : nullptr;
  if (sensor == nullptr || live == nullptr || static_cast<std::size_t>(position) >= live->Channels.size()) return;
  const ChannelInfo& channel = *live->Channels[static_cast<std::size_t>(position)];
  ExperimentSensor& s = *sensor;
  s.Index = position;
  s.DeviceType = channel.DeviceType;
  s.DeviceSlot = channel.DeviceSlot;
  s.ChannelIndex = channel.ChannelIndex;
  s.SensorId = channel.SensorId;
  s.AutoRange = 0;
  s.Decimals = channel.Decimals;
  const int k = (channel.RangeIndex >= 0 && channel.RangeIndex < 4) ? channel.RangeIndex : 0;
  s.BaseMin = channel.Ranges[k][0];
  s.BaseMax = channel.Ranges[k][1];
  // The sensor may be the one the logger's worker is auto-ranging.
  platform::StoreRelaxed(s.RangeMin, s.BaseMin);
  platform::StoreRelaxed(s.RangeMax, s.BaseMax);
  s.Colour = SensorColour(position);
  CopyText(s.Label, channel.Label);
  CopyText(s.SensorName, channel.SensorName);
  CopyText(s.Unit, channel.Unit);
  // The sensor now stands for another channel: its analyses go with the old one. Kept
  // behind a zero count they would come back with the next add, which counts the list.
  ClearEntries(s.AnalysisDatas, s.AnalysisDataCount, [](AnalysisData* d) { delete d; });
  ClearEntries(s.Analyses, s.AnalysisCount, [](Analysis* a) { delete a; });
  s.Valid = 1;
  std::fill(std::begin(s.Reserved), std::end(s.Reserved), 0);
  ApplyStopCount(*e, stopCount);
}

int CTessaroApp::RemoveExperiment(int experiment) {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return 0;
  std::vector<Experiment*>& list = buffer_->ExperimentStore->Experiments;
  if (ExperimentAt(experiment) != nullptr) {
    EraseEntry(list, buffer_->ExperimentCount, experiment, FreeExperimentRecord);
    experimentListChanges_.fetch_add(1);
  }
  return static_cast<int>(list.size());
}

void CTessaroApp::RemoveExperimentInfo(int experiment, int position) {
  if (ExperimentInfoAt(experiment, position) == nullptr) return;
  Experiment& e = *ExperimentAt(experiment);
  EraseEntry(e.Infos, e.InfoCount, position, [](ExperimentInfo* info) { delete info; });
}

void CTessaroApp::RemoveSensor(int experiment, int position) {
  if (SensorAt(experiment, position) == nullptr) return;
  Experiment& e = *ExperimentAt(experiment);
  EraseEntry(e.Sensors, e.SensorCount, position, FreeSensorRecord);
}

void CTessaroApp::RemoveAnalysisData(int experiment, int sensor, int position) {
  if (AnalysisDataAt(experiment, sensor, position) == nullptr) return;
  ExperimentSensor& s = *SensorAt(experiment, sensor);
  EraseEntry(s.AnalysisDatas, s.AnalysisDataCount, position, [](AnalysisData* d) { delete d; });
}

void CTessaroApp::RemoveAnalysis(int experiment, int sensor, int position) {
  if (AnalysisAt(experiment, sensor, position) == nullptr) return;
  ExperimentSensor& s = *SensorAt(experiment, sensor);
  EraseEntry(s.Analyses, s.AnalysisCount, position, [](Analysis* a) { delete a; });
}

void CTessaroApp::ClearExperiment() {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return;
  ClearEntries(buffer_->ExperimentStore->Experiments, buffer_->ExperimentCount, FreeExperimentRecord);
  experimentListChanges_.fetch_add(1);
}

void CTessaroApp::AddLiveSettingsAndSensors(int experiment, int stopCount) {
  if (buffer_ == nullptr || buffer_->LiveData == nullptr || ExperimentAt(experiment) == nullptr) return;
  LiveData& live = *buffer_->LiveData;
  const int devices = std::clamp(platform::LoadAcquire(live.ActiveDeviceCount), 0,
                                 std::min(kLiveDeviceCount, static_cast<int>(live.Devices.size())));
  for (int d = 0; d < devices; ++d) {
    AddExperimentInfo(experiment);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ModifyExperimentInfo(experiment, d, stopCount);
  }
  if (devices == 0) return;
  // Sensor j records into sample array j: channels past the eighth have nowhere to go.
  const int channels = std::clamp(platform::LoadAcquire(live.ActiveChannelCount), 0,
                                  std::min(kExperimentArrayCount, static_cast<int>(live.Channels.size())));
  for (int c = 0; c < channels; ++c) {
    AddSensor(experiment, stopCount);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ModifySensor(experiment, c, stopCount);
  }
}

void CTessaroApp::ClearExperimentInfo(int experiment) {
  if (Experiment* e = ExperimentAt(experiment); e != nullptr) {
    ClearEntries(e->Infos, e->InfoCount, [](ExperimentInfo* info) { delete info; });
  }
}

void CTessaroApp::ClearSensor(int experiment) {
  if (Experiment* e = ExperimentAt(experiment); e != nullptr) ClearEntries(e->Sensors, e->SensorCount, FreeSensorRecord);
}

void CTessaroApp::ClearAnalysisData(int experiment, int sensor) {
  if (ExperimentSensor* s = SensorAt(experiment, sensor); s != nullptr) {
    ClearEntries(s->AnalysisDatas, s->AnalysisDataCount, [](AnalysisData* d) { delete d; });
  }
}

void CTessaroApp::ClearAnalysis(int experiment, int sensor) {
  if (ExperimentSensor* s = SensorAt(experiment, sensor); s != nullptr) {
    ClearEntries(s->Analyses, s->AnalysisCount, [](Analysis* a) { delete a; });
  }
}

float CTessaroApp::EvaldataValue(int experiment, int sensor, int analysis, float x, int mode, const float* pair,
                                 float divisor) {
  switch (mode) {
    case 0: {
      Analysis* a = AnalysisAt(experiment, sensor, analysis);
      return a != nullptr ? a->FormulaObject.EvalFormula(x) : 0.0f;
    }
    case 1:
      return pair != nullptr ? (pair[0] - pair[1]) / divisor : 0.0f;
    default:
      return 0.0f;
  }
}

}  // namespace tessaro
