#include "tessaro/comm/MyReceiveCom.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/DialogCodes.h"
#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "platform/windows/GuiThread.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/InterfaceCommands.h"
#include "tessaro/comm/MyReceiveGPS.h"
#include "tessaro/comm/SampleConversion.h"
#include "tessaro/comm/SampleStorage.h"
#include "tessaro/comm/SensorIdentification.h"
#include "tessaro/comm/SensorSound.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/core/MessageService.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/ListItems.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

constexpr int kInterfaceSlots = 2;
constexpr int kIdlePassesBeforeQuery = 50;
constexpr int kCommandPauseMs = 100;
constexpr int kZeroPauseMs = 25;
constexpr int kBlockCount = 30;
constexpr int kHighSpeedOn = 99;
constexpr int kHighSpeedOff = 1;
constexpr int kMaxSensorIds = 6;
constexpr int kBlockChannels = 4;
constexpr int kGateChannels = 3;
constexpr float kZeroSettingInterval = 0.2f;
constexpr int kZeroSettingStopCount = 50000;
// Value sets between two sensor-id questions while the interface sets its zero: one a
// second at the zero-setting interval.
constexpr int kZeroSettingSetsPerIdQuery = 5;

// Experiment kinds of ExperimentSettings::Kind.
constexpr int kAnalogKind = 0;
constexpr int kDigitalKind = 1;
constexpr int kEventKind = 2;
constexpr int kScopeKind = 3;

// RequestState values.
constexpr int kStoreNext = 1;
constexpr int kZeroSetting = 2;
constexpr int kDigitalCheck = 3;
constexpr int kGateTiming = 4;
constexpr int kBlockTransfer = 5;
constexpr int kSlotFlagsAsked = 6;
constexpr int kHeadersCollecting = 7;
constexpr int kItemDeleted = 8;

// DeviceInfo::RequestKind of a logger-memory transfer: the idle queries pause.
constexpr int kMemoryTransfer = 5;
// The Mirel models' status code that says a recording can be read.
constexpr int kRecordingReadable = 9;

// DeviceInfo::RunState values.
constexpr int kStopped = 0;
constexpr int kRunning = 1;
constexpr int kPaused = 2;
constexpr int kUploading = 3;

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DeviceInfo* DeviceAt(int slot) {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr || slot < 0) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  if (slot >= b->DeviceCount || static_cast<std::size_t>(slot) >= devices.size()) return nullptr;
  return devices[static_cast<std::size_t>(slot)];
}

ChannelInfo* ChannelOf(DeviceInfo& device, int channel) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= device.Channels.size()) return nullptr;
  return device.Channels[static_cast<std::size_t>(channel)];
}

// The sensor ids of channels 0..3, as the block storage takes them.
void BlockIds(DeviceInfo& device, int ids[kBlockChannels]) {
  for (int p = 0; p < kBlockChannels; ++p) {
    ChannelInfo* c = ChannelOf(device, p);
    ids[p] = c != nullptr ? Get(c->SensorId) : 0;
  }
}

// The value shown for a channel with a unit conversion.
float Shown(ChannelInfo& channel, float v) {
  const int kind = Get(channel.ConversionKind);
  return kind == 0 ? v : ConvertValue(kind, v, Get(channel.ConversionA), Get(channel.ConversionB));
}

// Each channel with a sensor id shows its value of the last whole set of a block.
void ShowLastSet(DeviceInfo& device, const int ids[kBlockChannels], const float* values, int count) {
  int channels[kBlockChannels];
  int e = 0;
  for (int p = 0; p < kBlockChannels; ++p) {
    if (ids[p] != 0) channels[e++] = p;
  }
  if (e == 0 || count < e) return;
  const int last = (count / e - 1) * e;
  for (int j = 0; j < e; ++j) {
    if (ChannelInfo* c = ChannelOf(device, channels[j])) Put(c->CurrentValue, values[last + j]);
  }
}

bool ExperimentCurrent(LibraryBuffer& b) {
  return Get(b.ExperimentCount) != 0 && Get(b.CurrentExperiment) != -1;
}

// The device ended the run: the host learns it from Running, the device manager from the
// event code that follows.
void AnnounceRunEnded(LibraryBuffer& b) {
  if (!ExperimentCurrent(b)) return;
  if (b.LiveData != nullptr) platform::StoreRelease(b.LiveData->Running, 0);
  platform::StoreRelease(b.EventCode, static_cast<int>(kEventDeviceEndedRun));
}

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// A Tarn item header: low interval, high interval, three sensor ids, samples.
bool HeaderInRange(const int* v) {
  return InRange(v[0], 0, 60000) && InRange(v[1], 0, 49) && InRange(v[2], 0, 256) && InRange(v[3], 0, 256) &&
         InRange(v[4], 0, 256) && InRange(v[5], 1, 50000);
}

// Mirel memory information: any, low interval, high interval, three sensor ids, packets.
bool InformationInRange(const int* v) {
  return InRange(v[1], 0, 60000) && InRange(v[2], 0, 49) && InRange(v[3], 0, 256) && InRange(v[4], 0, 256) &&
         InRange(v[5], 0, 256) && InRange(v[6], 1, 1667);
}

bool IsMirel(int model) { return model == kModelMirel || model == kModelMirelII; }

// The name a Mirel recording's channel shows: empty without a sensor, "None" for an id
// the sensor list does not know.
QString SensorName(int id) {
  if (id == 0) return {};
  const CTessaroApp& app = TheApp();
  const SensorListItem* sensor = app.Sensor(id);
  if (sensor == nullptr) return QStringLiteral("None");
  return app.GetResourceString(sensor->TextKind, sensor->TextSection, sensor->NameItem, QStringLiteral("None"));
}

void Progress(LibraryBuffer& b, int total, int done) {
  if (b.LiveData != nullptr) {
    if (total >= 0) platform::StoreRelease(b.LiveData->MemoryTotal, total);
    platform::StoreRelease(b.LiveData->MemoryDone, done);
  }
  platform::StoreRelease(b.EventCode, static_cast<int>(kEventMemoryStep));
}

}  // namespace

CMyUIThread* CMyReceiveCom::CreateObject() { return new (std::nothrow) CMyReceiveCom; }

CMyReceiveCom::~CMyReceiveCom() {
  StopBeforeDestruction();
  for (CMyPortRecord* record : Ports) delete record;
  Ports.clear();
}

// ---- Port records ------------------------------------------------------------------------

DeviceInfo* CMyReceiveCom::Device(int slot) {
  if (slot < 0 || slot >= kInterfaceSlots) return nullptr;
  return DeviceAt(slot);
}

CMyPortRecord* CMyReceiveCom::Record(int slot) const {
  if (slot < 0 || slot >= kInterfaceSlots || static_cast<std::size_t>(slot) >= Ports.size()) return nullptr;
  CMyPortRecord* record = Ports[static_cast<std::size_t>(slot)];
  return record != nullptr && record->Port.IsOpen() ? record : nullptr;
}

void CMyReceiveCom::Write(CMyPortRecord& record, const std::string& command) {
  // A rejected command shows up only as the interface's command-failure status.
  record.Port.WritePort(reinterpret_cast<const unsigned char*>(command.data()),
                        static_cast<unsigned long>(command.size()));
}

int CMyReceiveCom::OpenPort(int port, int baud, int dataBits, int parity, int stopBits) {
  auto* record = new (std::nothrow)
      CMyPortRecord(static_cast<int>(Ports.size()), port, baud, dataBits, parity, stopBits);
  if (record == nullptr) return 0;
  if (baud <= 0 || dataBits < 0 || dataBits > 255 || parity < 0 || parity > 255 || stopBits < 0 || stopBits > 255 ||
      !record->Port.OpenPort(port, static_cast<unsigned long>(baud), static_cast<unsigned char>(dataBits),
                             static_cast<unsigned char>(parity), static_cast<unsigned char>(stopBits))) {
    delete record;
    return 0;
  }
  auto excluded = ExcludePasses();
  Ports.push_back(record);
  PortCount.store(static_cast<int>(Ports.size()));
  return 1;
}

void CMyReceiveCom::SetTerminator(int position, int length, const std::uint8_t* bytes) {
  if (bytes == nullptr || position < 0 || static_cast<std::size_t>(position) >= Ports.size()) return;
  CMyPortRecord* record = Ports[static_cast<std::size_t>(position)];
  if (record == nullptr || !record->Port.IsOpen()) return;
  auto excluded = ExcludePasses();
  record->TerminatorLength = length;
  record->Frames.SetTerminator(bytes);
}

void CMyReceiveCom::ClosePort(int port) {
  const auto found = std::find_if(Ports.begin(), Ports.end(),
                                  [&](const CMyPortRecord* r) { return r != nullptr && r->PortNumber == port; });
  if (found == Ports.end() || !(*found)->Port.IsOpen()) return;
  CMyPortRecord* record = *found;
  {
    auto excluded = ExcludePasses();
    Ports.erase(found);
    PortCount.store(static_cast<int>(Ports.size()));
  }
  record->Port.ClosePort();
  delete record;
}

void CMyReceiveCom::CloseAllPorts() {
  std::vector<CMyPortRecord*> records;
  {
    auto excluded = ExcludePasses();
    records.swap(Ports);
    PortCount.store(0);
  }
  for (CMyPortRecord* record : records) {
    if (record->Port.IsOpen()) record->Port.ClosePort();
    delete record;
  }
}

void CMyReceiveCom::ResetPort(int slot) {
  CMyPortRecord* record = Record(slot);
  if (record == nullptr) return;
  record->Port.ResetPort();
  record->Resync.store(1);
}

// ---- Commands ----------------------------------------------------------------------------

void CMyReceiveCom::StartSequence(int slot, CMyPortRecord& record, DeviceInfo& device, bool resetCount) {
  ExperimentSettings& settings = device.Settings;
  Put(device.IdleQuery, 0);
  Put(device.RunState, kRunning);
  record.Measuring = 1;
  record.RequestState = Get(device.RequestKind);
  record.StopCount = Get(settings.StopCount);
  if (resetCount && platform::LoadAcquire(device.SampleCount) != 0) {
    ResetSampleCount(slot);
    CMyReceiveGPS* gps = GpsThread.load();
    if (gps != nullptr && gps->IsConnected()) gps->ResetSampleCount();
  }
  const float interval = Get(settings.Interval);
  const int model = Get(device.Model);
  const int request = record.RequestState.load();
  if (commands::IsMemoryMode(interval) && model == kModelOstraIII) {
    Write(record, commands::HighSpeed(true));
    Sleep(kCommandPauseMs);
    Write(record, commands::Mode(1));
    Sleep(kCommandPauseMs);
    Write(record, commands::IntervalAndStopCount(interval, record.StopCount.load()));
    Sleep(kCommandPauseMs);
    record.HighSpeed = kHighSpeedOn;
  } else if (commands::IsMemoryMode(interval) && model >= kModelTarn && model <= kModelOstra) {
    Write(record, commands::StartRecording(Get(settings.MemoryCode), interval));
  } else if (request == kGateTiming) {
    Write(record, commands::Mode(2));
    Sleep(kCommandPauseMs);
    SettingDigital(slot, Get(settings.GateSet), Get(settings.GateCount));
    Sleep(kCommandPauseMs);
  } else if (request == kDigitalCheck) {
    Write(record, commands::Mode(0));
    Sleep(kCommandPauseMs);
  } else if (model == kModelOstraIII) {
    if (commands::IsHighSpeedInterval(interval)) {
      Write(record, commands::HighSpeed(true));
      Sleep(kCommandPauseMs);
    }
    Write(record, commands::Mode(1));
    Sleep(kCommandPauseMs);
    Write(record, commands::IntervalAndStopCount(interval, record.StopCount.load()));
    Sleep(kCommandPauseMs);
    if (commands::IsHighSpeedInterval(interval)) record.HighSpeed = kHighSpeedOn;
  } else {
    Write(record, commands::Mode(1));
    Sleep(kCommandPauseMs);
    Write(record, commands::Interval(request == kStoreNext ? kZeroSettingInterval : interval));
    Sleep(kCommandPauseMs);
  }
}

void CMyReceiveCom::StartAllDevice(int resetFlag) {
  TriggerArmed.store(0);
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return;
  // The count is that of the last open, which need not be the number of open ports.
  const int count = std::clamp(Get(b->ExperimentStore->InterfacePortCount), 0, kInterfaceSlots);
  for (int slot = 0; slot < count; ++slot) {
    CMyPortRecord* record = Record(slot);
    DeviceInfo* device = Device(slot);
    if (record == nullptr || device == nullptr || Get(device->RunState) != kStopped) continue;
    StartSequence(slot, *record, *device, resetFlag != 0);
  }
  for (int slot = 0; slot < count; ++slot) {
    CMyPortRecord* record = Record(slot);
    DeviceInfo* device = Device(slot);
    if (record == nullptr || device == nullptr) continue;
    if (!commands::IsMemoryMode(Get(device->Settings.Interval)) || Get(device->Model) == kModelOstraIII) {
      Write(*record, commands::Start());
    }
  }
}

void CMyReceiveCom::StartDevice(int slot, int /*flag*/) {
  TriggerArmed.store(0);
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr || Get(device->RunState) != kStopped) return;
  StartSequence(slot, *record, *device, true);
  const int model = Get(device->Model);
  if (commands::IsMemoryMode(Get(device->Settings.Interval)) && model >= kModelTarn && model <= kModelOstra) return;
  Write(*record, commands::Start());
}

void CMyReceiveCom::PauseDevice(int slot) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr) return;
  const int state = Get(device->RunState);
  if (state != kRunning && state != kPaused) return;
  const int next = state == kRunning ? kPaused : kRunning;
  Put(device->RunState, next);
  record->Measuring = next;
}

void CMyReceiveCom::PauseAllDevice() {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return;
  const int count = std::clamp(Get(b->ExperimentStore->InterfacePortCount), 0, kInterfaceSlots);
  for (int slot = 0; slot < count; ++slot) PauseDevice(slot);
}

void CMyReceiveCom::StopSequence(CMyPortRecord& record, DeviceInfo& device, int pauseMs) {
  if (Get(device.Settings.Kind) != kDigitalKind) {
    Put(device.RequestKind, 0);
    record.RequestState = 0;
  }
  Write(record, commands::Stop());
  Sleep(pauseMs);
  record.Port.ResetPort();
  record.Resync.store(1);
  record.Uploading = 0;
  record.Measuring = 0;
  Put(device.IdleQuery, 1);
  Put(device.RunState, kStopped);
}

void CMyReceiveCom::HighSpeedOff(CMyPortRecord& record, bool pause) {
  if (record.HighSpeed.load() != kHighSpeedOn) return;
  if (pause) Sleep(kCommandPauseMs);
  Write(record, commands::HighSpeed(false));
  record.HighSpeed = kHighSpeedOff;
}

void CMyReceiveCom::StopRecordingInMemory(CMyPortRecord& record, DeviceInfo& device) {
  // The recording is fetched afterwards: the next memory listing downloads it.
  Write(record, commands::StopRecording());
  record.MemoryPending = 1;
  Put(device.RequestKind, 0);
  Put(device.RunState, kStopped);
}

void CMyReceiveCom::StopAllDevice(int /*flag*/) {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return;
  const int count = std::clamp(Get(b->ExperimentStore->InterfacePortCount), 0, kInterfaceSlots);
  for (int slot = 0; slot < count; ++slot) {
    CMyPortRecord* record = Record(slot);
    DeviceInfo* device = Device(slot);
    if (record == nullptr || device == nullptr || Get(device->RunState) == kStopped) continue;
    const int model = Get(device->Model);
    if (commands::IsMemoryMode(Get(device->Settings.Interval)) && model >= kModelTarn && model <= kModelOstra) {
      StopRecordingInMemory(*record, *device);
      continue;
    }
    StopSequence(*record, *device, kCommandPauseMs);
    if (model == kModelOstraIII) HighSpeedOff(*record, true);
  }
}

void CMyReceiveCom::StopDevice(int slot, int /*flag*/) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr || Get(device->RunState) == kStopped) return;
  const int model = Get(device->Model);
  const bool memoryMode = commands::IsMemoryMode(Get(device->Settings.Interval));
  if (memoryMode && model == kModelOstraIII) {
    if (Get(device->Settings.Kind) != kDigitalKind) {
      Put(device->RequestKind, 0);
      record->RequestState = 0;
    }
    Write(*record, commands::Stop());
    Sleep(kCommandPauseMs);
    if (record->HighSpeed.load() == kHighSpeedOn) {
      Write(*record, commands::HighSpeed(false));
      record->HighSpeed = kHighSpeedOff;
    }
    Sleep(kCommandPauseMs);
    ResetPort(slot);
    const int samples = platform::LoadAcquire(device->SampleCount);
    if (samples != Get(device->Settings.StopCount)) {
      // What the interface recorded comes as high-speed blocks, although high-speed mode
      // is off now; the stop-count test ends the upload.
      record->Uploading = 1;
      Write(*record, commands::UploadFrom(samples));
      return;
    }
    record->Measuring = 0;
    Put(device->IdleQuery, 1);
    Put(device->RunState, kStopped);
    return;
  }
  if (memoryMode && model >= kModelTarn && model <= kModelOstra) {
    StopRecordingInMemory(*record, *device);
    return;
  }
  if (model == kModelOstraIII) {
    StopSequence(*record, *device, kCommandPauseMs);
    HighSpeedOff(*record, false);
    return;
  }
  StopSequence(*record, *device, 250);
}

void CMyReceiveCom::ZeroSettingMode(int slot, int on) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr) return;
  if (on != 0) {
    if (Get(device->RunState) != kStopped) return;
    Put(device->IdleQuery, 0);
    Put(device->RunState, kRunning);
    Put(device->RequestKind, kZeroSetting);
    record->Measuring = 1;
    record->RequestState = kZeroSetting;
    record->StopCount = kZeroSettingStopCount;
    Write(*record, commands::Mode(1));
    Sleep(kZeroPauseMs);
    Write(*record, commands::Interval(kZeroSettingInterval));
    Sleep(kZeroPauseMs);
    Write(*record, commands::Start());
    return;
  }
  if (Get(device->RunState) == kStopped) return;
  Write(*record, commands::Stop());
  Sleep(kCommandPauseMs);
  ResetPort(slot);
  record->Measuring = 0;
  record->RequestState = 0;
  Put(device->IdleQuery, 1);
  Put(device->RequestKind, 0);
  Put(device->RunState, kStopped);
}

bool CMyReceiveCom::SetZeroValue(int slot, int channel, int flag, float /*value*/) {
  CMyPortRecord* record = Record(slot);
  if (record == nullptr || flag == 2) return false;
  Write(*record, commands::Zero(channel, flag == 1));
  return true;
}

void CMyReceiveCom::SetRangeSetting(int slot, int count, const int* codes) {
  CMyPortRecord* record = Record(slot);
  if (record == nullptr || codes == nullptr) return;
  Write(*record, commands::Ranges(count, codes));
}

void CMyReceiveCom::SetDigitalMode(int slot, int value, int type) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr) return;
  switch (type) {
    case 0:
      Put(device->RequestKind, value);
      record->RequestState = value;
      if (value != 0) Write(*record, commands::DigitalInputsOff());
      break;
    case 1:
      Put(device->Settings.Kind, value);
      record->RequestState = value;
      break;
    case 2:
      record->RequestState = value;
      break;
    default:
      break;
  }
}

void CMyReceiveCom::SettingDigital(int slot, int gateSet, int gateCount) {
  CMyPortRecord* record = Record(slot);
  if (record == nullptr) return;
  Write(*record, commands::GateEnables(gateSet));
  Sleep(kCommandPauseMs);
  Write(*record, commands::GateCount(gateCount));
}

void CMyReceiveCom::SetDigitalControl(int slot, int bits) {
  if (CMyPortRecord* record = Record(slot)) Write(*record, commands::DigitalOutputs(bits));
}

void CMyReceiveCom::RequestEventCheck(int slot) {
  if (CMyPortRecord* record = Record(slot)) record->RequestState = kStoreNext;
}

void CMyReceiveCom::ResetSampleCount(int slot) {
  if (DeviceInfo* device = DeviceAt(slot)) platform::StoreRelease(device->SampleCount, 0);
}

void CMyReceiveCom::ShowMemoryInfo(int slot, int flag) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr) return;
  Put(device->IdleQuery, 0);
  if (flag != 0) {
    record->RequestState = 0;
    Write(*record, commands::AskMirelInformation());
  } else {
    record->RequestState = kSlotFlagsAsked;
    Write(*record, commands::AskSlotFlags());
  }
}

void CMyReceiveCom::StopMemoryData(int slot, int flag) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  LibraryBuffer* b = TheApp().Buffer();
  if (record == nullptr || device == nullptr) return;
  // The record is written while no pass handles one of its frames; a pass waiting for a
  // memory dialog does not go on with what it held.
  auto excluded = ExcludePasses();
  // What is queued is bounded by what arrives meanwhile; a chattering line is cut off.
  constexpr int kMostDiscarded = 1 << 20;
  for (int i = 0; i < kMostDiscarded; ++i) {
    int taken = 0;
    record->Port.GetByte(&taken);
    if (taken == 0) break;
  }
  if (flag != 0) {
    record->PacketNumber = record->PacketTotal.load();
  } else {
    // A late block then asks for nothing more.
    record->NextPacket = record->EndPacket.load();
  }
  record->Frames.Reset();
  record->RequestState = 0;
  Put(device->RequestKind, 0);
  Put(device->IdleQuery, 1);
  if (b != nullptr && b->LiveData != nullptr) {
    platform::StoreRelease(b->LiveData->MemoryDone, 0);
    platform::StoreRelease(b->LiveData->MemoryMode, 0);
  }
}

void CMyReceiveCom::SetScopeMode(int slot, int kind, int on) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  if (record == nullptr || device == nullptr) return;
  ExperimentSettings& s = device->Settings;
  Put(s.Kind, kind);
  if (on == 0) {
    Write(*record, commands::Mode(1));
    return;
  }
  Put(s.ScopeOn, 1);
  Put(s.ScopeCount, 250);
  Put(s.ScopeStep, 0);
  for (int i = 0; i < 2; ++i) {
    Put(s.ScopeGain[i], 0);
    Put(s.ScopeSlope[i], 0);
    Put(s.ScopeScale[i], 4);
    Put(s.ScopeTriggerLevel[i], 50);
  }
  Put(s.ScopeIntervalIndex, 8);
  Put(s.ScopeIntervalIndexSet1, 8);
  Write(*record, commands::Mode(3));
}

void CMyReceiveCom::RequestBlock(CMyPortRecord& record) {
  const int next = record.NextPacket.load();
  const int end = record.EndPacket.load();
  // The start of a sweep asks without looking: a sweep of no samples asks for 0.
  const int count = next + kBlockCount < end ? kBlockCount : end - next;
  record.NextPacket = next + count;
  Write(record, commands::ScopeSamples(next, count));
}

void CMyReceiveCom::StartScope(int slot) {
  CMyPortRecord* record = Record(slot);
  DeviceInfo* device = Device(slot);
  LibraryBuffer* b = TheApp().Buffer();
  if (record == nullptr || device == nullptr || b == nullptr) return;
  const int scopeCount = Get(device->Settings.ScopeCount);
  if (LiveDataWanted(*b)) {
    LiveData& live = *b->LiveData;
    // A count never claims more samples than an array holds.
    const int shown = std::clamp(scopeCount, 0, kSampleArrayLength);
    const int channels = std::min({platform::LoadAcquire(live.ActiveChannelCount), 4,
                                   static_cast<int>(live.Channels.size())});
    for (int j = 0; j < channels; ++j) platform::StoreRelease(live.Channels[static_cast<std::size_t>(j)]->SampleCount, shown);
    platform::StoreRelease(live.SampleCount, shown);
  }
  Write(*record, commands::StartScope(scopeCount));
  Sleep(kCommandPauseMs);
  record->RequestState = kBlockTransfer;
  record->FirstPacket = 0;
  record->EndPacket = scopeCount;
  record->NextPacket = 0;
  RequestBlock(*record);
}

void CMyReceiveCom::StopScope(int slot) {
  CMyPortRecord* record = Record(slot);
  if (record == nullptr) return;
  Write(*record, commands::StopScope());
  Sleep(kCommandPauseMs);
}

void CMyReceiveCom::SetScopeInterval(int slot, int code) {
  if (CMyPortRecord* record = Record(slot)) Write(*record, commands::ScopeInterval(code));
}

// ---- Storage and identification ----------------------------------------------------------

int CMyReceiveCom::StoreSample(int slot, int n, int a, const float* values) {
  LibraryBuffer* b = TheApp().Buffer();
  DeviceInfo* device = Device(slot);
  if (b == nullptr || device == nullptr) return -1;
  return StoreSampleSet(*b, *device, slot, n, a, values, TriggerArmed);
}

int CMyReceiveCom::StoreSampleBlock(int slot, const int ids[4], int count, int a, const float* values, int scope) {
  LibraryBuffer* b = TheApp().Buffer();
  DeviceInfo* device = Device(slot);
  if (b == nullptr || device == nullptr || ids == nullptr) return -1;
  return tessaro::StoreSampleBlock(*b, *device, slot, ids, count, a, values, scope != 0);
}

int CMyReceiveCom::IdentifySensors(int slot, int count, const int* ids, int soundOff) {
  LibraryBuffer* b = TheApp().Buffer();
  DeviceInfo* device = Device(slot);
  if (b == nullptr || device == nullptr || ids == nullptr) return 0;
  count = std::min(count, static_cast<int>(device->Channels.size()));
  int lastChanged = -1;
  int lastId = 0;
  for (int i = 0; i < count; ++i) {
    // Sensor 28 is known by its successor's entry.
    const int id = ids[i] == 28 ? 39 : ids[i];
    ChannelInfo* c = ChannelOf(*device, i);
    if (c == nullptr || Get(c->SensorId) == id) continue;
    if (!DescribeSensor(*c, id, kSerialInterface, slot, i)) continue;
    lastChanged = i;
    lastId = id;
  }
  if (lastChanged < 0) return 0;
  const int language = Get(b->LanguageId);
  if (soundOff == 0) {
    PlaySensorSound(lastId, language, platform::Format(u"%s/%d/", b->SoundFolder, language));
  }
  platform::StoreRelease(b->EventCode, static_cast<int>(kEventInterfaceChanged));
  return 1;
}

void CMyReceiveCom::PlaySensorSound(int sensorId, int languageId, const QString& folder) {
  if (sensorId <= 0) return;
  Sounds().Play(SensorSoundFile(folder, languageId, sensorId));
}

// ---- The loop ----------------------------------------------------------------------------

void CMyReceiveCom::ActivePass() {
  if (PortCount.load() == 0) {
    Pause(25);
    return;
  }
  Pause(1);
  DevicePass pass(*this);
  if (!pass) return;
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr || b->LiveData == nullptr) return;
  const int count = std::min(PortCount.load(), static_cast<int>(Ports.size()));
  for (int slot = 0; slot < count; ++slot) {
    CMyPortRecord* record = Ports[static_cast<std::size_t>(slot)];
    DeviceInfo* device = Device(slot);
    if (record == nullptr || device == nullptr || !record->Port.IsOpen()) continue;
    ReceptionPass(pass, *b, *device, slot, *record);
    if (!pass) return;
    IdleStep(*device, *record);
  }
}

void CMyReceiveCom::ReceptionPass(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, int slot,
                                  CMyPortRecord& record) {
  if (record.Resync.exchange(0) != 0) record.Frames.Reset();
  while (!record.Frames.Complete()) {
    int taken = 0;
    const std::uint8_t byte = record.Port.GetByte(&taken);
    if (taken == 0) break;
    record.IdleCount = 0;
    if (record.Frames.ReassemblyState == 0) {
      // In a block transfer, data frames are taken by the length their head gives; what a
      // frame is read as is settled where it starts.
      const bool blocks = record.RequestState.load() == kBlockTransfer;
      record.Frames.ExpectDataFrames(!blocks                         ? DataFrameLayout::kNone
                                     : UsesLayoutA(Get(device.Model)) ? DataFrameLayout::kLayoutA
                                                                     : DataFrameLayout::kLayoutB);
    }
    record.Frames.Feed(byte);
  }
  if (!record.Frames.Complete()) return;
  // The frame is taken out before it is handled: a message box may end the pass, and the
  // record may be gone afterwards.
  std::uint8_t frame[FrameAssembler::kBufferSize];
  const FrameBytes whole = record.Frames.Frame();
  std::copy(whole.begin(), whole.end(), frame);
  const std::size_t length = whole.size();
  record.Frames.Clear();
  HandleFrame(pass, buffer, device, slot, record, FrameBytes(frame, length));
}

void CMyReceiveCom::HandleFrame(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, int slot,
                                CMyPortRecord& record, FrameBytes frame) {
  const int model = Get(device.Model);
  if (record.RequestState.load() == kBlockTransfer) {
    float values[kMaxDecodedValues];
    const int n = DecodeDataFrame(frame, UsesLayoutA(model), values);
    if (n < 0) return;
    if (Get(device.Settings.Kind) == kScopeKind) {
      ScopeBlock(buffer, device, slot, record, values, n);
    } else {
      MemoryBlock(buffer, device, slot, record, values, n);
    }
    return;
  }
  {
    // A block that arrives after its transfer was abandoned has the length of some reply
    // (a Tarn block of 3 values that of a model reply, of 8 a value set; a Mirel packet of
    // 2 values that of the sensor ids): what passes every check of a data frame is one.
    float late[kMaxDecodedValues];
    if (DecodeDataFrame(frame, UsesLayoutA(model), late) >= 0) return;
  }
  const ReplyKind kind = ReplyKindOfLength(static_cast<int>(frame.size()));
  switch (kind) {
    case ReplyKind::Status:
      StatusReply(pass, buffer, device, record, frame[1]);
      return;
    case ReplyKind::RecordedCount:
      RecordedCount(device, record, frame);
      return;
    case ReplyKind::GatePresence:
      if (record.RequestState.load() != kDigitalCheck) return;
      Put(device.Settings.GateSet, GateSetOfPresence(frame));
      record.RequestState = kGateTiming;
      Put(device.RequestKind, kGateTiming);
      return;
    case ReplyKind::Ignored:
      return;
    case ReplyKind::SensorIds: {
      int ids[kMaxListValues];
      const int count = ParseValueList(frame, false, ids, kMaxListValues);
      if (count >= 4) IdentifySensors(slot, std::min(count, kMaxSensorIds), ids, 0);
      return;
    }
    case ReplyKind::ModelReply:
      ModelReply(device, frame);
      return;
    case ReplyKind::StatusCode:
    case ReplyKind::ItemHeader:
    case ReplyKind::MemoryInformation:
    case ReplyKind::SlotFlags:
      MemoryReply(pass, buffer, device, record, kind, frame);
      return;
    case ReplyKind::ValueSet3:
      ValueSet(buffer, device, slot, record, frame, 3);
      return;
    case ReplyKind::ValueSet4:
      ValueSet(buffer, device, slot, record, frame, 4);
      return;
    case ReplyKind::ValueSet6:
      SixValues(buffer, device, slot, record, frame);
      return;
    case ReplyKind::Other:
      // Ostra III's blocks: while high-speed mode runs, and while its recording is being
      // fetched (high-speed mode is switched off before that).
      if (model == kModelOstraIII && (record.HighSpeed.load() == kHighSpeedOn || record.Uploading.load() != 0)) {
        HighSpeedBlock(buffer, device, slot, record, frame);
      }
      return;
  }
}

void CMyReceiveCom::IdleStep(DeviceInfo& device, CMyPortRecord& record) {
  const int request = Get(device.RequestKind);
  if (Get(device.RunState) != kStopped || (request != 0 && request != kGateTiming)) return;
  if (record.IdleCount <= kIdlePassesBeforeQuery) {
    ++record.IdleCount;
    return;
  }
  record.IdleCount = 0;
  if (Get(device.IdleQuery) != 1) return;
  if (Get(device.Model) == kModelUnknown) {
    Write(record, commands::AskModel());
  } else if (Get(device.Settings.Kind) != kScopeKind) {
    Write(record, commands::AskSensorIds());
  }
}

bool CMyReceiveCom::ShowInterfaceMessage(DevicePass& pass, LibraryBuffer& buffer, int section, int item,
                                         const QString& text) {
  const CTessaroApp& app = TheApp();
  const QString shown = app.GetResourceString(1, section, item, text);
  const QString caption = Get(buffer.Edition) == 2 ? app.GetResourceString(1, 0, 1, QStringLiteral("Orvane"))
                                                   : app.GetResourceString(1, 0, 0, QStringLiteral("Veltrin"));
  return pass.Outside(
      [&] { Messages().ShowMessage(shown, caption, platform::MB_OK | platform::MB_ICONINFORMATION); });
}

void CMyReceiveCom::StatusReply(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                                std::uint8_t c) {
  ExperimentSettings& s = device.Settings;
  if (Get(s.Kind) == kScopeKind) {
    const int d = c - '0';
    if (d >= 0 && d <= 2) {
      record.RequestState = kBlockTransfer;
    } else if (d == 3 || d == 4) {
      if (d == 4) {
        const int step = Get(s.ScopeStep);
        int index = std::clamp(Get(s.ScopeIntervalIndex), 0, commands::kScopeIntervalCount - 1);
        if (step == 1) index = std::min(index + 1, commands::kScopeIntervalCount - 1);
        if (step == 2) index = std::max(index - 1, 0);
        if (step == 1 || step == 2) Put(s.ScopeIntervalIndex, index);
      }
      Put(s.ScopeStep, 0);
      record.RequestState = kBlockTransfer;
      if (record.NextPacket.load() < record.EndPacket.load()) {
        RequestBlock(record);
      } else if (platform::LoadAcquire(buffer.LiveData->ScopeIndex) >= Get(s.ScopeCount) - 1) {
        platform::StoreRelease(buffer.LiveData->ScopeIndex, 0);
        record.NextPacket = record.FirstPacket.load();
        RequestBlock(record);
      }
    }
    return;
  }
  if (Get(device.Model) != kModelTarn) return;
  if (c == '0') {
    if (record.Measuring.load() == 1) {
      record.Measuring = 0;
      AnnounceRunEnded(buffer);
    }
    // The device record keeps its run state until the user stops.
    ShowInterfaceMessage(pass, buffer, 1, 5, QStringLiteral("Command Failure!!!"));
    return;
  }
  if (record.Measuring.load() == 1) {
    Write(record, commands::AskRecordedInformation());
  } else if (record.RequestState.load() == kItemDeleted) {
    record.RequestState = kSlotFlagsAsked;
    Write(record, commands::AskSlotFlags());
  }
}

void CMyReceiveCom::RecordedCount(DeviceInfo& device, CMyPortRecord& record, FrameBytes frame) {
  if (Get(device.Model) != kModelOstraIII) return;
  int values[kMaxListValues];
  if (ParseValueList(frame, false, values, kMaxListValues) < 1) return;
  const int recorded = values[0];
  const int samples = platform::LoadAcquire(device.SampleCount);
  if (samples >= recorded) return;
  Put(device.Settings.StopCount, recorded);
  Put(device.RunState, kUploading);
  Put(device.IdleQuery, 0);
  record.Measuring = 1;
  // A stop asks for the recording itself: an upload under way is not asked for again,
  // or its blocks would arrive twice.
  if (record.Uploading.exchange(1) == 0) Write(record, commands::UploadFrom(samples));
}

void CMyReceiveCom::ModelReply(DeviceInfo& device, FrameBytes frame) {
  const int model = ModelOfReply(frame);
  const char16_t* name = ModelName(model);
  if (name == nullptr) return;
  {
    std::lock_guard<std::mutex> texts(RecordTextLock(&device));
    SetText(device.Name, QStringView(name));
  }
  Put(device.Model, model);
}

void CMyReceiveCom::ValueSet(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                             FrameBytes frame, int n) {
  float values[4];
  if (!ParseValueSet(frame, n, values)) return;
  ExperimentSettings& s = device.Settings;
  if (Get(s.Kind) == kEventKind) {
    for (int p = 0; p < n; ++p) {
      if (ChannelInfo* c = ChannelOf(device, p)) Put(c->CurrentValue, values[p]);
    }
    if (Get(s.TriggerOn) == 1) record.RequestState = kStoreNext;
    if (record.RequestState.load() == kStoreNext) {
      record.RequestState = 0;
      const int before = platform::LoadAcquire(device.SampleCount);
      if (StoreSample(slot, n, before, values) >= 0) AddGpsSamples(buffer, device, before);
    } else {
      platform::StoreRelease(buffer.HostEventCode, static_cast<int>(kHostRefresh));
    }
    return;
  }
  const bool zeroSetting = record.RequestState.load() == kZeroSetting;
  for (int p = 0; p < n; ++p) {
    ChannelInfo* c = ChannelOf(device, p);
    if (c == nullptr) continue;
    // Three-value sets show the value as received, four-value sets and zero setting the
    // converted value; the channel buffer converts the stored value itself.
    Put(c->CurrentValue, zeroSetting || n == 4 ? Shown(*c, values[p]) : values[p]);
  }
  if (zeroSetting) {
    // The idle queries rest while the interface sets its zero, so it is asked here: a
    // sensor changed under an open calibration is identified, and the calibration sees it.
    if (++record.ZeroSettingSets >= kZeroSettingSetsPerIdQuery) {
      record.ZeroSettingSets = 0;
      Write(record, commands::AskSensorIds());
    }
    return;
  }
  const int before = platform::LoadAcquire(device.SampleCount);
  if (StoreSample(slot, n, before, values) >= 0) AddGpsSamples(buffer, device, before);
  StopCountTest(buffer, device, record, false);
}

void CMyReceiveCom::SixValues(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                              FrameBytes frame) {
  ExperimentSettings& s = device.Settings;
  if (Get(s.Kind) == kDigitalKind && record.RequestState.load() == kDigitalCheck) {
    const int gateCount = Get(s.GateCount);
    for (std::size_t i = 1; i <= 72 && i < frame.size(); ++i) {
      if (!gates_.Feed(frame[i], gateCount)) continue;
      float values[kGateChannels];
      for (int p = 0; p < kGateChannels; ++p) {
        ChannelInfo* c = ChannelOf(device, p);
        values[p] = c != nullptr && Get(c->SensorId) != 0 ? static_cast<float>(gates_.Run * 0.001) : 0.0f;
      }
      StoreSample(slot, kGateChannels, platform::LoadAcquire(device.SampleCount), values);
      gates_.Restart();
    }
    return;
  }
  float values[6];
  if (!ParseValueSet(frame, 6, values)) return;
  int ids[kBlockChannels];
  BlockIds(device, ids);
  ShowLastSet(device, ids, values, 6);
  const int a = platform::LoadAcquire(device.SampleCount);
  tessaro::StoreSampleBlock(buffer, device, slot, ids, 6, a, values, false);
  AddGpsSamples(buffer, device, a);
  StopCountTest(buffer, device, record, false);
}

void CMyReceiveCom::HighSpeedBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                                   FrameBytes frame) {
  float values[kMaxDecodedValues];
  const int count = ParseHighSpeedBlock(frame, values);
  if (count < 0) return;
  int ids[kBlockChannels];
  BlockIds(device, ids);
  ShowLastSet(device, ids, values, count);
  const int a = platform::LoadAcquire(device.SampleCount);
  const int next = tessaro::StoreSampleBlock(buffer, device, slot, ids, count, a, values, false);
  AddGpsSamples(buffer, device, a);
  const int channels = static_cast<int>(std::count_if(ids, ids + kBlockChannels, [](int id) { return id != 0; }));
  if (record.Uploading.load() != 0 && channels > 0 && (next < 0 || next - a < count / channels)) {
    // A recording longer than the arrays: its stop count is never reached, and a stop
    // would ask for the same upload again. It ends here.
    EndRun(buffer, device, record, true);
    return;
  }
  StopCountTest(buffer, device, record, true);
}

void CMyReceiveCom::ScopeBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                               const float* values, int n) {
  ExperimentSettings& s = device.Settings;
  int ids[kBlockChannels];
  BlockIds(device, ids);
  ShowLastSet(device, ids, values, n);
  LiveData& live = *buffer.LiveData;
  const int at = platform::LoadAcquire(live.ScopeIndex);
  const int next = tessaro::StoreSampleBlock(buffer, device, slot, ids, n, at, values, true);
  if (next > at) platform::StoreRelease(live.ScopeIndex, next);
  if (Get(s.ScopeStep) != 0) {
    // The sweep goes on after the interface confirms the new interval.
    record.RequestState = 0;
    Write(record, commands::ScopeInterval(commands::ScopeIntervalCode(Get(s.ScopeIntervalIndex))));
  } else if (record.NextPacket.load() < record.EndPacket.load()) {
    RequestBlock(record);
  } else {
    platform::StoreRelease(live.ScopeIndex, 0);
    platform::StoreRelease(buffer.EventCode, static_cast<int>(kEventMemoryStep));
  }
}

void CMyReceiveCom::StopCountTest(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                                  bool highSpeedForm) {
  if (platform::LoadAcquire(device.SampleCount) < Get(device.Settings.StopCount)) return;
  EndRun(buffer, device, record, highSpeedForm);
}

void CMyReceiveCom::EndRun(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record, bool highSpeedForm) {
  ExperimentSettings& s = device.Settings;
  if (highSpeedForm && Get(s.Kind) != kDigitalKind) {
    Put(device.RequestKind, 0);
    record.RequestState = 0;
  }
  if (record.Measuring.load() != 0) {
    Write(record, commands::Stop());
    Sleep(kCommandPauseMs);
    if (highSpeedForm) record.Port.ResetPort();
  }
  record.Measuring = 0;
  record.Uploading = 0;
  Put(device.IdleQuery, 1);
  Put(device.RunState, kStopped);
  if (record.HighSpeed.load() == kHighSpeedOn) {
    if (highSpeedForm) Sleep(kCommandPauseMs);
    Write(record, commands::HighSpeed(false));
    record.HighSpeed = kHighSpeedOff;
  }
  AnnounceRunEnded(buffer);
}

void CMyReceiveCom::AddGpsSamples(LibraryBuffer& buffer, const DeviceInfo& device, int countBefore) {
  const int count = platform::LoadAcquire(device.SampleCount) - countBefore;
  CMyReceiveGPS* gps = GpsThread.load();
  if (gps == nullptr || !gps->IsConnected() || count <= 0) return;
  const auto& devices = buffer.ExperimentStore->Devices;
  if (buffer.DeviceCount <= kGpsSlot || devices.size() <= static_cast<std::size_t>(kGpsSlot)) return;
  gps->StoreSample(count, platform::LoadAcquire(devices[kGpsSlot]->SampleCount), 0);
}

// ---- Logger memory -------------------------------------------------------------------------

template <typename Fields, typename Launch>
bool CMyReceiveCom::RunMemoryDialog(DevicePass& pass, Fields& fields, Launch launch, int& code) {
  code = kDialogNotCreated;
  QWidget* parent = ParentWnd.load();
  if (parent == nullptr) return true;  // without the host's window no dialog opens
  // The request may outlive this pass (a stop answers it while the dialog still runs):
  // it owns its fields and never sees the port record.
  auto shared = std::make_shared<Fields>(fields);
  const bool goOn = pass.Outside([&] {
    code = platform::CallOnGuiThread(
        [shared, parent, launch]() -> int {
          DialogFactory* factory = InstalledDialogFactory();
          return factory != nullptr ? launch(*factory, parent, *shared) : kDialogNotCreated;
        },
        kDialogNotCreated);
  });
  if (!goOn) return false;
  if (code != kDialogNotCreated) fields = *shared;
  return true;
}

void CMyReceiveCom::MemoryReply(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                                ReplyKind kind, FrameBytes frame) {
  const int model = Get(device.Model);
  int values[kMaxListValues];
  switch (kind) {
    case ReplyKind::StatusCode: {
      if (!IsMirel(model) || frame.size() < 3) return;
      const bool digits = frame[1] >= '0' && frame[1] <= '9' && frame[2] >= '0' && frame[2] <= '9';
      if (digits && (frame[1] - '0') * 10 + (frame[2] - '0') == kRecordingReadable) {
        Write(record, commands::AskRecordedInformation());
      }
      return;
    }
    case ReplyKind::ItemHeader:
      if (model != kModelTarn || ParseValueList(frame, false, values, kMaxListValues) != 6 || !HeaderInRange(values)) {
        return;
      }
      TarnItemHeader(pass, buffer, device, record, values);
      return;
    case ReplyKind::SlotFlags:
      if (model != kModelTarn || ParseValueList(frame, false, values, kMaxListValues) != kTarnMemoryItems) return;
      TarnSlotFlags(pass, buffer, device, record, values);
      return;
    case ReplyKind::MemoryInformation:
      if (!IsMirel(model) || ParseValueList(frame, true, values, kMaxListValues) != 7 || !InformationInRange(values)) {
        return;
      }
      MirelInformation(pass, buffer, device, record, values);
      return;
    default:
      return;
  }
}

void CMyReceiveCom::TarnItemHeader(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device,
                                   CMyPortRecord& record, const int* values) {
  if (record.Measuring.load() == 1) {
    // The header of the recording just made: list the memory, then fetch it.
    Put(device.RequestKind, kMemoryTransfer);
    Put(device.RunState, kStopped);
    record.Measuring = 0;
    record.RequestState = kSlotFlagsAsked;
    Write(record, commands::AskSlotFlags());
    if (record.MemoryPending.load() != 0) {
      AnnounceRunEnded(buffer);
    } else {
      record.MemoryPending = 1;
    }
    return;
  }
  if (record.RequestState.load() != kHeadersCollecting) return;
  const int cursor = record.ItemCursor.load();
  // A header nobody asked for fills nothing.
  if (cursor < 0 || cursor >= record.ItemCount || cursor >= kTarnMemoryItems) return;
  MemoryItem& item = record.MemoryItems[cursor];
  item.LowInterval = values[0];
  item.HighInterval = values[1];
  item.SensorA = values[2];
  item.SensorB = values[3];
  item.SensorC = values[4];
  item.Samples = values[5];
  record.ItemCursor = cursor + 1;
  if (cursor + 1 < record.ItemCount) {
    Write(record, commands::AskItemHeader(record.MemoryItems[cursor + 1].Number));
    return;
  }
  record.RequestState = 0;
  TarnListed(pass, buffer, device, record);
}

void CMyReceiveCom::TarnSlotFlags(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device,
                                  CMyPortRecord& record, const int* values) {
  record.ItemCount = 0;
  for (int i = 0; i < kTarnMemoryItems; ++i) {
    if (values[i] != 1) continue;
    MemoryItem item;
    item.Number = i + 1;
    record.MemoryItems[record.ItemCount++] = item;
  }
  if (record.ItemCount > 0) {
    if (record.RequestState.load() != kSlotFlagsAsked) return;
    record.RequestState = kHeadersCollecting;
    record.ItemCursor = 0;
    Write(record, commands::AskItemHeader(record.MemoryItems[0].Number));
    return;
  }
  // Nothing to list or fetch: the interface is idle again and is asked about its sensors.
  if (Get(device.RequestKind) == kMemoryTransfer) Put(device.RequestKind, 0);
  record.MemoryPending = 0;
  Put(device.IdleQuery, 1);
  ShowInterfaceMessage(pass, buffer, 3, 11, QStringLiteral("Not exist recorded data."));
}

void CMyReceiveCom::TarnListed(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record) {
  if (record.ItemCount <= 0) return;
  if (record.MemoryPending.exchange(0) != 0) {
    // The recording just made is in the highest slot listed.
    const MemoryItem& last = record.MemoryItems[record.ItemCount - 1];
    const int first = (last.Number - 1) * kTarnSlotPackets;
    StartTarnTransfer(buffer, device, record, first, first + last.Samples);
    return;
  }
  Put(device.IdleQuery, 0);
  TarnLoadDialogFields fields;
  std::copy(record.MemoryItems, record.MemoryItems + record.ItemCount, fields.Items);
  fields.ItemCount = record.ItemCount;
  fields.Measuring = record.Measuring.load();
  int code = kDialogNotCreated;
  const bool goOn = RunMemoryDialog(
      pass, fields, [](DialogFactory& f, QWidget* parent, TarnLoadDialogFields& x) { return f.RunTarnLoad(parent, x); },
      code);
  if (!goOn) return;
  const int action = code == kDialogNotCreated ? kMemoryNothing : fields.Action;
  // The choice is taken by slot number from the listing the thread holds.
  const MemoryItem* chosen = nullptr;
  for (int i = 0; i < record.ItemCount; ++i) {
    if (record.MemoryItems[i].Number == fields.SelectedItem) chosen = &record.MemoryItems[i];
  }
  if (action == kMemoryLoad && code == platform::IDOK && chosen != nullptr) {
    const int first = (chosen->Number - 1) * kTarnSlotPackets;
    StartTarnTransfer(buffer, device, record, first, first + chosen->Samples);
    return;
  }
  if (action == kMemoryDelete && chosen != nullptr) {
    // The interface's status reply has the list read again.
    record.RequestState = kItemDeleted;
    Write(record, commands::DeleteItem(chosen->Number));
  } else if (action == kMemoryClear) {
    Write(record, commands::DeleteAllItems());
  }
  Put(device.IdleQuery, 1);
}

void CMyReceiveCom::StartTarnTransfer(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record, int first,
                                      int end) {
  Put(device.RequestKind, kMemoryTransfer);
  record.FirstPacket = first;
  record.EndPacket = end;
  record.NextPacket = first;
  record.RequestState = kBlockTransfer;
  RequestMemoryPackets(record);
  Progress(buffer, end - first, end - first);
}

void CMyReceiveCom::RequestMemoryPackets(CMyPortRecord& record) {
  const int next = record.NextPacket.load();
  const int end = record.EndPacket.load();
  if (next >= end) return;
  const int count = next + kBlockCount < end ? kBlockCount : end - next;
  record.NextPacket = next + count;
  Write(record, commands::TarnPackets(next, count));
}

void CMyReceiveCom::MirelInformation(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device,
                                     CMyPortRecord& record, const int* values) {
  record.PacketTotal = values[6];
  if (record.Measuring.load() == 1) {
    // The information of the recording just made: fetch it at once.
    Put(device.RequestKind, kMemoryTransfer);
    Put(device.RunState, kStopped);
    record.MemoryPending = 0;
    record.Measuring = 0;
    StartMirelTransfer(buffer, record);
    return;
  }
  Put(device.IdleQuery, 0);
  MirelLoadDialogFields fields;
  fields.Interval = static_cast<float>(values[2] / 10000.0);
  for (int c = 0; c < 3; ++c) fields.ChannelNames[c] = SensorName(values[3 + c]);
  fields.PacketCount = values[6];
  int code = kDialogNotCreated;
  const bool goOn = RunMemoryDialog(
      pass, fields, [](DialogFactory& f, QWidget* parent, MirelLoadDialogFields& x) { return f.RunMirelLoad(parent, x); },
      code);
  if (!goOn) return;
  if (code == platform::IDOK) {
    Put(device.RequestKind, kMemoryTransfer);
    StartMirelTransfer(buffer, record);
    return;
  }
  Put(device.IdleQuery, 1);
}

void CMyReceiveCom::StartMirelTransfer(LibraryBuffer& buffer, CMyPortRecord& record) {
  const int total = record.PacketTotal.load();
  Progress(buffer, total, total);
  record.PacketNumber = 0;
  record.RequestState = kBlockTransfer;
  Write(record, commands::MirelPacket(0));
}

void CMyReceiveCom::EndMemoryTransfer(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record) {
  Put(device.RequestKind, 0);
  record.RequestState = 0;
  Put(device.IdleQuery, 1);
  Progress(buffer, -1, 0);
}

void CMyReceiveCom::MemoryBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                                const float* values, int n) {
  const int model = Get(device.Model);
  if (model != kModelTarn && !IsMirel(model)) return;
  int ids[kBlockChannels];
  BlockIds(device, ids);
  if (model == kModelTarn) ShowLastSet(device, ids, values, n);
  // Stored from the device's count over the channels that carry a sensor now.
  tessaro::StoreSampleBlock(buffer, device, slot, ids, n, platform::LoadAcquire(device.SampleCount), values, false);
  if (model == kModelTarn) {
    if (record.NextPacket.load() < record.EndPacket.load()) {
      RequestMemoryPackets(record);
      Progress(buffer, -1, record.NextPacket.load() - record.FirstPacket.load());
    } else {
      EndMemoryTransfer(buffer, device, record);
    }
    return;
  }
  const int packet = record.PacketNumber.load() + 1;
  record.PacketNumber = packet;
  if (packet < record.PacketTotal.load()) {
    Write(record, commands::MirelPacket(packet));
    Progress(buffer, -1, packet);
  } else {
    EndMemoryTransfer(buffer, device, record);
  }
}

}  // namespace tessaro
