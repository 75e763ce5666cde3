/*
 * Plays a chip's serial bootstrap loader on a file descriptor, so that a download program has
 * something to talk to. A worker thread in Run reads bytes and feeds them one at a time to
 * Receive, which assembles frames and passes complete, well-formed ones to Execute. Execute works
 * on the emulated memory and leaves the reply in a buffer that Transmit then writes out. Tests
 * drive the reset and test lines, set faults and read results from their own threads, so mutex_
 * guards the loader state shared with the worker. The private helpers that touch this state expect
 * the mutex to be held already, as it is not recursive.
 */
#include "tools/bsl-emulator/BslEmulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace bslemu {

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kSync = 0x80;
constexpr std::uint8_t kAck = 0x90;
constexpr std::uint8_t kNak = 0xA0;
constexpr std::uint8_t kRxPassword = 0x10;
constexpr std::uint8_t kRxDataBlock = 0x12;
constexpr std::uint8_t kTxDataBlock = 0x14;
constexpr std::uint8_t kMassErase = 0x18;
constexpr std::uint8_t kLoadPc = 0x1A;
constexpr int kMaxFrameData = 254;  // address, length and 250 data bytes
constexpr std::uint32_t kLoaderStart = 0x0C22;
constexpr std::uint32_t kPatchStart = 0x0220;
constexpr std::uint16_t kLastVersionNeedingPatch = 0x0110;
// 11 bits a byte at 9600 baud: start, 8 data, parity, stop.
constexpr auto kByteTime = std::chrono::microseconds(1146);
// A frame that stops for this long is given up, as the loader's own time-out does.
constexpr auto kFrameGiveUp = 500ms;

// CKL inverts the exclusive-or of the bytes at even positions, CKH that of the odd ones.
std::pair<std::uint8_t, std::uint8_t> Checksum(const std::uint8_t* bytes, std::size_t count) {
  // For 80 00 02 02 11 01 the even positions give 80^02^11 = 93, inverted 6C, and the odd ones
  // 00^02^01 = 03, inverted FC. An odd count is treated as if one more byte of 0xFF followed.
  std::uint8_t even = 0, odd = 0;
  for (std::size_t i = 0; i < count; ++i) (i % 2 == 0 ? even : odd) ^= bytes[i];
  if (count % 2 != 0) odd ^= 0xFF;
  return {static_cast<std::uint8_t>(~even), static_cast<std::uint8_t>(~odd)};
}

bool InRam(std::uint32_t a) { return a >= BslEmulator::kRamFirst && a <= BslEmulator::kRamLast; }
bool InFlash(std::uint32_t a) { return a >= BslEmulator::kFlashFirst && a <= BslEmulator::kFlashLast; }

}  // namespace

BslEmulator::BslEmulator(int fd, Config config) : fd_(fd), config_(std::move(config)) {
  // Non-blocking, so that neither a read nor a write can hold the worker where it would not notice
  // stop_.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  // Without the pipe the emulator still stops, only later: Run then polls fd_ alone and looks at
  // stop_ at least every 50 ms while idle.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  for (std::uint32_t a = kFlashFirst; a <= kFlashLast; ++a) memory_[a] = config_.InitialFlash;
  memory_[kVersionAddress] = static_cast<std::uint8_t>(config_.Version >> 8);
  memory_[kVersionAddress + 1] = static_cast<std::uint8_t>(config_.Version & 0xFF);
  loader_ = config_.Start == StartMode::kLoader || config_.Start == StartMode::kSwitchDownload;
  // Started last, because Run uses the memory and the loader state set up above at once.
  thread_ = std::thread(&BslEmulator::Run, this);
}

BslEmulator::~BslEmulator() {
  // Set before the wake-up byte is written, so the worker finds it true however it leaves its
  // wait.
  stop_ = true;
  if (wake_[1] >= 0) {
    const char b = 1;
    (void)!write(wake_[1], &b, 1);
  }
  // The join comes before the closes: the worker must not read or write a descriptor number that
  // is closed or already reused.
  if (thread_.joinable()) thread_.join();
  for (int f : wake_) {
    if (f >= 0) close(f);
  }
  if (fd_ >= 0) close(fd_);
}

void BslEmulator::SetLine(Line line, bool on) {
  std::lock_guard lock(mutex_);
  ChangeLine(line, on);
}

void BslEmulator::SetLatch(std::uint8_t latch) {
  std::lock_guard lock(mutex_);
  // RST is handled before TEST when both differ, so a rising RST is judged with the old TEST
  // level. Going from latch 2 to latch 1 therefore starts the program, as TEST still counts as
  // high.
  const bool rst = latch & 1, test = latch & 2;
  // The bridge sets both pins at once; a change of one is what the device sees.
  if (rst != rst_) ChangeLine(kRst, rst);
  if (test != test_) ChangeLine(kTest, test);
}

void BslEmulator::ChangeLine(Line line, bool on) {
  // Recorded before the mode is looked at, so the list also holds changes that the switch modes
  // ignore.
  lineChanges_.push_back({line, on});
  if (config_.Start == StartMode::kSwitchDownload || config_.Start == StartMode::kSwitchNormal) return;
  if (line == kRst) {
    // Only edges count; repeating a level does nothing. A falling RST restarts the count, then
    // TEST on, off, on, off brings fallingTest_ to 2, and RST rising with TEST low enters the
    // loader. With one falling edge, or TEST left high, the program starts instead.
    if (rst_ && !on) {
      fallingTest_ = 0;
      loader_ = false;  // held in reset
    } else if (!rst_ && on) {
      if (fallingTest_ >= 2 && !test_) {
        EnterLoader();
      } else {
        loader_ = false;
        ++programStarts_;
      }
    }
    rst_ = on;
  } else {
    if (test_ && !on && !rst_) ++fallingTest_;
    test_ = on;
  }
}

// Reached from the lines and from a load of the program counter. Each entry locks the loader
// again, disarms the patch and drops a half-received frame, while memory_ and the write count stay
// as they were.
void BslEmulator::EnterLoader() {
  loader_ = true;
  running_ = true;
  locked_ = true;
  patchArmed_ = false;
  parse_ = Parse::kSync;
  frame_.clear();
  ++entries_;
}

void BslEmulator::SetFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  // Replaces the whole set, so faults left out go back to their defaults. writes_ is not reset:
  // NakWriteBlock counts from the emulator's construction, not from this call.
  config_.Fault = faults;
}

std::vector<std::uint8_t> BslEmulator::Memory(std::uint32_t first, std::uint32_t count) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> bytes;
  // Clipped at the end of memory: 4 bytes from 0xFFFE give a vector of 2.
  for (std::uint32_t a = first; a < first + count && a < memory_.size(); ++a) bytes.push_back(memory_[a]);
  return bytes;
}

std::array<std::uint8_t, 0x10000> BslEmulator::WholeMemory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

std::vector<Frame> BslEmulator::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void BslEmulator::ClearFrames() {
  std::lock_guard lock(mutex_);
  frames_.clear();
}

bool BslEmulator::InLoader() const {
  std::lock_guard lock(mutex_);
  return loader_ && running_;
}

bool BslEmulator::Locked() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

int BslEmulator::LoaderEntries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

int BslEmulator::ProgramStarts() const {
  std::lock_guard lock(mutex_);
  return programStarts_;
}

std::vector<std::pair<BslEmulator::Line, bool>> BslEmulator::LineChanges() const {
  std::lock_guard lock(mutex_);
  return lineChanges_;
}

bool BslEmulator::WaitFor(const std::function<bool(const BslEmulator&)>& done,
                          std::chrono::milliseconds timeout) const {
  const auto end = Clock::now() + timeout;
  // The condition runs without the mutex held, since the accessors it calls lock it themselves. It
  // is tried at least once, even with a zero timeout.
  while (!done(*this)) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool BslEmulator::PatchInRam() const {
  // An empty patch counts as absent; otherwise the loop would find no difference and report it
  // present.
  if (config_.Patch.empty()) return false;
  for (const auto& [address, bytes] : config_.Patch) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (address + i >= memory_.size() || memory_[address + i] != bytes[i]) return false;
    }
  }
  return true;
}

void BslEmulator::PaceByte(Clock::time_point& lineFree) {
  const auto now = Clock::now();
  // A byte takes its full time from the end of the previous one or from now, whichever is later,
  // so an idle line earns no credit for a faster burst.
  lineFree = std::max(lineFree, now) + kByteTime;
  std::this_thread::sleep_until(lineFree);
}

void BslEmulator::Transmit(const std::vector<std::uint8_t>& bytes) {
  int gapMs = 0;
  {
    // Read once, so one reply keeps one gap throughout, and the lock is released before the slow
    // sending so that tests can still query the emulator.
    std::lock_guard lock(mutex_);
    gapMs = config_.Fault.ReplyByteGapMs;
  }
  Clock::time_point lineFree{};
  for (std::size_t i = 0; i < bytes.size() && !stop_; ++i) {
    if (i > 0 && gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    if (config_.Pacing) PaceByte(lineFree);
    for (;;) {
      const ssize_t n = write(fd_, &bytes[i], 1);
      if (n == 1 || stop_) break;
      // A full line or an interrupted call is retried after a wait of up to 20 ms; on another
      // error the rest of the reply is dropped.
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, 20);
    }
  }
}

void BslEmulator::Run() {
  Clock::time_point lineFree{};
  std::uint8_t buffer[256];
  while (!stop_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, wake_[0] >= 0 ? 2 : 1, 50) <= 0) continue;
    if (fds[1].revents != 0) break;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      // Nobody holds the far end: rest a little rather than spin on its hang-up.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) std::this_thread::sleep_for(10ms);
      continue;
    }
    for (ssize_t i = 0; i < n && !stop_; ++i) {
      if (config_.Pacing) PaceByte(lineFree);
      std::vector<std::uint8_t> out;
      {
        // The lock covers the handling of a single byte and is gone before Transmit. Input that
        // arrives during a reply waits until the reply has been written.
        std::lock_guard lock(mutex_);
        Receive(buffer[i], out);
      }
      if (!out.empty()) Transmit(out);
    }
  }
}

void BslEmulator::Receive(std::uint8_t byte, std::vector<std::uint8_t>& out) {
  // Bytes are swallowed here without touching the parser, so nothing received while the loader is
  // off counts towards a later frame.
  if (!loader_ || !running_ || config_.Fault.Silent) return;
  const auto now = Clock::now();
  // The late byte itself is not lost: it goes on into the switch and may be the synchronisation
  // that opens the next exchange.
  if (parse_ != Parse::kSync && now - lastByte_ > kFrameGiveUp) {
    parse_ = Parse::kSync;
    frame_.clear();
  }
  lastByte_ = now;
  switch (parse_) {
    case Parse::kSync:
      // Every frame needs its own synchronisation: 0x80 is answered 0x90, and the next 0x80 is the
      // frame's header. This reply bypasses Answer, so Header70 does not alter it.
      if (byte == kSync) {
        out.push_back(kAck);
        parse_ = Parse::kHeader;
      }
      return;
    case Parse::kHeader:
      if (byte == kSync) {
        frame_.assign(1, byte);
        parse_ = Parse::kFrame;
      } else {
        parse_ = Parse::kSync;
      }
      return;
    case Parse::kFrame:
      break;
  }
  frame_.push_back(byte);
  const int midFrame = config_.Fault.ReplyMidFrameAfter;
  // The header is already in frame_, so the size here is at least 2 and frame_[1] exists. A
  // setting of 1 could never match and is excluded.
  if (midFrame > 1 && frame_.size() == static_cast<std::size_t>(midFrame)) {
    Frame f;
    f.Command = frame_[1];
    Answer(kNak, f, out);
    frames_.push_back(std::move(f));
    parse_ = Parse::kSync;
    frame_.clear();
    return;
  }
  if (frame_.size() == 4) {
    const int l1 = frame_[2], l2 = frame_[3];
    // The length counts address and length fields (4 bytes) plus data, so 4 means no data. Execute
    // relies on this check when it reads frame[4] to frame[7].
    if (l1 != l2 || l1 < 4 || l1 > kMaxFrameData || l1 % 2 != 0) {
      Frame f;
      f.Command = frame_[1];
      Answer(kNak, f, out);
      frames_.push_back(std::move(f));
      parse_ = Parse::kSync;
      frame_.clear();
    }
    return;
  }
  // Four leading bytes, the counted part and two checksum bytes: a password frame has length 36 (4
  // + 32) and is complete at 42.
  if (frame_.size() >= 4 && frame_.size() == 4u + frame_[2] + 2u) {
    if (config_.Fault.MuteCommands) {
      Frame f;
      // The frame is still recorded, with Answer left at 0, so a test can see that it arrived.
      f.Command = frame_[1];
      frames_.push_back(std::move(f));
      parse_ = Parse::kSync;
      frame_.clear();
      return;
    }
    Execute(frame_, out);
    parse_ = Parse::kSync;
    frame_.clear();
  }
}

void BslEmulator::Answer(std::uint8_t code, Frame& f, std::vector<std::uint8_t>& out) {
  if (code == kAck && config_.Fault.Header70) code = 0x70;
  f.Answer = code;
  out.push_back(code);
}

void BslEmulator::DataReply(const std::vector<std::uint8_t>& data, Frame& f, std::vector<std::uint8_t>& out) {
  const Faults& fault = config_.Fault;
  std::vector<std::uint8_t> payload = data;
  // 252 is more than the 250 bytes a read may ask for, yet still fits the one-byte length.
  if (fault.OverlongReply) payload.resize(252, 0x3F);
  const auto n = static_cast<std::uint8_t>(payload.size());
  std::vector<std::uint8_t> reply{kSync, static_cast<std::uint8_t>(fault.DummyNotZero ? 1 : 0), n,
                                  static_cast<std::uint8_t>(fault.UnequalReplyLengths ? n + 2 : n)};
  reply.insert(reply.end(), payload.begin(), payload.end());
  // Computed over the header as sent, so a wrong dummy or length byte still carries a matching
  // checksum and only the chosen fault shows.
  auto [low, high] = Checksum(reply.data(), reply.size());
  if (fault.BadReplyChecksum) low ^= 0x55;
  reply.push_back(low);
  reply.push_back(high);
  f.Answer = kSync;
  out.insert(out.end(), reply.begin(), reply.end());
}

void BslEmulator::Execute(const std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& out) {
  const std::size_t body = 4u + frame[2];
  Frame f;
  f.Command = frame[1];
  // Low byte first: 20 02 is address 0x0220. The fields are copied into f because EnterLoader
  // clears frame_, which the frame parameter refers to.
  f.Address = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
  f.Length = static_cast<std::uint16_t>(frame[6] | frame[7] << 8);
  f.Data.assign(frame.begin() + 8, frame.begin() + static_cast<std::ptrdiff_t>(body));
  const auto [low, high] = Checksum(frame.data(), body);
  const bool needsPatch = config_.Version <= kLastVersionNeedingPatch;
  const std::uint32_t a = f.Address;
  const std::uint32_t len = f.Length;

  auto nak = [&] { Answer(kNak, f, out); };
  if (frame[body] != low || frame[body + 1] != high) {
    nak();
  } else {
    switch (f.Command) {
      case kRxPassword: {
        bool match = f.Data.size() == 32;
        for (std::size_t i = 0; match && i < 32; ++i) match = memory_[0xFFE0 + i] == f.Data[i];
        // A wrong password leaves the lock as it was; it does not lock an unlocked loader.
        if (match) locked_ = false;
        match ? Answer(kAck, f, out) : nak();
        break;
      }
      case kMassErase:
        if (config_.Fault.NakMassErase) {
          nak();
          break;
        }
        // Needs no password. It also wipes 0xFFE0-0xFFFF, so afterwards 32 bytes of 0xFF unlock
        // the loader.
        for (std::uint32_t x = kFlashFirst; x <= kFlashLast; ++x) memory_[x] = 0xFF;
        Answer(kAck, f, out);
        break;
      case kRxDataBlock: {
        // The patch serves one block: it is disarmed whether this write succeeds or not, and must
        // be armed again before the next. Refused writes count in writes_ too.
        const bool through = patchArmed_;
        patchArmed_ = false;
        ++writes_;
        bool ok = !locked_ && writes_ != config_.Fault.NakWriteBlock && a % 2 == 0 && len % 2 == 0 &&
                  len == f.Data.size() && a + len <= 0x10000;
        // The whole range is checked before a byte is stored, so a refused block changes nothing.
        // Four bytes at 0x09FE are refused outright, since 0x0A00 is neither RAM nor flash.
        for (std::uint32_t i = 0; ok && i < len; ++i) {
          ok = InRam(a + i) || (InFlash(a + i) && (!needsPatch || through));
        }
        if (!ok) {
          nak();
          break;
        }
        for (std::uint32_t i = 0; i < len; ++i) {
          const std::uint32_t x = a + i;
          // RAM takes the value as it is. Flash can only lose bits: 0x0F over 0xF0 leaves 0x00. A
          // stuck address is skipped but the block is still acknowledged, so only reading back
          // reveals it.
          if (InRam(x)) {
            memory_[x] = f.Data[i];
          } else if (static_cast<int>(x) != config_.Fault.StuckAddress) {
            memory_[x] &= f.Data[i];  // programming only clears bits
          }
        }
        Answer(kAck, f, out);
        break;
      }
      case kTxDataBlock: {
        patchArmed_ = false;
        // Unlike writes, reads are not limited to RAM and flash, which lets the version bytes be
        // read.
        if (locked_ || a % 2 != 0 || len % 2 != 0 || len > 250 || a + len > 0x10000) {
          nak();
          break;
        }
        DataReply(std::vector<std::uint8_t>(memory_.begin() + a, memory_.begin() + a + len), f, out);
        break;
      }
      case kLoadPc:
        if (locked_) {
          nak();
          break;
        }
        Answer(kAck, f, out);
        // The acknowledgement is queued first, as the jump may silence the loader. With running_
        // false, only a new entry through the lines brings it back.
        if (a == kLoaderStart) {
          EnterLoader();
        } else if (a == kPatchStart && needsPatch && PatchInRam()) {
          patchArmed_ = true;  // the patch takes the next command and returns to the loader
        } else {
          running_ = false;  // off into the program, or into whatever RAM holds
        }
        break;
      default:
        nak();
        break;
    }
  }
  // Refused frames are recorded as well, with the answer they got.
  frames_.push_back(std::move(f));
}

std::map<std::uint32_t, std::vector<std::uint8_t>> ReadTiTxtImage(const std::string& text) {
  std::map<std::uint32_t, std::vector<std::uint8_t>> image;
  std::istringstream in(text);
  std::string line;
  std::uint32_t address = 0;
  std::vector<std::uint8_t>* section = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == 'q') break;
    if (!line.empty() && line[0] == '@') {
      address = static_cast<std::uint32_t>(std::stoul(line.substr(1), nullptr, 16));
      // Pointers into a std::map stay valid when other keys are added. A repeated address
      // continues its earlier section.
      section = &image[address];
      continue;
    }
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      // Bytes ahead of the first @ line go to address 0. A token that does not start as a hex
      // number makes stoul throw.
      if (section == nullptr) section = &image[address];
      section->push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
  }
  return image;
}

}  // namespace bslemu
