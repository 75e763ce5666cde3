#include "tools/usb-simulator/FakeUsbBackend.h"

#include <atomic>
#include <thread>

#include "platform/Numbers.h"

namespace usbsim {

// One plugging of a device into a port; a replug makes a new one, so that a handle to the
// old one never reaches the device plugged in after it.
struct FakeUsbBackend::Port {
  std::shared_ptr<SimulatedDevice> device;
  int number = 0;
  std::uint8_t address = 0;
  std::atomic<bool> present{true};
};

struct FakeUsbBackend::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<int, std::shared_ptr<Port>> ports;
  std::map<std::string, std::shared_ptr<Port>> bridges;  // by USB path, not of the class
  int openHandles = 0;
  long long opens = 0;
  int violations = 0;
  bool hold = false;
  int held = 0;
  std::uint8_t nextAddress = 2;

  void Violation() {
    std::lock_guard lock(mutex);
    ++violations;
  }
};

namespace {

std::string PathOf(int port) { return platform::FormatAscii("sim-%d", port); }

class FakeHandle : public ardenwick::UsbBackendDevice {
 public:
  FakeHandle(std::shared_ptr<FakeUsbBackend::Shared> shared, std::shared_ptr<FakeUsbBackend::Port> port)
      : shared_(std::move(shared)), port_(std::move(port)) {}
  ~FakeHandle() override { Close(); }

  int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length, unsigned /*timeoutMs*/) override {
    if (closed_) {
      shared_->Violation();
      return -1;
    }
    if (!port_->present || data == nullptr) return -1;
    if (requestType != 0x80 || request != 6) {
      return port_->device->ControlIn(requestType, request, value, index, data, length);
    }
    return port_->device->GetDescriptor(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF),
                                        index, data, length);
  }

  int ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 const std::uint8_t* data, std::uint16_t length, unsigned /*timeoutMs*/) override {
    if (closed_) {
      shared_->Violation();
      return -1;
    }
    if (!port_->present || (length > 0 && data == nullptr)) return -1;
    return port_->device->ControlOut(requestType, request, value, index, data, length);
  }

  ardenwick::UsbTransferResult Transfer(std::uint8_t endpoint, std::uint8_t /*attributes*/, std::uint8_t* data,
                                        int length, unsigned /*timeoutMs*/) override {
    if (closed_) {
      shared_->Violation();
      return {};
    }
    ++inFlight_;
    {
      std::unique_lock lock(shared_->mutex);
      if (shared_->hold) {
        ++shared_->held;
        shared_->changed.notify_all();
        shared_->changed.wait(lock, [this] { return !shared_->hold || !port_->present; });
        --shared_->held;
      }
    }
    // Widens the window in which a close that did not wait for this transfer would show.
    std::this_thread::yield();
    ardenwick::UsbTransferResult result{ardenwick::UsbStatus::kNoDevice, 0};
    if (port_->present) {
      result = (endpoint & 0x80) != 0 ? port_->device->In(endpoint, data, length)
                                      : port_->device->Out(endpoint, data, length);
    }
    --inFlight_;
    return result;
  }

  std::uint8_t Address() override { return port_->address; }

  bool Reset() override {
    if (!port_->present) return false;
    port_->device->Reset();
    return true;
  }

  bool Close() override {
    if (closed_.exchange(true)) return true;
    std::lock_guard lock(shared_->mutex);
    if (inFlight_ != 0) ++shared_->violations;
    --shared_->openHandles;
    shared_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<FakeUsbBackend::Shared> shared_;
  std::shared_ptr<FakeUsbBackend::Port> port_;
  std::atomic<bool> closed_{false};
  std::atomic<int> inFlight_{0};
};

}  // namespace

FakeUsbBackend::FakeUsbBackend() : shared_(std::make_shared<Shared>()) {}

FakeUsbBackend::~FakeUsbBackend() { HoldTransfers(false); }

int FakeUsbBackend::Plug(std::shared_ptr<SimulatedDevice> device, int port) {
  std::lock_guard lock(shared_->mutex);
  if (port < 0) {
    port = 1;
    while (shared_->ports.count(port) != 0) ++port;
  } else if (shared_->ports.count(port) != 0) {
    return -1;
  }
  auto p = std::make_shared<Port>();
  p->device = std::move(device);
  p->number = port;
  p->address = shared_->nextAddress++;
  if (shared_->nextAddress > 127) shared_->nextAddress = 2;
  shared_->ports[port] = std::move(p);
  shared_->changed.notify_all();
  return port;
}

std::shared_ptr<SensorModule> FakeUsbBackend::PlugModule(ModuleConfig config, int port) {
  auto module = std::make_shared<SensorModule>(std::move(config));
  return Plug(module, port) < 0 ? nullptr : module;
}

bool FakeUsbBackend::Unplug(int port) {
  std::lock_guard lock(shared_->mutex);
  const auto it = shared_->ports.find(port);
  if (it == shared_->ports.end()) return false;
  it->second->present = false;
  shared_->ports.erase(it);
  shared_->changed.notify_all();
  return true;
}

void FakeUsbBackend::UnplugAll() {
  std::lock_guard lock(shared_->mutex);
  for (auto& [number, port] : shared_->ports) port->present = false;
  shared_->ports.clear();
  shared_->changed.notify_all();
}

std::vector<std::string> FakeUsbBackend::PresentDevices() {
  std::lock_guard lock(shared_->mutex);
  std::vector<std::string> paths;
  for (const auto& [number, port] : shared_->ports) paths.push_back(PathOf(number));
  return paths;
}

std::unique_ptr<ardenwick::UsbBackendDevice> FakeUsbBackend::Open(const std::string& path) {
  std::lock_guard lock(shared_->mutex);
  for (const auto& [number, port] : shared_->ports) {
    if (PathOf(number) != path) continue;
    if (port->device->Description().OpenFails) return nullptr;
    ++shared_->openHandles;
    ++shared_->opens;
    return std::make_unique<FakeHandle>(shared_, port);
  }
  return nullptr;
}

std::shared_ptr<Cp210xBridge> FakeUsbBackend::PlugBridge(const std::string& usbPath, int partNumber) {
  auto bridge = std::make_shared<Cp210xBridge>(partNumber);
  std::lock_guard lock(shared_->mutex);
  if (shared_->bridges.count(usbPath) != 0) return nullptr;
  auto p = std::make_shared<Port>();
  p->device = bridge;
  p->address = shared_->nextAddress++;
  if (shared_->nextAddress > 127) shared_->nextAddress = 2;
  shared_->bridges[usbPath] = std::move(p);
  return bridge;
}

bool FakeUsbBackend::UnplugBridge(const std::string& usbPath) {
  std::lock_guard lock(shared_->mutex);
  const auto it = shared_->bridges.find(usbPath);
  if (it == shared_->bridges.end()) return false;
  it->second->present = false;
  shared_->bridges.erase(it);
  return true;
}

std::unique_ptr<ardenwick::UsbBackendDevice> FakeUsbBackend::OpenAt(const std::string& usbPath) {
  std::lock_guard lock(shared_->mutex);
  std::shared_ptr<Port> port;
  if (const auto b = shared_->bridges.find(usbPath); b != shared_->bridges.end()) {
    port = b->second;
  } else {
    for (const auto& [number, p] : shared_->ports) {
      if (PathOf(number) == usbPath) port = p;
    }
  }
  if (!port || port->device->Description().OpenFails) return nullptr;
  ++shared_->openHandles;
  ++shared_->opens;
  return std::make_unique<FakeHandle>(shared_, port);
}

int FakeUsbBackend::OpenHandles() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->openHandles;
}

long long FakeUsbBackend::Opens() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->opens;
}

int FakeUsbBackend::Violations() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->violations;
}

void FakeUsbBackend::HoldTransfers(bool hold) {
  std::lock_guard lock(shared_->mutex);
  shared_->hold = hold;
  shared_->changed.notify_all();
}

bool FakeUsbBackend::WaitForHeldTransfers(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] { return shared_->held >= count; });
}

}  // namespace usbsim
