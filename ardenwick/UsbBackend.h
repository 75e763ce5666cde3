#pragma once
// What Ardenwick needs of the machine's USB stack: the present devices of the class and,
// for an open device, standard requests on endpoint 0 and transfers. The real backend is
// libusb; tests install a simulated one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define ARDENWICK_CPP_API __attribute__((visibility("default")))

namespace ardenwick {

inline constexpr std::uint16_t kClassVendorId = 0x0547;
inline constexpr std::uint16_t kModuleProductId = 0x1003;

enum class UsbStatus {
  kOk = 0,
  kTimedOut,  // nothing came within the time-out; the request has been cancelled
  kStalled,
  kNoDevice,  // unplugged
  kFailed,
};

struct UsbTransferResult {
  UsbStatus Status = UsbStatus::kFailed;
  int Transferred = 0;  // bytes moved, also by a transfer that failed part-way
};

// One open device. Each call may come from any thread; transfers on different endpoints
// may run at the same time.
class UsbBackendDevice {
 public:
  virtual ~UsbBackendDevice() = default;
  // A request from device to host on endpoint 0: standard (type 0x80) or vendor (0xC0).
  // Returns the bytes received into `data`, at most `length`, or -1.
  virtual int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) = 0;
  // A request from host to device on endpoint 0 (a vendor request, type 0x40). It claims no
  // interface, so a kernel driver bound to the device keeps it. Returns the bytes sent
  // from `data` (0 for none), or -1.
  virtual int ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         const std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) {
    (void)requestType, (void)request, (void)value, (void)index, (void)data, (void)length, (void)timeoutMs;
    return -1;
  }
  // One bulk or interrupt transfer (by `attributes`); the direction is bit 7 of `endpoint`.
  virtual UsbTransferResult Transfer(std::uint8_t endpoint, std::uint8_t attributes, std::uint8_t* data, int length,
                                     unsigned timeoutMs) = 0;
  virtual std::uint8_t Address() = 0;
  virtual bool Reset() = 0;
  // Releases the device; false when it could not be released cleanly (it counts as
  // closed either way). Called once, before destruction.
  virtual bool Close() = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // The paths of the present devices of vendor kClassVendorId, in an order that stays the
  // same while nothing is plugged or pulled.
  virtual std::vector<std::string> PresentDevices() = 0;
  // Opens the device at `path`; null when it is gone or cannot be opened.
  virtual std::unique_ptr<UsbBackendDevice> Open(const std::string& path) = 0;
  // Opens the device at a USB path ("1-2.4": the bus, then the ports from the root, as
  // sysfs names the device's folder), whatever its vendor; null when none is there.
  virtual std::unique_ptr<UsbBackendDevice> OpenAt(const std::string& usbPath) {
    (void)usbPath;
    return nullptr;
  }
};

// The backend the USB_ functions use (libusb unless one was set); null only when libusb
// cannot start.
ARDENWICK_CPP_API std::shared_ptr<UsbBackend> ActiveBackend();

// Closes whatever the USB_ functions hold open and makes them use `backend` from now on;
// null goes back to libusb.
ARDENWICK_CPP_API void UseBackend(std::shared_ptr<UsbBackend> backend);

}  // namespace ardenwick
