#include "ardenwick/Cp210x.h"

#include <memory>

namespace ardenwick {

namespace {

constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorRequest = 0xFF;
constexpr std::uint16_t kPartNumberValue = 0x370B;
constexpr std::uint16_t kLatchWriteValue = 0x37E1;
constexpr unsigned kTimeoutMs = 1000;

// The device at `usbPath`, when it is a bridge; `status` says why not otherwise.
std::unique_ptr<UsbBackendDevice> OpenBridge(const std::string& usbPath, int& status) {
  status = kCp210xDeviceNotFound;
  if (usbPath.empty()) return nullptr;
  const std::shared_ptr<UsbBackend> backend = ActiveBackend();
  if (!backend) return nullptr;
  std::unique_ptr<UsbBackendDevice> device = backend->OpenAt(usbPath);
  if (!device) return nullptr;
  // A vendor request means something else to another maker's device.
  std::uint8_t descriptor[18] = {};
  const int got = device->ControlIn(0x80, 6, 0x0100, 0, descriptor, sizeof descriptor, kTimeoutMs);
  const auto vendor = static_cast<std::uint16_t>(descriptor[8] | descriptor[9] << 8);
  const auto product = static_cast<std::uint16_t>(descriptor[10] | descriptor[11] << 8);
  if (got < 12 || descriptor[1] != 1 || vendor != kCp210xVendorId || product != kCp210xProductId) {
    device->Close();
    status = kCp210xNotABridge;
    return nullptr;
  }
  status = kCp210xSuccess;
  return device;
}

}  // namespace

UsbSetupPacket Cp210xPartNumberRequest() { return {kVendorIn, kVendorRequest, kPartNumberValue, 0, 1}; }

UsbSetupPacket Cp210xLatchWriteRequest(std::uint8_t mask, std::uint8_t latch) {
  return {kVendorOut, kVendorRequest, kLatchWriteValue, static_cast<std::uint16_t>(latch << 8 | mask), 0};
}

int Cp210xGetPartNumber(const std::string& usbPath, std::uint8_t& partNumber) {
  try {
    int status = 0;
    std::unique_ptr<UsbBackendDevice> device = OpenBridge(usbPath, status);
    if (!device) return status;
    const UsbSetupPacket s = Cp210xPartNumberRequest();
    std::uint8_t part = 0;
    const int got = device->ControlIn(s.RequestType, s.Request, s.Value, s.Index, &part, s.Length, kTimeoutMs);
    device->Close();
    if (got != 1) return kCp210xRequestFailed;
    partNumber = part;
    return kCp210xSuccess;
  } catch (...) {
    return kCp210xRequestFailed;
  }
}

int Cp210xWriteLatch(const std::string& usbPath, std::uint8_t mask, std::uint8_t latch) {
  try {
    int status = 0;
    std::unique_ptr<UsbBackendDevice> device = OpenBridge(usbPath, status);
    if (!device) return status;
    const UsbSetupPacket s = Cp210xLatchWriteRequest(mask, latch);
    const int sent = device->ControlOut(s.RequestType, s.Request, s.Value, s.Index, nullptr, 0, kTimeoutMs);
    device->Close();
    return sent == 0 ? kCp210xSuccess : kCp210xRequestFailed;
  } catch (...) {
    return kCp210xRequestFailed;
  }
}

}  // namespace ardenwick
