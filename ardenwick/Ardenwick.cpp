// Ardenwick's USB_ functions over the device objects, and the scan that keeps the sensor
// modules among the present devices of the class.
#include "ardenwick/Ardenwick.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "ardenwick/LibusbBackend.h"
#include "ardenwick/TransferGate.h"
#include "ardenwick/UsbBackend.h"
#include "ardenwick/UsbDevice.h"

namespace ardenwick {

namespace {

constexpr int kTableSize = 12;
constexpr std::uint8_t kModuleIn = 0x83;
constexpr std::uint8_t kModuleOut = 0x04;
constexpr std::uint8_t kBulkAttributes = 2;

struct Library {
  // Transfers hold it shared; whatever deletes or reopens device objects, or rewrites the
  // tables, holds it alone.
  TransferGate gate;
  std::shared_ptr<UsbBackend> backend;  // null until the first open, then libusb unless set
  int timeoutMs = 0;
  std::unique_ptr<UsbDevice> main;  // counts the present devices
  std::array<std::unique_ptr<UsbDevice>, kTableSize> devices;
  // By kept module; entries at and above `kept` are cleared, never left stale.
  std::array<std::array<char16_t, UsbDevice::kTextUnits>, kTableSize> productNames{};
  std::array<UsbEndpoint*, kTableSize> in{};
  std::array<UsbEndpoint*, kTableSize> out{};
  int kept = 0;
};

// Never destroyed: a receive thread may still be in a call while the program ends, and the
// system releases the devices of an ending process anyway.
Library& State() {
  static Library* library = new Library;
  return *library;
}

void ClearTables(Library& l) {
  l.kept = 0;
  l.in.fill(nullptr);
  l.out.fill(nullptr);
  for (auto& name : l.productNames) name.fill(0);
}

// Deletes every device object; each closes its device first.
void CloseAll(Library& l) {
  ClearTables(l);
  l.main.reset();
  for (auto& d : l.devices) d.reset();
}

// Opens device object i on present device i and keeps those that are sensor modules.
int EnumMatchingDevices(Library& l) {
  // Reopening a device frees the endpoints the tables point into.
  ClearTables(l);
  if (!l.main) return 0;
  const int present = l.main->CountDevices();
  int k = 0;
  for (int i = 0; i < present && i < kTableSize && k < kTableSize; ++i) {
    UsbDevice* device = l.devices[static_cast<std::size_t>(i)].get();
    if (device == nullptr) continue;
    device->Open(static_cast<std::uint8_t>(i));
    if (!device->IsOpen()) continue;
    if (device->VendorId() != kClassVendorId || device->ProductId() != kModuleProductId) continue;
    const auto slot = static_cast<std::size_t>(k);
    std::copy_n(device->Product(), UsbDevice::kTextUnits, l.productNames[slot].begin());
    l.productNames[slot].back() = 0;
    if (UsbInterface* interface = device->CurrentInterface()) {
      const int count = device->EndpointCount();
      for (int e = 1; e < count; ++e) {
        UsbEndpoint* endpoint = interface->Endpoint(e);
        if (endpoint == nullptr || endpoint->Attributes() != kBulkAttributes) continue;
        if (endpoint->Address() == kModuleIn) {
          l.in[slot] = endpoint;
          endpoint->SetTimeout(l.timeoutMs);
        } else if (endpoint->Address() == kModuleOut) {
          l.out[slot] = endpoint;
          endpoint->SetTimeout(l.timeoutMs);
        }
      }
    }
    ++k;
  }
  l.kept = k;
  return k;
}

bool IsKept(const Library& l, int module) { return module >= 0 && module < l.kept; }

}  // namespace

void UseBackend(std::shared_ptr<UsbBackend> backend) {
  Library& l = State();
  std::unique_lock lock(l.gate);
  CloseAll(l);
  l.backend = std::move(backend);
}

std::shared_ptr<UsbBackend> ActiveBackend() {
  Library& l = State();
  std::unique_lock lock(l.gate);
  if (!l.backend) l.backend = MakeLibusbBackend();
  return l.backend;
}

}  // namespace ardenwick

using ardenwick::Library;
using ardenwick::State;

// Nothing may throw out of these: a failure is a result value.

ARDENWICK_API int USB_Init(int timeoutMs) {
  try {
    Library& l = State();
    std::unique_lock lock(l.gate);
    // Forgetting the objects of an earlier open would leave their devices open for good.
    ardenwick::CloseAll(l);
    l.timeoutMs = timeoutMs;
  } catch (...) {
  }
  return 1;
}

ARDENWICK_API int USB_Reset() {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    // Device object 0 is the one open on the first present device.
    ardenwick::UsbDevice* first = l.main ? l.devices[0].get() : nullptr;
    if (first != nullptr && first->IsOpen() && first->InterfaceNumber() == 0) first->Reset();
  } catch (...) {
  }
  return 1;
}

ARDENWICK_API int USB_Open() {
  try {
    Library& l = State();
    std::unique_lock lock(l.gate);
    ardenwick::CloseAll(l);
    if (!l.backend) l.backend = ardenwick::MakeLibusbBackend();
    // The objects start closed: the scan opens object i on present device i. Opening
    // present device 0 with each of them first, only to reopen it at once, would hold up to
    // 13 usbfs descriptors on that device, and the main device only counts.
    l.main = std::make_unique<ardenwick::UsbDevice>(l.backend, false);
    for (auto& d : l.devices) d = std::make_unique<ardenwick::UsbDevice>(l.backend, false);
    return ardenwick::EnumMatchingDevices(l);
  } catch (...) {
    return 0;
  }
}

ARDENWICK_API int USB_Close() {
  try {
    Library& l = State();
    std::unique_lock lock(l.gate);
    ardenwick::CloseAll(l);
  } catch (...) {
  }
  return 44;
}

ARDENWICK_API int USB_Read(unsigned char* buffer, int length, int module) {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    // Counted on every call, so that a pulled module gives 0 at once rather than a
    // transfer error.
    if (!l.main || l.main->CountDevices() == 0) return 0;
    if (buffer == nullptr || length < 0 || !ardenwick::IsKept(l, module)) return -1;
    ardenwick::UsbEndpoint* endpoint = l.in[static_cast<std::size_t>(module)];
    if (endpoint == nullptr) return -1;
    endpoint->SetTimeout(l.timeoutMs);
    int moved = length;
    return endpoint->TransferData(buffer, moved) ? moved : -1;
  } catch (...) {
    return -1;
  }
}

ARDENWICK_API int USB_Write(const unsigned char* buffer, int length, int module) {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    if (!l.main || l.main->CountDevices() == 0) return 0;
    if (buffer == nullptr || length < 0 || !ardenwick::IsKept(l, module)) return 0;
    ardenwick::UsbEndpoint* endpoint = l.out[static_cast<std::size_t>(module)];
    if (endpoint == nullptr) return 0;
    endpoint->SetTimeout(l.timeoutMs);
    int moved = length;
    // An OUT transfer only reads the buffer.
    return endpoint->TransferData(const_cast<unsigned char*>(buffer), moved) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

ARDENWICK_API int USB_ProductName(char16_t* text, int module) {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    if (!l.main) return -2;
    const int present = l.main->CountDevices();
    // The table holds kept modules only: an index among the present devices may point
    // past them.
    if (text == nullptr || !ardenwick::IsKept(l, module)) return -1;
    const auto& name = l.productNames[static_cast<std::size_t>(module)];
    std::copy(name.begin(), name.end(), text);
    return present;
  } catch (...) {
    return -1;
  }
}

ARDENWICK_API int USB_GetXferSize(int module) {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    if (!l.main || !ardenwick::IsKept(l, module)) return 0;
    const ardenwick::UsbEndpoint* endpoint = l.out[static_cast<std::size_t>(module)];
    return endpoint == nullptr ? 0 : endpoint->GetTransferSize();
  } catch (...) {
    return 0;
  }
}

ARDENWICK_API int USB_CheckOpen() {
  try {
    Library& l = State();
    std::shared_lock lock(l.gate);
    return l.main ? l.main->CountDevices() : 0;
  } catch (...) {
    return 0;
  }
}

ARDENWICK_API int USB_CheckDevice() {
  try {
    Library& l = State();
    std::unique_lock lock(l.gate);
    return ardenwick::EnumMatchingDevices(l);
  } catch (...) {
    return 0;
  }
}
