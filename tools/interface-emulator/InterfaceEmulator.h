#pragma once
// The interface as a device on the far side of a line (normally a pty master): it answers
// the receiver's commands, streams samples at the configured interval, serves its logger
// memory and scope blocks, and can misbehave on request.
#include "tools/interface-emulator/InterfaceFrames.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace emulator {

// Ways in which the line or the device misbehaves. Frames are the device's replies and
// sample frames; bytes handed to `InterfaceEmulator::Send` go out as they are.
struct FaultSwitches {
  std::string JunkBeforeFrame;        // sent before every frame; keep "{" and "[" out of it
  bool SplitFrames = false;           // every byte of a frame in a write of its own
  int SplitPauseMicroseconds = 300;   // between those writes, so that the reader sees pieces
  bool BadCheckByte = false;          // data frames carry a check byte that does not match
  int BadCheckByteOnDataFrame = 0;    // only the k-th data frame from these faults on does; 0 none
  bool OverlongBeforeFrame = false;   // an unclosed frame longer than the receiver's buffer first
  bool Silent = false;                // commands are read and recorded, no frame is sent
  long long HangUpAfterFrames = -1;   // the line is hung up after this many frames; -1 never
};

// Value of a channel (0-based) in sample set `sample` of the run (0-based).
using ValueGenerator = std::function<double(int channel, long long sample)>;

struct EmulatorConfig {
  int Model = kTarn;
  std::vector<int> SensorIds{0, 0, 0, 0};    // channels 0, 1, ...; 4 to 6 are reported
  int SetSize = 3;                           // values of a streamed set: 3, 4 or 6
  std::vector<std::vector<double>> Values;   // sample sets in channel order, repeated
  ValueGenerator Generator;                  // when Values is empty; a slow wave without either
  bool Pacing = false;                       // no faster than the line carries the bytes
  int Baud = 115200;                         // of that line, 10 bits a byte
  double Speed = 1.0;                        // the device's clock runs this many times faster
  int Gates = 1;                             // gates present: 1 the first, 2 the second, 3 both
  int GateHighMs = 20;                       // the gate signal: "1" for this long,
  int GateLowMs = 30;                        // then "0" for this long
  std::vector<MemoryItem> TarnItems;         // recordings in the Tarn memory at power-on
  std::optional<MemoryItem> MirelRecording;  // the recording of a Mirel model at power-on
  FaultSwitches Faults;
};

// What the device has been told, for tests and for the person at the console.
struct DeviceState {
  int Mode = 1;                 // 0 digital check, 1 analog input, 2 gate timing, 3 scope
  bool Running = false;         // streaming (or recording, or uploading)
  bool HighSpeed = false;       // Ostra III's high-speed mode
  bool Recording = false;       // recording into the logger memory
  double Interval = 0.1;        // s
  int StopCount = 0;            // Ostra III: sample sets of a run; 0 none
  long long SetsSent = 0;       // sample sets of the current run
  std::vector<int> Ranges;      // range codes, channel 0 first
  std::vector<int> GateEnables;
  int GateCount = 1;            // rising edges per measured period
  int DigitalOutputs = 0;
  int ScopeIntervalCode = 400;
  std::array<bool, 8> ZeroOn{};
};

class InterfaceEmulator {
 public:
  // Takes over `fd`, makes the line raw (no echo, no CR translation) and starts answering
  // on a thread of its own.
  InterfaceEmulator(int fd, EmulatorConfig config);
  ~InterfaceEmulator();
  InterfaceEmulator(const InterfaceEmulator&) = delete;
  InterfaceEmulator& operator=(const InterfaceEmulator&) = delete;

  // Commands received, each as written ("S{12,0.200}"), oldest first.
  std::vector<std::string> Commands() const;
  void ClearCommands();
  bool WaitForCommand(std::string_view command, std::chrono::milliseconds timeout) const;
  bool WaitForCommandCount(std::size_t count, std::chrono::milliseconds timeout) const;

  long long FramesSent() const;
  bool WaitForFramesSent(long long count, std::chrono::milliseconds timeout) const;
  // Write calls that carried bytes; a split frame takes one per byte.
  long long LineWrites() const;
  DeviceState State() const;

  void SetFaults(const FaultSwitches& faults);
  // A sensor plugged in or pulled out.
  void SetSensorIds(std::vector<int> ids);
  // Bytes down the line as they are (paced, never faulted), after what is already queued.
  void Send(std::string bytes);
  // One "{" and more than 1056 bytes without a close bracket.
  void SendOverlongFrame();
  // Closes the line, as when the cable is pulled; returns once it is closed.
  void HangUp();
  bool IsHungUp() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Outgoing {
    std::string bytes;
    bool frame = true;      // a reply or sample frame (faults apply, counted)
    bool dataFrame = false;  // ends in a check byte
  };
  enum class Stream { kNone, kValueSets, kHighSpeedBlocks, kRecordingInternally, kUpload, kGateStates, kGateTiming };

  void Run();
  void Transmit(std::vector<Outgoing>& out, const FaultSwitches& faults);
  bool WriteLine(std::string_view bytes);
  bool PauseUntil(Clock::time_point until);
  void CloseLine();
  void Wake();

  // Under mutex_.
  void Handle(const std::string& command, std::vector<Outgoing>& out);
  void HandleMemory(const std::vector<std::string>& args, std::vector<Outgoing>& out);
  void StreamDue(Clock::time_point now, std::vector<Outgoing>& out);
  void StartStream(Clock::time_point now);
  void StopStream(std::vector<Outgoing>& out);
  void FinishTarnMirelRecording(Clock::time_point now, std::vector<Outgoing>& out);
  void Fail(std::vector<Outgoing>& out);
  Clock::duration DeviceTime(double seconds) const;
  double Value(int channel, long long sample) const;
  std::vector<int> StreamChannels() const;
  std::vector<int> MemoryChannels(const MemoryItem& item) const;
  double MemoryValue(const MemoryItem& item, long long index) const;
  std::string HighSpeedBlock(long long first, long long sets, const std::vector<int>& channels) const;
  long long HighSpeedSets(long long remaining, std::size_t channelCount) const;
  bool TarnFamily() const { return config_.Model == kTarn; }
  bool MirelFamily() const { return config_.Model >= kMirel && config_.Model <= kOstra; }

  int fd_;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  EmulatorConfig config_;
  DeviceState state_;
  std::vector<std::string> commands_;
  std::deque<Outgoing> outbox_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hangUpRequested_{false};
  std::atomic<bool> hungUp_{false};
  std::atomic<long long> framesSent_{0};
  std::atomic<long long> lineWrites_{0};
  // Data frames sent since the faults were last set (thread only; reset under mutex_).
  long long dataFramesSinceFaults_ = 0;

  // Device state of the thread, under mutex_.
  Stream stream_ = Stream::kNone;
  Clock::time_point nextDue_{};
  long long sample_ = 0;       // next sample set of the run
  long long gateMs_ = 0;       // the gate signal's clock
  std::array<double, 8> zeroOffset_{};
  Clock::time_point recordStart_{};
  long long recorded_ = 0;     // Ostra III: sets recorded internally
  long long uploadNext_ = 0;
  bool memRecording_ = false;  // Tarn, Mirel: recording into the logger memory
  Clock::time_point memStart_{};
  int memHighInterval_ = 1;
  // A new recording takes the slot after the highest in use.
  std::array<std::optional<MemoryItem>, 16> tarnSlots_{};
  int newestSlot_ = 0;
  std::optional<MemoryItem> mirel_;
  long long scopeSamples_ = 0;
  long long scopeBase_ = 0;

  // Line pacing, thread only.
  Clock::time_point lineFree_{};

  std::thread thread_;
};

}  // namespace emulator
