// The application object, and the library's start and stop.
#include "tessaro/core/TessaroApp.h"

#include <array>
#include <cstring>

#include "tessaro/core/ListLoading.h"
#include "tessaro/core/MessageService.h"
#include "tessaro/core/WindowsHalf.h"
#include "tessaro/core/SampleArrays.h"

namespace tessaro {

const QString& SeparatorString(int position) {
  static const std::array<QString, kSeparatorStringCount> strings = {
      QStringLiteral("."), QStringLiteral(","), QStringLiteral(":"), QStringLiteral("-"),
      QStringLiteral("\\"), QStringLiteral("$"), QStringLiteral("#"), QStringLiteral("*"),
      QStringLiteral(" "), QStringLiteral("=")};
  static const QString none;
  if (position < 0 || position >= kSeparatorStringCount) return none;
  return strings[static_cast<std::size_t>(position)];
}

CTessaroApp& TheApp() {
  static CTessaroApp app;
  return app;
}

CTessaroApp::CTessaroApp() = default;
CTessaroApp::~CTessaroApp() = default;

namespace {

struct SlotLayout {
  int type;
  const char16_t* name;
  int channels;
  int baud;
};

constexpr SlotLayout kSlots[kDeviceSlotCount] = {
    {kSerialInterface, u"Interface", 8, 115200}, {kSerialInterface, u"Interface", 8, 115200},
    {kUsbSensors, u"USB Sensor", 8, 0},          {kNetworkLogger, u"Logger Device", 4, 0},
    {kNetworkLogger, u"Logger Device", 4, 0},    {kGps, u"GPS", 4, 9600},
    {kVirtualInput, u"VirtualInput", 4, 0},
};

}  // namespace

int CTessaroApp::InitialTessaro(QString baseFolder, int languageId) {
  if (buffer_ == nullptr) return 0;
  // Records built again over the started ones would lose the store's experiments.
  if (started_ == buffer_) return 1;
  // From here on the library's messages reach the user as message boxes, when the
  // process can show them and no test answers them.
  if (InstalledMessageService() == nullptr) {
    if (WindowsHalf* half = RegisteredWindowsHalf()) {
      if (MessageService* service = half->MessageServiceForProcess()) {
        SetMessageService(service);
        ownMessages_ = service;
      }
    }
  }
  LibraryBuffer& b = *buffer_;
  b.BaseFolder = baseFolder;
  b.LanguageId = languageId;
  b.MultiMediaFolder = baseFolder + QStringLiteral("/Config/MultiMedia");
  b.UpdateFolder = baseFolder + QStringLiteral("/Config/Update/Interface");
  b.SoundFolder = baseFolder + QStringLiteral("/Config/MultiMedia/Sound");

  if (LoadLanguageList(baseFolder + QStringLiteral("/Config/Lang"), 2) == 0) return 0;
  if (LoadSensorList(baseFolder + QStringLiteral("/Config/Lang/Sensor.wkd")) == 0) return 0;
  if (MyImageLoad(baseFolder + QStringLiteral("/Config/Lang/Image.wkd")) == 0) return 0;
  if (LoadResourceString(baseFolder + QStringLiteral("/Config/Lang/Default"), languageId) == 0) return 0;
  if (LoadProjectList(baseFolder + QStringLiteral("/Config/Lang/Project"), languageId) == 0) return 0;

  const int result = RunLoader("InitialTessaro", 0, [&] {
    BuildRecords();
    return 1;
  });
  if (result == 1) started_ = buffer_;
  return result;
}

// Each record is attached to the buffer as soon as it exists, so that what an exception
// interrupts is still freed by FreeTessaro.
void CTessaroApp::BuildRecords() {
  LibraryBuffer& b = *buffer_;
  b.LiveData = new LiveData();
  LiveData& live = *b.LiveData;
  for (int i = 0; i < kLiveDeviceCount; ++i) {
    auto* info = new ExperimentInfo();
    info->Index = i;
    std::memset(static_cast<void*>(&info->Settings), 0, sizeof info->Settings);
    live.Devices.push_back(info);
  }
  for (int i = 0; i < kLiveChannelCount; ++i) {
    live.Channels.push_back(new ChannelInfo(ChannelInfo::Live()));
    live.SampleArrays.push_back(AllocateSampleArray(false));
  }

  b.ExperimentStore = new ExperimentStore();
  ExperimentStore& store = *b.ExperimentStore;
  for (int slot = 0; slot < kDeviceSlotCount; ++slot) {
    const SlotLayout& layout = kSlots[slot];
    auto* device = new DeviceInfo();
    store.Devices.push_back(device);
    device->Type = layout.type;
    SetText(device->Name, QStringView(layout.name));
    device->Baud = layout.baud;
    device->ChannelCount = layout.channels;
    if (layout.type == kUsbSensors) {
      for (int m = 0; m < 4; ++m) device->ModuleOrder[m] = m;
    }
    if (layout.type == kNetworkLogger) {
      const std::uint8_t loopback[4] = {127, 0, 0, 1};
      std::copy(std::begin(loopback), std::end(loopback), device->LoggerAddress);
    }
    for (int c = 0; c < layout.channels; ++c) {
      auto* channel = new ChannelInfo();
      channel->IsVirtual = layout.type == kVirtualInput ? 1 : 0;
      device->Channels.push_back(channel);
      auto* buffer = new ChannelBuffer();
      device->Buffers.push_back(buffer);
      buffer->Samples = AllocateSampleArray(true);
      if (layout.type == kVirtualInput) buffer->FormulaObject.SetFormula(QStringLiteral("1"), 0, nullptr);
    }
    b.DeviceCount = static_cast<int>(store.Devices.size());
  }
}

void CTessaroApp::FreeRecords() {
  LibraryBuffer& b = *buffer_;
  if (b.ExperimentStore != nullptr) {
    ExperimentStore& store = *b.ExperimentStore;
    for (DeviceInfo* device : store.Devices) {
      for (ChannelBuffer* buffer : device->Buffers) {
        FreeSampleArray(buffer->Samples);
        delete buffer;
      }
      for (ChannelInfo* channel : device->Channels) delete channel;
      device->Buffers.clear();
      device->Channels.clear();
      delete device;
    }
    store.Devices.clear();
    b.DeviceCount = 0;
    delete b.ExperimentStore;
    b.ExperimentStore = nullptr;
  }
  if (b.LiveData != nullptr) {
    LiveData& live = *b.LiveData;
    for (ExperimentInfo* info : live.Devices) delete info;
    for (ChannelInfo* channel : live.Channels) delete channel;
    for (SampleRecord* array : live.SampleArrays) FreeSampleArray(array);
    live.Devices.clear();
    live.Channels.clear();
    live.SampleArrays.clear();
    delete b.LiveData;
    b.LiveData = nullptr;
  }
}

void CTessaroApp::FreeTessaro() {
  if (buffer_ == nullptr) return;
  // A host that ends without stopping the receive threads must not have its records
  // freed under them.
  if (!receiveThreads_.empty()) FreeParentWnd();
  FreeRecords();
  ReleaseProjectList();
  ReleaseImageList();
  ReleaseSensorList();
  ReleaseResourceString();
  ReleaseLanguageList();
  started_ = nullptr;
  buffer_ = nullptr;
  if (ownMessages_ != nullptr && InstalledMessageService() == ownMessages_) SetMessageService(nullptr);
  ownMessages_ = nullptr;
}

}  // namespace tessaro
