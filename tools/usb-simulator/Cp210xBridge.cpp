#include "tools/usb-simulator/Cp210xBridge.h"

namespace usbsim {

namespace {

constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorRequest = 0xFF;
constexpr std::uint16_t kPartNumberValue = 0x370B;
constexpr std::uint16_t kLatchWriteValue = 0x37E1;

DeviceDescription BridgeDescription() {
  DeviceDescription d;
  d.DeviceDescriptor = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xc4, 0x10, 0x60, 0xea, 0x00, 0x01, 1, 2, 3, 1};
  d.Configs.push_back({9, 2, 32, 0, 1, 1, 0, 0x80, 50,   // configuration 1
                       9, 4, 0, 0, 2, 0xFF, 0, 0, 2,     // interface 0, vendor class
                       7, 5, 0x81, 2, 64, 0, 0,          // bulk IN
                       7, 5, 0x01, 2, 64, 0, 0});        // bulk OUT
  d.Strings[1] = u"Silicon Labs";
  d.Strings[2] = u"CP2103 USB to UART Bridge Controller";
  d.Strings[3] = u"0001";
  return d;
}

}  // namespace

Cp210xBridge::Cp210xBridge(int partNumber) : SimulatedDevice(BridgeDescription()), partNumber_(partNumber) {}

void Cp210xBridge::SetPartNumber(int partNumber) {
  std::lock_guard lock(mutex_);
  partNumber_ = partNumber;
}

void Cp210xBridge::SetPartNumberFails(bool fails) {
  std::lock_guard lock(mutex_);
  partNumberFails_ = fails;
}

std::uint8_t Cp210xBridge::Latch() const {
  std::lock_guard lock(mutex_);
  return latch_;
}

std::vector<Cp210xBridge::LatchWrite> Cp210xBridge::LatchWrites() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void Cp210xBridge::SetLatchListener(LatchListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

int Cp210xBridge::ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t,
                            std::uint8_t* data, std::uint16_t length) {
  std::lock_guard lock(mutex_);
  if (requestType != kVendorIn || request != kVendorRequest || value != kPartNumberValue) return -1;
  if (partNumberFails_ || length < 1) return -1;
  data[0] = static_cast<std::uint8_t>(partNumber_);
  return 1;
}

int Cp210xBridge::ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             const std::uint8_t*, std::uint16_t length) {
  LatchListener listener;
  std::uint8_t latch = 0;
  {
    std::lock_guard lock(mutex_);
    if (requestType != kVendorOut || request != kVendorRequest || value != kLatchWriteValue || length != 0) return -1;
    const auto mask = static_cast<std::uint8_t>(index & 0xFF);
    const auto state = static_cast<std::uint8_t>(index >> 8);
    latch_ = static_cast<std::uint8_t>((latch_ & ~mask) | (state & mask));
    writes_.push_back({mask, state, latch_});
    latch = latch_;
    listener = listener_;
  }
  if (listener) listener(latch);
  return 0;
}

}  // namespace usbsim
