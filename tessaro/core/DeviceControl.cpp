// The core's device control: devices opened and closed by kind, settings and measurement
// commands forwarded to the receive thread of the device's kind, and all devices started,
// paused, stopped and checked at once.
#include <QList>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/SharedWord.h"
#include "tessaro/comm/MyEnumPort.h"
#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/comm/MyReceiveGPS.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

constexpr int kInterfaceSlots = 2;
constexpr int kInterfaceBaud = 115200;
constexpr int kEventDrivenKind = 2;

// Serial interface for kind 0 and every kind outside the other four.
bool IsInterfaceKind(int kind) { return kind < kUsbSensors || kind > kVirtualInput; }
// The logger-memory operations also serve kind 4.
bool IsMemoryKind(int kind) { return kind < kUsbSensors || kind > kGps; }

DeviceInfo* SlotDevice(LibraryBuffer* b, int slot) {
  if (b == nullptr || b->ExperimentStore == nullptr || slot < 0) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  if (slot >= b->DeviceCount || static_cast<std::size_t>(slot) >= devices.size()) return nullptr;
  return devices[static_cast<std::size_t>(slot)];
}

void ClearSensorIds(DeviceInfo& device) {
  platform::StoreRelease(device.SampleCount, 0);
  for (ChannelInfo* channel : device.Channels) {
    if (channel != nullptr) platform::StoreRelease(channel->SensorId, 0);
  }
}

void Raise(LibraryBuffer& b, int code) { platform::StoreRelease(b.EventCode, code); }

}  // namespace

// ---- Opening and closing ------------------------------------------------------------------

int CTessaroApp::CountDevicePorts(int mode) {
  QList<_SSerInfo_> ports;
  CMyEnumPort().EnumSerialPorts(ports, 0);
  static const QString kGps = QStringLiteral("u-blox 5 GPS and GALILEO");
  static const QString kInterfaces[] = {QStringLiteral("USB Serial Port"), QStringLiteral("CP210x USB to UART Bridge"),
                                        QStringLiteral("Veltrin")};
  int count = 0;
  for (const _SSerInfo_& port : ports) {
    const QString& name = port.FriendlyName;
    const bool counted = mode == 1 ? name.contains(kGps, Qt::CaseSensitive)
                                   : std::any_of(std::begin(kInterfaces), std::end(kInterfaces), [&](const QString& k) {
                                       return name.contains(k, Qt::CaseSensitive);
                                     });
    if (counted) ++count;
  }
  return count;
}

int CTessaroApp::OpenDevice(int kind, int slot, int port, int baud, QString text1, int int1, QString text2,
                            QString text3, int int2, int int3, int int4, float value) {
  if (buffer_ == nullptr) return 0;
  switch (kind) {
    case kUsbSensors:
      return OpenUSBSensor();
    case kNetworkLogger:
      return OpenNetworkLogger(slot, port, std::move(text1), int1);
    case kGps:
      return OpenGPS(port, baud);
    case kVirtualInput:
      return OpenVirtualInput(std::move(text1), std::move(text2), std::move(text3), int2, int3, int4, value);
    default:
      return OpenInterface(slot, port, baud);
  }
}

int CTessaroApp::OpenInterface(int slot, int port, int baud) {
  LibraryBuffer* b = buffer_;
  CMyReceiveCom* com = ComThread();
  if (b == nullptr || b->ExperimentStore == nullptr || com == nullptr) return 0;
  ExperimentStore& store = *b->ExperimentStore;
  const int found = CountDevicePorts(0);
  if (found == Get(store.InterfacePortCount)) return 0;
  if (Get(b->AutoConnection) == 1) {
    // The automatic connection opens the USB modules; the interface ports are only counted.
    Put(store.InterfacePortCount, found);
    return 1;
  }
  DeviceInfo* device = slot < kInterfaceSlots ? SlotDevice(b, slot) : nullptr;
  // The port record lands at the end of the thread's list, and the list position is the
  // slot it serves: a slot is opened only where its record will stand.
  if (device == nullptr || slot >= found || com->PortCount.load() != slot) return 0;
  com->SetActive(0);
  const int opened = com->OpenPort(port, baud, 8, 0, 0);
  if (opened == 1) {
    Put(device->Port, port);
    Put(device->Baud, kInterfaceBaud);
    Put(device->Connected, 1);
    com->SetTerminator(slot, device->TerminatorLength, device->Terminator);
    // Only an open that succeeded counts: a failed one leaves the count as it was, so
    // that the next attempt is not taken for a second open.
    Put(store.InterfacePortCount, 1);
  }
  com->SetActive(1);
  // Raised for a port that did not open too: the device manager refreshes on it and shows
  // the interface still closed.
  Raise(*b, kEventInterfaceChanged);
  return opened == 1 ? 1 : 0;
}

void CTessaroApp::CloseInterface(int slot) {
  LibraryBuffer* b = buffer_;
  CMyReceiveCom* com = ComThread();
  DeviceInfo* device = slot >= 0 && slot < kInterfaceSlots ? SlotDevice(b, slot) : nullptr;
  if (device == nullptr || com == nullptr) return;
  com->SetActive(0);
  com->ClosePort(Get(device->Port));
  Put(device->Connected, 0);
  Put(device->Model, 0);
  Put(device->Port, 0);
  Put(b->ExperimentStore->InterfacePortCount, 0);
  ClearSensorIds(*device);
  com->SetActive(1);
  Raise(*b, kEventInterfaceChanged);
}

int CTessaroApp::OpenUSBSensor() {
  CMyReceiveUSB* usb = UsbThread();
  if (buffer_ == nullptr || usb == nullptr) return 0;
  const int result = usb->OpenDevice();
  usb->KeepOpen.store(1);
  return result;
}

void CTessaroApp::CloseUSBSensor() {
  CMyReceiveUSB* usb = UsbThread();
  if (buffer_ == nullptr || usb == nullptr) return;
  usb->KeepOpen.store(0);
  while (usb->Opening.load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  usb->CloseDevice();
  if (DeviceInfo* device = SlotDevice(buffer_, kUsbSlot)) ClearSensorIds(*device);
}

int CTessaroApp::OpenNetworkLogger(int /*slot*/, int /*port*/, QString /*address*/, int /*kind*/) { return 0; }

int CTessaroApp::OpenVirtualInput(QString, QString, QString, int, int, int, float) { return 0; }

int CTessaroApp::OpenGPS(int port, int baud) {
  CMyReceiveGPS* gps = GpsThread();
  DeviceInfo* device = SlotDevice(buffer_, kGpsSlot);
  if (gps == nullptr || device == nullptr) return 0;
  const int result = gps->OpenPort(port, baud, 8, 0, 0);
  if (result != 1) return result;
  Put(device->Connected, 1);
  Put(device->Baud, baud);
  Put(device->Port, port);
  Put(device->Model, 1);
  Put(device->LoggerPort, 0);
  {
    std::lock_guard<std::mutex> texts(RecordTextLock(device));
    SetText(device->GpsTime, QStringView());
    SetText(device->GpsDate, QStringView());
  }
  for (float& word : device->GpsFix) Put(word, 0.0f);
  gps->SetupChannels(2);
  Raise(*buffer_, kEventGpsOrExperiment);
  return 1;
}

void CTessaroApp::CloseGPS() {
  CMyReceiveGPS* gps = GpsThread();
  DeviceInfo* device = SlotDevice(buffer_, kGpsSlot);
  if (gps == nullptr || device == nullptr) return;
  gps->SetActive(0);
  gps->ClosePort();
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  gps->SetActive(1);
  Put(device->Connected, 0);
  Raise(*buffer_, kEventGpsOrExperiment);
}

void CTessaroApp::CloseDevice(int kind, int slot) {
  if (buffer_ == nullptr) return;
  switch (kind) {
    case kUsbSensors: CloseUSBSensor(); return;
    case kGps: CloseGPS(); return;
    case kNetworkLogger:
    case kVirtualInput: return;
    default: CloseInterface(slot); return;
  }
}

int CTessaroApp::CloseAllDevice() {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return 0;
  const int count = buffer_->DeviceCount;
  for (int slot = 0; slot < count; ++slot) {
    DeviceInfo* device = SlotDevice(buffer_, slot);
    if (device == nullptr || Get(device->Connected) == 0) continue;
    switch (slot) {
      case kInterfaceSlot0:
      case kInterfaceSlot1: CloseInterface(slot); break;
      case kUsbSlot: CloseUSBSensor(); break;
      case kGpsSlot: CloseGPS(); break;
      default: break;
    }
  }
  return count;
}

// ---- Settings -------------------------------------------------------------------------------

void CTessaroApp::ZeroSettingMode(int kind, int slot, int on) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->ZeroSettingMode(slot, on);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->ZeroSettingMode(slot, on);
  }
}

ZeroResult CTessaroApp::SetZeroValue(int kind, int slot, int channel, int flag, float value) {
  if (buffer_ == nullptr) return ZeroResult::kNotDelivered;
  if (IsInterfaceKind(kind)) {
    CMyReceiveCom* com = ComThread();
    return com != nullptr && com->SetZeroValue(slot, channel, flag, value) ? ZeroResult::kSent
                                                                         : ZeroResult::kNotDelivered;
  }
  if (kind == kUsbSensors) {
    CMyReceiveUSB* usb = UsbThread();
    return usb != nullptr ? usb->SetZeroValue(channel, flag, value) : ZeroResult::kNotDelivered;
  }
  return ZeroResult::kNotDelivered;
}

void CTessaroApp::SetZeroS(int channel, int point, float reference) {
  CMyReceiveUSB* usb = UsbThread();
  DeviceInfo* device = SlotDevice(buffer_, kUsbSlot);
  if (usb == nullptr || device == nullptr) return;
  // The channel is checked against the record, not trusted to index it.
  if (channel < 0 || channel >= std::min<int>(device->ChannelCount, static_cast<int>(device->Channels.size()))) return;
  ChannelInfo* c = device->Channels[static_cast<std::size_t>(channel)];
  if (c == nullptr) return;
  usb->SetCalibrationPoint(point, reference, platform::LoadRelaxed(c->CurrentValue));
}

void CTessaroApp::SetRangeSetting(int kind, int slot, int count, const int* codes) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->SetRangeSetting(slot, count, codes);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->SetRangeSetting(codes);
  }
}

void CTessaroApp::SetDigitalControl(int kind, int slot, int bits) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->SetDigitalControl(slot, bits);
}

void CTessaroApp::SetDigitalMode(int kind, int slot, int value, int type) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->SetDigitalMode(slot, value, type);
}

void CTessaroApp::SettingDigital(int kind, int slot, int code, int count) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->SettingDigital(slot, code, count);
}

void CTessaroApp::SetScopeMode(int first, int slot, int on) {
  // The first argument is the experiment kind the switch leaves the slot in (3 entering
  // Scope, any other kind leaving it), not a device kind: every value reaches the serial
  // thread, which serves interface slots 0 and 1 only.
  if (buffer_ == nullptr) return;
  if (CMyReceiveCom* com = ComThread()) com->SetScopeMode(slot, first, on);
}

// ---- Measurement of one device ---------------------------------------------------------------

void CTessaroApp::ClearExperimentBuffer(int kind, int slot) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->ResetSampleCount(slot);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->ResetSampleCount();
  }
}

void CTessaroApp::StartDevice(int kind, int slot, int flag) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->StartDevice(slot, flag);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->StartDevice(flag);
  }
}

void CTessaroApp::PauseDevice(int kind, int slot, int /*word*/) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->PauseDevice(slot);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->PauseDevice();
  }
}

void CTessaroApp::StopDevice(int kind, int slot, int flag) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->StopDevice(slot, flag);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->StopDevice(flag);
  }
}

void CTessaroApp::EventCheck(int kind, int slot) {
  if (buffer_ == nullptr) return;
  if (IsInterfaceKind(kind)) {
    if (CMyReceiveCom* com = ComThread()) com->RequestEventCheck(slot);
  } else if (kind == kUsbSensors) {
    if (CMyReceiveUSB* usb = UsbThread()) usb->RequestEventCheck();
  }
}

void CTessaroApp::StartScope(int kind, int slot) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->StartScope(slot);
}

void CTessaroApp::StopScope(int kind, int slot) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->StopScope(slot);
}

void CTessaroApp::SetScopeInterval(int kind, int slot, int value) {
  if (buffer_ == nullptr || !IsInterfaceKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->SetScopeInterval(slot, value);
}

void CTessaroApp::ShowMemoryInfo(int flag, int slot, int kind) {
  if (buffer_ == nullptr || !IsMemoryKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->ShowMemoryInfo(slot, flag);
}

void CTessaroApp::StopMemoryData(int flag, int slot, int kind) {
  if (buffer_ == nullptr || !IsMemoryKind(kind)) return;
  if (CMyReceiveCom* com = ComThread()) com->StopMemoryData(slot, flag);
}

// ---- All devices ---------------------------------------------------------------------------

namespace {

// The USB record when it is connected and has modules.
DeviceInfo* UsbWithModules(LibraryBuffer* b) {
  DeviceInfo* usb = SlotDevice(b, kUsbSlot);
  if (usb == nullptr || Get(usb->Connected) == 0 || Get(usb->ModuleCount) == 0) return nullptr;
  return usb;
}

bool InterfaceOpen(LibraryBuffer* b) {
  return b != nullptr && b->ExperimentStore != nullptr && Get(b->ExperimentStore->InterfacePortCount) != 0;
}

}  // namespace

int CTessaroApp::StartAllDevice(int flag) {
  if (buffer_ == nullptr) return 0;
  if (CMyReceiveCom* com = ComThread(); com != nullptr && InterfaceOpen(buffer_)) com->StartAllDevice(flag);
  CMyReceiveUSB* usb = UsbThread();
  DeviceInfo* device = UsbWithModules(buffer_);
  if (usb == nullptr || device == nullptr) return 0;
  if (platform::LoadAcquire(device->SampleCount) != 0 && flag != 0) usb->ResetSampleCount();
  return usb->StartDevice(flag);
}

void CTessaroApp::PauseAllDevice() {
  if (buffer_ == nullptr) return;
  if (CMyReceiveCom* com = ComThread(); com != nullptr && InterfaceOpen(buffer_)) com->PauseAllDevice();
  if (CMyReceiveUSB* usb = UsbThread(); usb != nullptr && UsbWithModules(buffer_) != nullptr) usb->PauseDevice();
}

void CTessaroApp::StopAllDevice(int flag) {
  if (buffer_ == nullptr) return;
  if (CMyReceiveCom* com = ComThread(); com != nullptr && InterfaceOpen(buffer_)) com->StopAllDevice(flag);
  if (CMyReceiveUSB* usb = UsbThread(); usb != nullptr && UsbWithModules(buffer_) != nullptr) usb->StopDevice(flag);
}

void CTessaroApp::AllEventCheck() {
  if (buffer_ == nullptr || buffer_->ExperimentStore == nullptr) return;
  const int count = std::clamp(Get(buffer_->ExperimentStore->InterfacePortCount), 0, kInterfaceSlots);
  for (int slot = 0; slot < count; ++slot) {
    DeviceInfo* device = SlotDevice(buffer_, slot);
    if (device != nullptr && Get(device->Settings.Kind) == kEventDrivenKind) EventCheck(kSerialInterface, slot);
  }
  DeviceInfo* usb = UsbWithModules(buffer_);
  if (usb != nullptr && Get(usb->Settings.Kind) == kEventDrivenKind) EventCheck(kUsbSensors, 0);
}

}  // namespace tessaro
