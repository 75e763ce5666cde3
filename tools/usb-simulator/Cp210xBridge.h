#pragma once
// A CP210x USB-to-UART bridge as the firmware upgrade sees it on endpoint 0: it tells its
// part number and keeps its GPIO latch. Every latch write is kept, and handed on to a
// listener (an emulated microcontroller whose reset and test lines hang on the latch).
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "tools/usb-simulator/SimulatedDevice.h"

namespace usbsim {

class Cp210xBridge : public SimulatedDevice {
 public:
  struct LatchWrite {
    std::uint8_t Mask = 0;
    std::uint8_t Value = 0;
    std::uint8_t LatchAfter = 0;
  };
  using LatchListener = std::function<void(std::uint8_t latch)>;

  explicit Cp210xBridge(int partNumber = 3);

  void SetPartNumber(int partNumber);
  // Part-number requests fail (the device stalls them).
  void SetPartNumberFails(bool fails);
  std::uint8_t Latch() const;
  std::vector<LatchWrite> LatchWrites() const;
  // Called after each write with the whole latch, outside the bridge's lock.
  void SetLatchListener(LatchListener listener);

  int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length) override;
  int ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 const std::uint8_t* data, std::uint16_t length) override;

 private:
  mutable std::mutex mutex_;
  int partNumber_;
  bool partNumberFails_ = false;
  std::uint8_t latch_ = 0xFF;  // the bridge's GPIO pins come up high
  std::vector<LatchWrite> writes_;
  LatchListener listener_;
};

}  // namespace usbsim
