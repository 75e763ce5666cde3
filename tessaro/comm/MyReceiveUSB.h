#pragma once
// The receive thread of the USB sensor modules (device kind 1): up to four modules opened
// through the USB_ functions, their sensors identified, one value per module collected per
// polling pass while a measurement runs, and modules noticed when plugged in or pulled out.
// The senders that start, pause, stop, range and calibrate the modules run on the
// caller's thread and only write packets; the outcome shows in what the loop collects.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tessaro/comm/MyReceiveThread.h"
#include "tessaro/comm/UsbPacketQueue.h"
#include "tessaro/comm/ZeroResult.h"

namespace tessaro {

struct DeviceInfo;

// One module's read buffer, queued bytes and last packet. Used by the USB thread only.
struct CMyUSBModule : UsbPacketQueue {
  explicit CMyUSBModule(int index) : Index(index) {}
  int Index = 0;
  std::array<std::uint8_t, kUsbPacketBufferSize> ReadBuffer{};
};

class CMyReceiveUSB final : public CMyReceiveThread {
 public:
  static constexpr int kModuleLimit = 4;
  // Polling passes between two plug checks.
  static constexpr int kPlugCheckPasses = 101;

  static CMyUIThread* CreateObject();
  ~CMyReceiveUSB() override;

  // The four module records are made with the receiver, before its loop can start.
  CMyReceiveUSB();

  // Opens the modules with the handshake around it. Returns 1.
  int OpenDevice();
  void CloseDevice();
  int CheckOpen() const;
  // Measurement and settings of the modules.
  void ResetSampleCount();
  int StartDevice(int flag);
  void PauseDevice();
  void StopDevice(int flag);
  void RequestEventCheck();
  void ZeroSettingMode(int module, int on);
  // Writes the calibration registers of `module`: kind 0 off, 1 to 3 from the points.
  // Not computed when the coefficients cannot be sent (nothing goes out); not delivered
  // when the module is not there or did not take a packet (the writing stops there, and
  // the modules are looked for again at the first plug check after zero setting).
  ZeroResult SetZeroValue(int module, int calibrationKind, float value);
  void SetRangeSetting(const int* codes);
  // Point `point` (0 to 3) of a calibration: the reference and the value measured now.
  void SetCalibrationPoint(int point, float reference, float measured);

  // The sensor-list entries of `ids` copied into channels 0..count-1 whose sensor changed;
  // the event code and the new module's sound by KnownModules. 1 when modules were added.
  int IdentifySensors(int count, const int* ids);
  // One value set of `count` modules at sample index `index`; the next index or -1.
  int StoreSample(int count, int index, const float* values);

  // The work of one identification pass and of one polling pass after its pause, as the
  // loop runs them; public so that a benchmark can run passes without the pauses.
  void Identify();
  void PollModules(DeviceInfo& device);

  std::atomic<int> IdentifyPending{0};
  std::atomic<int> Queried{0};
  std::atomic<int> TriggerArmed{0};
  std::atomic<int> ModuleCount{0};
  std::atomic<int> Running{0};
  std::atomic<int> Request{0};
  std::atomic<int> QueryCode{0};
  std::atomic<int> QueryParameter{0};
  std::atomic<int> ZeroModule{0};
  std::atomic<int> KnownModules{0};
  std::array<std::atomic<int>, kModuleLimit> PreviousIds{};
  std::array<std::atomic<float>, kModuleLimit> CalibrationReference{};
  std::array<std::atomic<float>, kModuleLimit> CalibrationMeasured{};
  std::atomic<int> KeepOpen{0};  // the thread keeps the modules open and reopens them
  std::atomic<int> Opening{0};   // 1 while the thread itself is opening them

  // Passes that ended since the loop began, for waiting on the loop in tests.
  std::atomic<long long> Passes{0};

 protected:
  // 1 ms, then the module work of the pass.
  void ActivePass() override;

 private:
  static DeviceInfo* Device();
  // Opening and closing without the handshake: the caller holds the pass or cleared Active.
  void OpenModules();
  void CloseModules();
  // Opens again when the core wants the modules open; Opening brackets it.
  void ReopenIfKept();
  void ModulePass();
  // A polling pass of the run `run` (a value of runGeneration_ taken before the pass looked
  // at the run state): its set is stored only while that run lasts.
  void Poll(DeviceInfo& device, unsigned run);
  void PollRun(DeviceInfo& device, unsigned run);
  void PlugCheck();
  // Writes one packet to every module below ModuleCount; false when it could not be built.
  bool SendToAll(int code, int parameter, int payloadType, float value);
  void PlayNewSensorSound(int sensorId);

  std::array<std::unique_ptr<CMyUSBModule>, kModuleLimit> Modules;
  std::array<std::uint8_t, kUsbPacketBufferSize> PacketBuffer{};  // the loop's own packets
  // Devices of the class present at the last open: the plug check compares with this, not
  // with the modules kept, so that a device that is no module, or a fifth module, does not
  // make it reopen on every check.
  std::atomic<int> presentAtOpen_{0};
  // Modules kept by the last open, at most four: the count that indexes module records.
  std::atomic<int> keptAtOpen_{0};
  // A change in the present devices seen while a measurement ran: the first plug check
  // after the stop reopens even when the count is back where it was (a module pulled out
  // and plugged in again holds a new handle).
  std::atomic<int> plugChanged_{0};
  // Counts the stops. A stop does not wait for a polling pass, which may sit in a read for
  // up to the read time-out of each module: the pass compares the run it began in, under
  // storeLock_, before it stores, and the stop changes the run and resets the count under
  // the same lock, so that no set of the ended run lands behind the reset count.
  std::atomic<unsigned> runGeneration_{0};
  std::mutex storeLock_;
  int plugCounter_ = 0;
  // The ids of the last identification, kept from pass to pass (the loop's ids).
  std::array<int, kModuleLimit> loopIds_{};
  bool replugMark_ = false;
};

}  // namespace tessaro
