#pragma once
// A USB sensor module as its firmware behaves: it takes the library's packets on bulk OUT
// 0x04, answers the identification query, streams one value packet per IN read while
// started, and keeps what it was told (mode, interval, range, calibration registers).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/usb-simulator/ModulePackets.h"
#include "tools/usb-simulator/SimulatedDevice.h"

namespace usbsim {

inline constexpr std::uint16_t kModuleVendor = 0x0547;
inline constexpr std::uint16_t kModuleProduct = 0x1003;
inline constexpr std::uint16_t kOtherProduct = 0x2131;  // a device of the class that is no module

// Value of the n-th value packet of a run (n from 0 at every start).
using ValueGenerator = std::function<double(long long n)>;

struct ModuleConfig {
  int SensorId = 1;            // reported as the id text 1000 + id ("1042" for 42)
  std::string IdText{};        // reported as it is instead, when not empty ("0421", "42")
  ValueGenerator Values{};     // without one: 20.000, 20.125, 20.250, ...
  int Decimals = 3;            // of the value texts
  bool Silent = false;         // takes packets, never answers
  int ReplyChunk = 64;         // an IN read gives at most this many bytes
  // A read with nothing to send waits this long for something (a packet of the library that
  // makes an answer, or a start) before it times out, as a real module's read waits out the
  // library's time-out (1000 ms). 0: it times out at once.
  int ReadTimeoutMs = 0;
  std::u16string Serial = u"SM000001";
};

struct ModuleState {
  int InputMode = -1;          // parameter of the last 2001; -1 none yet
  int IntervalMs = -1;         // payload of the last 2002
  bool Running = false;        // 2000 with 1 until 2000 with 0
  int Range = -1;              // parameter of the last 1007
  std::map<int, std::string> CalibrationRegisters;  // 1008: register to payload ("" for none)
  std::map<int, std::string> ExtendedRegisters;     // 9998: register to payload
  int CalibrationWrites = 0;   // 1008 register 100, the end of a calibration write
  int Identifications = 0;     // 1003 queries
  long long ValuesSent = 0;    // value packets, all runs
  int BadPackets = 0;          // checksum or fields wrong: ignored
  int ReadsWaiting = 0;        // reads waiting now for something to send
  int ReadsHeld = 0;           // reads held now with their bytes (HoldReads)
  std::vector<std::string> Packets;  // bodies of the good packets, oldest first
};

class SensorModule : public SimulatedDevice {
 public:
  explicit SensorModule(ModuleConfig config = {});

  ModuleState State() const;
  // Waits until `done` holds for the state; false when `timeout` passed first.
  bool WaitFor(const std::function<bool(const ModuleState&)>& done, std::chrono::milliseconds timeout) const;

  void SetSensorId(int id);
  void SetIdText(std::string text);
  void SetSilent(bool silent);
  void SetValues(ValueGenerator values);
  // While held, a read that has bytes to give takes them and then waits until released: a
  // value on its way while the library acts.
  void HoldReads(bool hold);

  ardenwick::UsbTransferResult Out(std::uint8_t endpoint, const std::uint8_t* data, int length) override;
  ardenwick::UsbTransferResult In(std::uint8_t endpoint, std::uint8_t* data, int length) override;
  void Reset() override;

 private:
  void Handle(const ModulePacket& packet);  // under mutex_
  std::string IdText() const;               // under mutex_

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ModuleConfig config_;
  ModuleState state_;
  std::string incoming_;  // bytes from the library not yet ending in a packet
  std::string outgoing_;  // bytes for the library not yet read
  long long runValues_ = 0;
  bool holdReads_ = false;
};

// A device of the class (vendor 0x0547) that is not a sensor module.
std::shared_ptr<SimulatedDevice> MakeOtherClassDevice();

}  // namespace usbsim
