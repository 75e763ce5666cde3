#include "tessaro/comm/MyReceiveUSB.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "ardenwick/Ardenwick.h"
#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/SampleStorage.h"
#include "tessaro/comm/SensorSound.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/comm/SensorIdentification.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

constexpr int kTimeoutMs = 1000;
constexpr int kPollPauseMs = 25;
constexpr int kCalibrationPauseMs = 5;
constexpr int kEventDrivenKind = 2;
constexpr int kDigitalKind = 1;
constexpr int kZeroSettingRequest = 2;
constexpr int kEventCheckRequest = 1;
// Live channels of a USB sensor carry device slot 0: there is one USB device.
constexpr int kLiveSlot = 0;

enum RunState : int { kStopped = 0, kRunning = 1, kPaused = 2 };

ChannelInfo* ChannelOf(DeviceInfo& device, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= device.Channels.size()) return nullptr;
  return device.Channels[static_cast<std::size_t>(n)];
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The modules that the last open kept, as far as there are records for them.
int KeptModules(int kept) { return std::clamp(kept, 0, CMyReceiveUSB::kModuleLimit); }

}  // namespace

CMyUIThread* CMyReceiveUSB::CreateObject() { return new (std::nothrow) CMyReceiveUSB; }

CMyReceiveUSB::~CMyReceiveUSB() { StopBeforeDestruction(); }

CMyReceiveUSB::CMyReceiveUSB() {
  for (int n = 0; n < kModuleLimit; ++n) Modules[static_cast<std::size_t>(n)] = std::make_unique<CMyUSBModule>(n);
}

DeviceInfo* CMyReceiveUSB::Device() {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  if (static_cast<std::size_t>(kUsbSlot) >= devices.size()) return nullptr;
  return devices[static_cast<std::size_t>(kUsbSlot)];
}

// ---- Opening and closing ------------------------------------------------------------------

int CMyReceiveUSB::OpenDevice() {
  SetActive(0);
  OpenModules();
  SetActive(1);
  return 1;
}

void CMyReceiveUSB::CloseDevice() {
  SetActive(0);
  CloseModules();
  SetActive(1);
}

int CMyReceiveUSB::CheckOpen() const { return USB_CheckOpen(); }

void CMyReceiveUSB::OpenModules() {
  DeviceInfo* device = Device();
  USB_Init(kTimeoutMs);
  if (device != nullptr) Put(device->Connected, 0);
  // The count of kept modules, never of every present device of the class: module
  // records and channels are indexed by it.
  const int kept = KeptModules(USB_Open());
  keptAtOpen_.store(kept);
  presentAtOpen_.store(USB_CheckOpen());
  plugChanged_.store(0);
  // Bytes of the devices closed mean nothing to the modules now at these indices.
  for (auto& module : Modules) {
    if (!module) continue;
    module->Queue.clear();
    module->ReplyComplete = 0;
    module->MessageLength = 0;
  }
  if (device != nullptr) Put(device->Connected, 1);
  const int known = ModuleCount.load();
  if (kept != known) {
    KnownModules.store(kept > known ? known : -1);
    Queried.store(0);
    IdentifyPending.store(1);
  }
}

void CMyReceiveUSB::CloseModules() {
  USB_Close();
  keptAtOpen_.store(0);
  ModuleCount.store(0);
  if (DeviceInfo* device = Device()) Put(device->Connected, 0);
  Queried.store(1);
  IdentifyPending.store(1);
}

void CMyReceiveUSB::ReopenIfKept() {
  // Opening is raised before KeepOpen is looked at, so that a close that has just
  // cleared KeepOpen and found Opening 0 cannot be overtaken by this open.
  Opening.store(1);
  if (KeepOpen.load() == 1) OpenModules();
  Opening.store(0);
}

// ---- The loop ------------------------------------------------------------------------------

void CMyReceiveUSB::ActivePass() {
  Pause(1);
  // Not open and not to be opened (no module wanted): such a pass would touch nothing of
  // the device, so it takes no hold on it either.
  if (IdentifyPending.load() == 0 && Queried.load() == 0 && KeepOpen.load() == 0) {
    Passes.fetch_add(1);
    return;
  }
  {
    DevicePass pass(*this);
    if (pass) ModulePass();
  }
  Passes.fetch_add(1);
}

void CMyReceiveUSB::ModulePass() {
  const int pending = IdentifyPending.load();
  const int queried = Queried.load();
  if (pending == 1 && queried == 1) {
    if (replugMark_) {
      if (DeviceInfo* device = Device()) {
        for (int n = 0; n < ModuleCount.load(); ++n) {
          loopIds_[static_cast<std::size_t>(n)] = 0;
          if (ChannelInfo* c = ChannelOf(*device, n)) Put(c->SensorId, 0);
          PreviousIds[static_cast<std::size_t>(n)].store(0);
        }
      }
      IdentifySensors(kModuleLimit, loopIds_.data());
      replugMark_ = false;
    }
    ReopenIfKept();
    return;
  }
  if (pending == 1 && queried == 0) {
    Identify();
    return;
  }
  if (pending == 0 && queried == 1) {
    // Taken before the run state is read: a stop from here on ends the run of this pass.
    const unsigned run = runGeneration_.load();
    if (DeviceInfo* device = Device(); device != nullptr && Running.load() == kRunning && ModuleCount.load() != 0) {
      Poll(*device, run);
    }
    PlugCheck();
    return;
  }
  ReopenIfKept();
}

void CMyReceiveUSB::Identify() {
  Queried.store(1);
  QueryCode.store(kUsbCodeIdentify);
  QueryParameter.store(kUsbIdentifyParameter);
  const int count = keptAtOpen_.load();
  ModuleCount.store(count);
  if (DeviceInfo* device = Device()) Put(device->ModuleCount, count);
  const int length =
      BuildPacket(PacketBuffer, QueryCode.load(), QueryParameter.load(), kUsbPayloadNone, 0.0f, 0);
  for (int n = 0; n < count; ++n) USB_Write(PacketBuffer.data(), length, n);
  Pause(kPollPauseMs);
  for (int n = 0; n < count; ++n) {
    CMyUSBModule& m = *Modules[static_cast<std::size_t>(n)];
    const int got = USB_Read(m.ReadBuffer.data(), kUsbPacketBufferSize, n);
    if (got > 0) m.PushBytes(m.ReadBuffer.data(), got);
  }
  std::array<int, kModuleLimit>& ids = loopIds_;
  ids.fill(0);
  int answered = 0;
  for (int n = 0; n < count; ++n) {
    CMyUSBModule& m = *Modules[static_cast<std::size_t>(n)];
    if (m.ExtractMessage() == 0) continue;
    ++answered;
    ids[n] = UsbMessageSensorId(m.MessageBytes()).value_or(0);
  }
  if (answered != count) return;
  if (DeviceInfo* device = Device()) {
    for (int n = 0; n < kModuleLimit; ++n) {
      ChannelInfo* c = ChannelOf(*device, n);
      PreviousIds[static_cast<std::size_t>(n)].store(c != nullptr ? Get(c->SensorId) : 0);
    }
  }
  IdentifySensors(kModuleLimit, ids.data());
  IdentifyPending.store(0);
  // The reopen that the mark stands for has found every module: nothing to clear.
  replugMark_ = false;
}

void CMyReceiveUSB::Poll(DeviceInfo& device, unsigned run) {
  const int count = ModuleCount.load();
  if (Request.load() == kZeroSettingRequest) {
    const int zero = ZeroModule.load();
    if (USB_CheckOpen() == presentAtOpen_.load() && zero >= 0 && zero < count) {
      CMyUSBModule& m = *Modules[static_cast<std::size_t>(zero)];
      USB_Read(m.ReadBuffer.data(), kUsbPacketBufferSize, zero);
    }
    return;
  }
  Pause(kPollPauseMs);
  PollRun(device, run);
}

void CMyReceiveUSB::PollModules(DeviceInfo& device) { PollRun(device, runGeneration_.load()); }

void CMyReceiveUSB::PollRun(DeviceInfo& device, unsigned run) {
  const int count = ModuleCount.load();
  // A module pulled out and plugged in again during a run keeps the count, so the change
  // is watched on every pass and acted on by the first plug check after the stop.
  if (USB_CheckOpen() != presentAtOpen_.load()) plugChanged_.store(1);
  bool complete = true;
  for (int n = 0; n < count; ++n) {
    CMyUSBModule& m = *Modules[static_cast<std::size_t>(n)];
    const int got = USB_Read(m.ReadBuffer.data(), kUsbPacketBufferSize, n);
    if (got > 0) m.PushBytes(m.ReadBuffer.data(), got);
    complete = complete && m.ReplyComplete != 0;
  }
  if (!complete) return;
  float values[kModuleLimit] = {};
  int given = 0;
  for (int n = 0; n < count; ++n) {
    CMyUSBModule& m = *Modules[static_cast<std::size_t>(n)];
    m.ReplyComplete = 0;
    if (m.ExtractMessage() == 0) continue;
    const std::optional<double> value = UsbMessageValue(m.MessageBytes());
    if (!value) continue;
    values[n] = static_cast<float>(*value);
    if (ChannelInfo* c = ChannelOf(device, n)) platform::StoreRelaxed(c->CurrentValue, values[n]);
    ++given;
  }
  if (given != count) return;
  if (Get(device.Settings.Kind) == kEventDrivenKind) {
    const bool asked = Request.load() == kEventCheckRequest;
    if (Get(device.Settings.TriggerOn) != 1 && !asked) return;
    if (asked) Request.store(0);
  }
  std::lock_guard<std::mutex> store(storeLock_);
  if (runGeneration_.load() != run) return;  // stopped while the modules were read
  StoreSample(count, Get(device.SampleCount), values);
}

void CMyReceiveUSB::PlugCheck() {
  if (plugCounter_ < kPlugCheckPasses) {
    ++plugCounter_;
    return;
  }
  plugCounter_ = 0;
  if (Running.load() != kStopped) return;
  const int present = USB_CheckOpen();
  if (present == presentAtOpen_.load() && plugChanged_.load() == 0) return;
  const int old = ModuleCount.load();
  KnownModules.store(KeptModules(present) > old ? old : -1);
  Queried.store(0);
  IdentifyPending.store(1);
  CloseModules();
  Pause(kPollPauseMs);
  OpenModules();
  replugMark_ = true;
}

// ---- Sensors and samples ---------------------------------------------------------------------

int CMyReceiveUSB::IdentifySensors(int count, const int* ids) {
  LibraryBuffer* b = TheApp().Buffer();
  DeviceInfo* device = Device();
  if (b == nullptr || device == nullptr || ids == nullptr) return 0;
  count = std::clamp(count, 0, kModuleLimit);
  for (int n = 0; n < count; ++n) {
    ChannelInfo* c = ChannelOf(*device, n);
    if (c == nullptr || Get(c->SensorId) == ids[n]) continue;
    // An id outside the sensor list leaves the channel as it was.
    if (!DescribeSensor(*c, ids[n], kUsbSensors, kLiveSlot, n)) continue;
  }
  const int known = KnownModules.load();
  if (known < 0) {
    Put(b->EventCode, static_cast<int>(kEventUsbIdentified));
    return 0;
  }
  const int modules = std::min(ModuleCount.load(), count);
  if (known == 0) {
    if (modules > 0) PlayNewSensorSound(ids[modules - 1]);
  } else {
    for (int n = 0; n < modules; ++n) {
      bool seen = false;
      for (int k = 0; k < std::min(known, kModuleLimit) && !seen; ++k) {
        seen = PreviousIds[static_cast<std::size_t>(k)].load() == ids[n];
      }
      if (!seen) {
        PlayNewSensorSound(ids[n]);
        break;
      }
    }
  }
  Put(b->EventCode, static_cast<int>(kEventInterfaceChanged));
  return 1;
}

void CMyReceiveUSB::PlayNewSensorSound(int sensorId) {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || sensorId <= 0) return;
  const int language = Get(b->LanguageId);
  Sounds().Play(SensorSoundFile(platform::Format(u"%s/%d/", b->SoundFolder, language), language, sensorId));
}

int CMyReceiveUSB::StoreSample(int count, int index, const float* values) {
  LibraryBuffer* b = TheApp().Buffer();
  DeviceInfo* device = Device();
  if (b == nullptr || device == nullptr) return -1;
  return StoreSampleSet(*b, *device, kLiveSlot, std::clamp(count, 0, kModuleLimit), index, values, TriggerArmed,
                        LiveValueRule::kUsbModules);
}

// ---- Senders ---------------------------------------------------------------------------------

bool CMyReceiveUSB::SendToAll(int code, int parameter, int payloadType, float value) {
  // Each sender builds in its own buffer: the loop builds its query in PacketBuffer.
  std::array<std::uint8_t, kUsbPacketBufferSize> packet{};
  const int length = BuildPacket(packet, code, parameter, payloadType, value, 0);
  if (length == 0) return false;
  const int count = ModuleCount.load();
  for (int n = 0; n < count; ++n) USB_Write(packet.data(), length, n);
  return true;
}

void CMyReceiveUSB::ResetSampleCount() {
  if (DeviceInfo* device = Device()) Put(device->SampleCount, 0);
}

int CMyReceiveUSB::StartDevice(int flag) {
  TriggerArmed.store(0);
  DeviceInfo* device = Device();
  if (device == nullptr || Get(device->RunState) != kStopped) return 0;
  Put(device->RunState, static_cast<int>(kRunning));
  Running.store(kRunning);
  Request.store(Get(device->RequestKind));
  if (flag != 0 && Get(device->SampleCount) != 0) ResetSampleCount();
  SendToAll(kUsbCodeInputMode, Get(device->Settings.Kind) == kDigitalKind ? 1 : 0, kUsbPayloadNone, 0.0f);
  Sleep(kPollPauseMs);
  SendToAll(kUsbCodeInterval, 1, kUsbPayloadInteger, Get(device->Settings.Interval) * 1000.0f);
  Sleep(kPollPauseMs);
  SendToAll(kUsbCodeStartStop, 1, kUsbPayloadNone, 0.0f);
  return 1;
}

void CMyReceiveUSB::PauseDevice() {
  DeviceInfo* device = Device();
  if (device == nullptr) return;
  const int state = Get(device->RunState);
  if (state != kRunning && state != kPaused) return;
  const int next = state == kRunning ? kPaused : kRunning;
  Put(device->RunState, next);
  Running.store(next);
}

void CMyReceiveUSB::StopDevice(int flag) {
  DeviceInfo* device = Device();
  if (device == nullptr || Get(device->RunState) == kStopped) return;
  SendToAll(kUsbCodeStartStop, 0, kUsbPayloadNone, 0.0f);
  // Without waiting for a polling pass under way: see runGeneration_.
  std::lock_guard<std::mutex> store(storeLock_);
  runGeneration_.fetch_add(1);
  Running.store(kStopped);
  Put(device->RunState, static_cast<int>(kStopped));
  if (flag != 0 && Get(device->SampleCount) != 0) ResetSampleCount();
}

void CMyReceiveUSB::RequestEventCheck() { Request.store(kEventCheckRequest); }

void CMyReceiveUSB::ZeroSettingMode(int module, int on) {
  DeviceInfo* device = Device();
  if (device == nullptr) return;
  if (on != 0) {
    if (Get(device->RunState) != kStopped) return;
    Put(device->RunState, static_cast<int>(kRunning));
    Put(device->RequestKind, kZeroSettingRequest);
    ZeroModule.store(module);
    Request.store(kZeroSettingRequest);
    Running.store(kRunning);
  } else {
    if (Get(device->RunState) == kStopped) return;
    Running.store(kStopped);
    Request.store(0);
    Put(device->RunState, static_cast<int>(kStopped));
    Put(device->RequestKind, 0);
    ZeroModule.store(0);
  }
}

void CMyReceiveUSB::SetRangeSetting(const int* codes) {
  if (codes == nullptr) return;
  std::array<std::uint8_t, kUsbPacketBufferSize> packet{};
  const int count = ModuleCount.load();
  for (int n = 0; n < count; ++n) {
    const int length = BuildPacket(packet, kUsbCodeRange, codes[n], kUsbPayloadInteger, 0.0f, 0);
    if (length != 0) USB_Write(packet.data(), length, n);
  }
}

void CMyReceiveUSB::SetCalibrationPoint(int point, float reference, float measured) {
  if (point < 0 || point >= kModuleLimit) return;
  CalibrationReference[static_cast<std::size_t>(point)].store(reference);
  CalibrationMeasured[static_cast<std::size_t>(point)].store(measured);
}

ZeroResult CMyReceiveUSB::SetZeroValue(int module, int calibrationKind, float value) {
  if (module < 0 || module >= ModuleCount.load()) return ZeroResult::kNotDelivered;
  std::array<float, 4> reference{};
  std::array<float, 4> measured{};
  for (std::size_t k = 0; k < reference.size(); ++k) {
    reference[k] = CalibrationReference[k].load();
    measured[k] = CalibrationMeasured[k].load();
  }
  // Built whole before the first is sent: a calibration that cannot be written (two equal
  // measured values) sends nothing rather than half a register set.
  const auto packets = BuildCalibrationPackets(calibrationKind, value, reference, measured);
  if (packets.empty()) return ZeroResult::kNotComputed;
  for (const auto& packet : packets) {
    if (USB_Write(packet.data(), static_cast<int>(packet.size()), module) != 1) {
      // Pulled out, or another module in its place (a replugged device is a new one to the
      // handle): the count may be back where it was, so the change is marked here for the
      // plug check, which waits until zero setting has ended.
      plugChanged_.store(1);
      return ZeroResult::kNotDelivered;
    }
    Sleep(kCalibrationPauseMs);
  }
  return ZeroResult::kSent;
}

}  // namespace tessaro
