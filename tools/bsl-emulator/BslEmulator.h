#pragma once
// An MSP430 of the 1xx/2xx/4xx families in its ROM bootstrap loader, on the far side of a
// line (normally a pty master), written from TI's published description of the loader's
// serial protocol: synchronisation (0x80, answered 0x90), frames of header 0x80, command,
// length twice, address, length, data and a checksum of inverted exclusive-ors of the
// even and odd bytes; 0x90 acknowledges, 0xA0 refuses, data replies are 0x80, 0, length
// twice, data and checksum.
//
// Memory: RAM 0x0200-0x09FF, the loader's version at 0x0FFA (high byte first), flash
// 0x1100-0xFFFF, where writes only clear bits and the mass erase sets every byte to 0xFF.
// The loader starts locked; the password (32 bytes, compared with 0xFFE0-0xFFFF) unlocks
// writes, reads and loads of the program counter.
//
// The reset and test lines come from the test (SetLine) or from a bridge's latch
// (SetLatch: bit 0 RST, bit 1 TEST). Two falling TEST edges while RST is low, then RST
// rising with TEST low, start the loader; any other rising RST starts the program, which
// says nothing on the line.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace bslemu {

enum class StartMode {
  kEntry,           // the program runs until the lines enter the loader
  kLoader,          // the loader runs from the start; the lines work
  kSwitchDownload,  // the mode switch holds the loader: lines ignored
  kSwitchNormal,    // the mode switch holds the program: lines ignored, no synchronisation
};

struct Faults {
  bool NakMassErase = false;
  int NakWriteBlock = 0;             // the k-th write (1-based) is refused; 0 none
  bool Silent = false;               // nothing is ever answered
  bool BadReplyChecksum = false;     // data replies
  bool UnequalReplyLengths = false;  // data replies
  bool DummyNotZero = false;         // data replies
  bool OverlongReply = false;        // data replies carry 252 bytes
  bool Header70 = false;             // 0x70 instead of every acknowledgement of a command
  int StuckAddress = -1;             // a flash byte that will not program
  int ReplyByteGapMs = 0;            // between the bytes of every reply
  int ReplyMidFrameAfter = 0;        // refuse a frame after this many of its bytes; 0 never
  bool MuteCommands = false;         // synchronises, then never answers a frame
};

struct Config {
  std::uint16_t Version = 0x0111;
  StartMode Start = StartMode::kLoader;
  // Loader version 0x0110: a load of the program counter with 0x0220 runs the patch only
  // when RAM holds these bytes there (else the device runs wild and says nothing), and
  // flash takes writes only through the patch. Address -> bytes.
  std::map<std::uint32_t, std::vector<std::uint8_t>> Patch;
  bool Pacing = false;  // bytes move no faster than a 9600-baud line with parity carries them
  std::uint8_t InitialFlash = 0x00;
  Faults Fault;
};

struct Frame {
  std::uint8_t Command = 0;
  std::uint16_t Address = 0;
  std::uint16_t Length = 0;
  std::vector<std::uint8_t> Data;
  std::uint8_t Answer = 0;  // 0x90, 0xA0, 0x80 (data), 0x70, 0 (silence)
};

class BslEmulator {
 public:
  static constexpr std::uint32_t kRamFirst = 0x0200, kRamLast = 0x09FF;
  static constexpr std::uint32_t kFlashFirst = 0x1100, kFlashLast = 0xFFFF;
  static constexpr std::uint32_t kVersionAddress = 0x0FFA;

  // Takes over `fd` (closed by the destructor; a raw line) and answers on a thread of its own.
  BslEmulator(int fd, Config config);
  ~BslEmulator();
  BslEmulator(const BslEmulator&) = delete;
  BslEmulator& operator=(const BslEmulator&) = delete;

  enum Line { kRst, kTest };
  void SetLine(Line line, bool on);
  void SetLatch(std::uint8_t latch);
  void SetFaults(const Faults& faults);

  std::vector<std::uint8_t> Memory(std::uint32_t first, std::uint32_t count) const;
  std::array<std::uint8_t, 0x10000> WholeMemory() const;
  std::vector<Frame> Frames() const;
  void ClearFrames();
  bool InLoader() const;
  bool Locked() const;
  int LoaderEntries() const;  // by the lines or by a restart
  int ProgramStarts() const;  // rising RST without the entry
  std::vector<std::pair<Line, bool>> LineChanges() const;
  // Waits until `done` holds (checked under the emulator's lock) or `timeout` passes.
  bool WaitFor(const std::function<bool(const BslEmulator&)>& done, std::chrono::milliseconds timeout) const;

 private:
  enum class Parse { kSync, kHeader, kFrame };
  using Clock = std::chrono::steady_clock;

  void Run();
  void Receive(std::uint8_t byte, std::vector<std::uint8_t>& out);
  void Execute(const std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& out);
  void Answer(std::uint8_t code, Frame& f, std::vector<std::uint8_t>& out);
  void DataReply(const std::vector<std::uint8_t>& data, Frame& f, std::vector<std::uint8_t>& out);
  void ChangeLine(Line line, bool on);
  void EnterLoader();
  bool PatchInRam() const;
  void Transmit(const std::vector<std::uint8_t>& bytes);
  void PaceByte(Clock::time_point& lineFree);

  int fd_;
  int wake_[2] = {-1, -1};
  Config config_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::array<std::uint8_t, 0x10000> memory_{};
  bool loader_ = false;
  bool locked_ = true;
  bool running_ = true;  // the loader answers (false: the program, or a device run wild)
  bool patchArmed_ = false;
  bool rst_ = true;
  bool test_ = false;
  int fallingTest_ = 0;
  int entries_ = 0;
  int programStarts_ = 0;
  int writes_ = 0;
  Parse parse_ = Parse::kSync;
  std::vector<std::uint8_t> frame_;
  Clock::time_point lastByte_{};
  std::vector<Frame> frames_;
  std::vector<std::pair<Line, bool>> lineChanges_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The bytes of a TI-TXT text by address (the emulator's own small reader, kept apart
// from the download's so that each checks the other).
std::map<std::uint32_t, std::vector<std::uint8_t>> ReadTiTxtImage(const std::string& text);

}  // namespace bslemu
