#pragma once
// The two requests the system makes of a CP210x USB-to-UART bridge: its part number, and a
// write of its GPIO latch, through which the interface's reset and test lines are driven.
// They are vendor requests on endpoint 0 of the bridge at a USB path; they claim no
// interface, so the kernel's serial driver keeps the tty, and they go only to a device
// whose descriptor says 10c4:ea60.
#include <cstdint>
#include <string>

#include "ardenwick/UsbBackend.h"

namespace ardenwick {

inline constexpr std::uint16_t kCp210xVendorId = 0x10c4;
inline constexpr std::uint16_t kCp210xProductId = 0xea60;

// A control request's setup packet.
struct UsbSetupPacket {
  std::uint8_t RequestType = 0;
  std::uint8_t Request = 0;
  std::uint16_t Value = 0;
  std::uint16_t Index = 0;
  std::uint16_t Length = 0;
};

// Vendor in, request 0xFF, value 0x370B: one byte, the part number.
UsbSetupPacket Cp210xPartNumberRequest();
// Vendor out, request 0xFF, value 0x37E1, index latch << 8 | mask: the bits of `mask` take
// the values of `latch`.
UsbSetupPacket Cp210xLatchWriteRequest(std::uint8_t mask, std::uint8_t latch);

// Results, as the bridge's runtime library gives them: 0 success.
enum Cp210xStatus : int {
  kCp210xSuccess = 0,
  kCp210xDeviceNotFound = 1,  // nothing at the path, or it cannot be opened
  kCp210xNotABridge = 2,      // the device there is no 10c4:ea60
  kCp210xRequestFailed = 3,
};

// The bridge's part number (3: it has the GPIO latch).
ARDENWICK_CPP_API int Cp210xGetPartNumber(const std::string& usbPath, std::uint8_t& partNumber);
// Sets the latch bits of `mask` to those of `latch`.
ARDENWICK_CPP_API int Cp210xWriteLatch(const std::string& usbPath, std::uint8_t mask, std::uint8_t latch);

}  // namespace ardenwick
