#pragma once
// A USB device of the simulator: its descriptors, strings and what it does with transfers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ardenwick/UsbBackend.h"

namespace usbsim {

inline constexpr std::uint8_t kBulkIn = 0x83;
inline constexpr std::uint8_t kBulkOut = 0x04;

struct DeviceDescription {
  std::vector<std::uint8_t> DeviceDescriptor;            // 18 bytes
  std::vector<std::vector<std::uint8_t>> Configs;        // whole configuration descriptors
  std::vector<std::uint16_t> Languages{0x0409};          // string descriptor 0; empty: none
  std::map<std::uint8_t, std::u16string> Strings;        // by string index
  std::map<std::uint8_t, std::vector<std::uint8_t>> RawStrings;  // sent as they are, before Strings
  bool OpenFails = false;                                // as for a device the user may not open
};

// A device of `vendor` and `product` with one configuration, one interface and 64-byte
// bulk endpoints IN 0x83 and OUT 0x04; strings 1, 2 and 3 are the three texts.
DeviceDescription BulkDeviceDescription(std::uint16_t vendor, std::uint16_t product, std::u16string manufacturer,
                                        std::u16string productName, std::u16string serial);

class SimulatedDevice {
 public:
  explicit SimulatedDevice(DeviceDescription description);
  virtual ~SimulatedDevice() = default;

  const DeviceDescription& Description() const { return description_; }

  // GET_DESCRIPTOR: the bytes copied into `data`, at most `length`; -1 for one it has not.
  int GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t language, std::uint8_t* data,
                    std::uint16_t length) const;

  // Bulk transfers. By default OUT takes everything and IN times out.
  virtual ardenwick::UsbTransferResult Out(std::uint8_t endpoint, const std::uint8_t* data, int length);
  virtual ardenwick::UsbTransferResult In(std::uint8_t endpoint, std::uint8_t* data, int length);
  virtual void Reset() {}
  // Requests on endpoint 0 other than GET_DESCRIPTOR: by default the device stalls (-1).
  // In: the bytes copied into `data`; out: the bytes taken from it.
  virtual int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length);
  virtual int ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         const std::uint8_t* data, std::uint16_t length);

 private:
  const DeviceDescription description_;
};

}  // namespace usbsim
