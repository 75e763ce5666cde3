#include "tools/usb-simulator/SimulatedDevice.h"

#include <algorithm>
#include <cstring>

namespace usbsim {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A string descriptor holds at most 255 bytes.
std::vector<std::uint8_t> StringDescriptor(const std::u16string& text) {
  const std::size_t units = std::min<std::size_t>(text.size(), 126);
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * units), 3};
  for (std::size_t k = 0; k < units; ++k) Put16(d, static_cast<std::uint16_t>(text[k]));
  return d;
}

}  // namespace

DeviceDescription BulkDeviceDescription(std::uint16_t vendor, std::uint16_t product, std::u16string manufacturer,
                                        std::u16string productName, std::u16string serial) {
  DeviceDescription d;
  d.DeviceDescriptor = {18, 1, 0x10, 0x01, 0, 0, 0, 64};
  Put16(d.DeviceDescriptor, vendor);
  Put16(d.DeviceDescriptor, product);
  Put16(d.DeviceDescriptor, 0x0100);
  d.DeviceDescriptor.insert(d.DeviceDescriptor.end(), {1, 2, 3, 1});
  d.Configs.push_back({9, 2, 32, 0, 1, 1, 0, 0x80, 50,      // configuration 1, bus-powered, 100 mA
                       9, 4, 0, 0, 2, 0xFF, 0, 0, 0,        // interface 0, vendor class, two endpoints
                       7, 5, kBulkIn, 2, 64, 0, 0,          // bulk IN, 64 bytes
                       7, 5, kBulkOut, 2, 64, 0, 0});       // bulk OUT, 64 bytes
  d.Strings[1] = std::move(manufacturer);
  d.Strings[2] = std::move(productName);
  d.Strings[3] = std::move(serial);
  return d;
}

SimulatedDevice::SimulatedDevice(DeviceDescription description) : description_(std::move(description)) {}

int SimulatedDevice::GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t /*language*/,
                                   std::uint8_t* data, std::uint16_t length) const {
  std::vector<std::uint8_t> bytes;
  switch (type) {
    case 1:
      bytes = description_.DeviceDescriptor;
      break;
    case 2:
      if (index >= description_.Configs.size()) return -1;
      bytes = description_.Configs[index];
      break;
    case 3:
      if (auto raw = description_.RawStrings.find(index); raw != description_.RawStrings.end()) {
        bytes = raw->second;
      } else if (index == 0) {
        if (description_.Languages.empty()) return -1;
        const std::size_t count = std::min<std::size_t>(description_.Languages.size(), 126);
        bytes = {static_cast<std::uint8_t>(2 + 2 * count), 3};
        for (std::size_t k = 0; k < count; ++k) Put16(bytes, description_.Languages[k]);
      } else if (auto text = description_.Strings.find(index); text != description_.Strings.end()) {
        bytes = StringDescriptor(text->second);
      } else {
        return -1;
      }
      break;
    default:
      return -1;
  }
  const std::size_t n = std::min<std::size_t>(bytes.size(), length);
  if (n > 0) std::memcpy(data, bytes.data(), n);
  return static_cast<int>(n);
}

int SimulatedDevice::ControlIn(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint8_t*, std::uint16_t) {
  return -1;
}

int SimulatedDevice::ControlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, const std::uint8_t*,
                                std::uint16_t) {
  return -1;
}

ardenwick::UsbTransferResult SimulatedDevice::Out(std::uint8_t /*endpoint*/, const std::uint8_t* /*data*/, int length) {
  return {ardenwick::UsbStatus::kOk, length};
}

ardenwick::UsbTransferResult SimulatedDevice::In(std::uint8_t /*endpoint*/, std::uint8_t* /*data*/, int /*length*/) {
  return {ardenwick::UsbStatus::kTimedOut, 0};
}

}  // namespace usbsim
