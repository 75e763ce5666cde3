#include "tools/interface-emulator/InterfaceEmulator.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <numbers>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace emulator {
namespace {

using namespace std::chrono_literals;

// Longer than the receiver's reassembly buffer, so that a receiver that does not bound
// its frame would write past it.
constexpr std::size_t kOverlongLength = kReassemblyLimit + 64;
// A write that makes no progress for this long is given up: a line without a listener
// loses its bytes, and the device must not hang on it.
constexpr auto kWriteGiveUp = 2s;
// How long the device rests when nobody holds the other end of the line, so that it does
// not spin on the hang-up condition while it waits for the next open.
constexpr auto kIdleRest = 20ms;
// How long a hang-up waits for the receiver to read what was already sent.
constexpr auto kDrainBeforeHangUp = 1s;
constexpr auto kArrivalGrace = 50ms;

std::string OverlongFrame() {
  std::string bytes = "{";
  while (bytes.size() < kOverlongLength) bytes += "0123456789";
  return bytes;
}

std::vector<std::string> SplitArguments(const std::string& command) {
  // "S{" ... "}" around comma-separated fields.
  std::vector<std::string> fields(1);
  for (std::size_t i = 2; i + 1 < command.size(); ++i) {
    if (command[i] == ',') fields.emplace_back();
    else fields.back().push_back(command[i]);
  }
  return fields;
}

double DefaultWave(int channel, long long sample) {
  // A slow sine per channel, rounded to what the wire carries.
  const double phase = 2.0 * std::numbers::pi * static_cast<double>(sample % 100) / 100.0;
  return std::round((1.0 + channel + 0.5 * std::sin(phase)) * 10000.0) / 10000.0;
}

}  // namespace

InterfaceEmulator::InterfaceEmulator(int fd, EmulatorConfig config) : fd_(fd), config_(std::move(config)) {
  // The receiver configures its own end; until it does, a fresh pty echoes what the device
  // sends back to the device and turns CR into LF.
  termios attributes{};
  if (tcgetattr(fd_, &attributes) == 0) {
    cfmakeraw(&attributes);
    tcsetattr(fd_, TCSANOW, &attributes);
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;

  if (config_.SetSize != 4 && config_.SetSize != 6) config_.SetSize = 3;
  if (config_.Baud <= 0) config_.Baud = 115200;
  if (!(config_.Speed > 0.0)) config_.Speed = 1.0;
  for (const MemoryItem& item : config_.TarnItems) {
    if (item.Number < 1 || item.Number > 16) continue;
    tarnSlots_[static_cast<std::size_t>(item.Number - 1)] = item;
    newestSlot_ = item.Number;
  }
  mirel_ = config_.MirelRecording;
  thread_ = std::thread(&InterfaceEmulator::Run, this);
}

InterfaceEmulator::~InterfaceEmulator() {
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

// ---- Public ---------------------------------------------------------------------------

std::vector<std::string> InterfaceEmulator::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void InterfaceEmulator::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

bool InterfaceEmulator::WaitForCommand(std::string_view command, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
  });
}

bool InterfaceEmulator::WaitForCommandCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
}

long long InterfaceEmulator::FramesSent() const { return framesSent_.load(); }

bool InterfaceEmulator::WaitForFramesSent(long long count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return framesSent_.load() >= count; });
}

long long InterfaceEmulator::LineWrites() const { return lineWrites_.load(); }

DeviceState InterfaceEmulator::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void InterfaceEmulator::SetFaults(const FaultSwitches& faults) {
  std::lock_guard lock(mutex_);
  config_.Faults = faults;
  dataFramesSinceFaults_ = 0;
}

void InterfaceEmulator::SetSensorIds(std::vector<int> ids) {
  std::lock_guard lock(mutex_);
  config_.SensorIds = std::move(ids);
}

void InterfaceEmulator::Send(std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    outbox_.push_back({std::move(bytes), false, false});
  }
  Wake();
}

void InterfaceEmulator::SendOverlongFrame() { Send(OverlongFrame()); }

void InterfaceEmulator::HangUp() {
  hangUpRequested_ = true;
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, 5s, [&] { return hungUp_.load(); });
}

bool InterfaceEmulator::IsHungUp() const { return hungUp_.load(); }

// ---- The device's thread --------------------------------------------------------------

void InterfaceEmulator::Wake() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
  }
}

void InterfaceEmulator::CloseLine() {
  // A pty's hang-up discards what the other side has not read yet; let the frames already
  // sent arrive first, so that a hang-up after n frames delivers exactly n. Written bytes
  // reach the slave's input queue through a kernel work item, so the queue is watched
  // until it has held bytes (or a short grace has passed) and then until it is empty.
  char slave[128];
  if (fd_ >= 0 && ptsname_r(fd_, slave, sizeof slave) == 0) {
    const int peek = open(slave, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const auto start = Clock::now();
    bool seen = false;
    int queued = 0;
    while (peek >= 0 && Clock::now() - start < kDrainBeforeHangUp && ioctl(peek, FIONREAD, &queued) == 0) {
      seen = seen || queued > 0;
      if (queued == 0 && (seen || Clock::now() - start > kArrivalGrace)) break;
      std::this_thread::sleep_for(1ms);
    }
    if (peek >= 0) close(peek);
  }
  {
    std::lock_guard lock(mutex_);
    hungUp_ = true;  // before the other side can see it: it may ask at once
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    stream_ = Stream::kNone;
    state_.Running = false;
  }
  changed_.notify_all();
}

void InterfaceEmulator::Run() {
  std::string pending;  // a command under way, from its "S"
  std::vector<Outgoing> out;
  // The faults in force when a frame was made apply to it, whatever is switched meanwhile.
  FaultSwitches faults;
  char buffer[512];
  while (!stop_) {
    if (hangUpRequested_) {
      CloseLine();
      return;
    }
    int timeoutMs = 50;
    {
      std::lock_guard lock(mutex_);
      faults = config_.Faults;
      while (!outbox_.empty()) {
        out.push_back(std::move(outbox_.front()));
        outbox_.pop_front();
      }
      if (state_.Running && stream_ != Stream::kNone) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextDue_ - Clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, timeoutMs));
      }
    }
    Transmit(out, faults);
    if (stop_ || hangUpRequested_) continue;

    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      while (read(wake_[0], buffer, sizeof buffer) > 0) {
      }
    }
    bool nobodyListening = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        faults = config_.Faults;
        for (ssize_t i = 0; i < n; ++i) {
          const char c = buffer[i];
          if (pending.empty()) {
            if (c == 'S') pending = "S";
          } else if (pending.size() == 1) {
            pending = c == '{' ? "S{" : (c == 'S' ? "S" : "");
          } else {
            pending.push_back(c);
            if (c == '}') {
              commands_.push_back(pending);
              Handle(pending, out);
              pending.clear();
            } else if (pending.size() > 128) {
              pending.clear();  // longer than any command: noise
            }
          }
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        nobodyListening = true;
      }
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
      nobodyListening = true;
    }
    changed_.notify_all();
    Transmit(out, faults);
    if (nobodyListening) PauseUntil(Clock::now() + kIdleRest);
    {
      std::lock_guard lock(mutex_);
      faults = config_.Faults;
      StreamDue(Clock::now(), out);
    }
    Transmit(out, faults);
  }
}

void InterfaceEmulator::Transmit(std::vector<Outgoing>& out, const FaultSwitches& faults) {
  if (out.empty()) return;
  for (Outgoing& o : out) {
    if (stop_ || hangUpRequested_ || fd_ < 0) break;
    if (!o.frame) {
      WriteLine(o.bytes);
      continue;
    }
    if (faults.Silent) continue;
    if (o.dataFrame) {
      long long k = 0;
      {
        std::lock_guard lock(mutex_);
        k = ++dataFramesSinceFaults_;
      }
      const bool bad = faults.BadCheckByte || (faults.BadCheckByteOnDataFrame > 0 && k == faults.BadCheckByteOnDataFrame);
      if (bad && o.bytes.size() >= 4) o.bytes[o.bytes.size() - 4] ^= 0x5A;
    }
    if (faults.OverlongBeforeFrame) WriteLine(OverlongFrame());
    if (!faults.JunkBeforeFrame.empty()) WriteLine(faults.JunkBeforeFrame);
    if (faults.SplitFrames) {
      for (std::size_t i = 0; i < o.bytes.size(); ++i) {
        if (!WriteLine(std::string_view(o.bytes).substr(i, 1))) break;
        PauseUntil(Clock::now() + std::chrono::microseconds(faults.SplitPauseMicroseconds));
      }
    } else {
      WriteLine(o.bytes);
    }
    const long long sent = ++framesSent_;
    {
      std::lock_guard lock(mutex_);  // so that a waiter cannot miss the count
    }
    changed_.notify_all();
    if (faults.HangUpAfterFrames >= 0 && sent >= faults.HangUpAfterFrames) {
      hangUpRequested_ = true;
      break;
    }
  }
  out.clear();
}

bool InterfaceEmulator::WriteLine(std::string_view bytes) {
  // Paced, a piece goes out when its last byte would have arrived over the line, so that
  // the bytes never arrive sooner than a real line could carry them.
  const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / config_.Baud);
  const std::size_t piece = config_.Pacing ? 16 : bytes.size();
  for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
    std::string_view part = bytes.substr(offset, piece);
    if (config_.Pacing) {
      lineFree_ = std::max(lineFree_, Clock::now()) + byteTime * static_cast<long long>(part.size());
      if (!PauseUntil(lineFree_)) return false;
    }
    auto lastProgress = Clock::now();
    while (!part.empty()) {
      if (fd_ < 0) return false;
      const ssize_t n = write(fd_, part.data(), part.size());
      if (n > 0) {
        ++lineWrites_;
        part.remove_prefix(static_cast<std::size_t>(n));
        lastProgress = Clock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;  // nobody listening: the bytes are lost
      if (stop_ || hangUpRequested_ || Clock::now() - lastProgress > kWriteGiveUp) return false;
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
      poll(fds, 2, 50);
    }
  }
  return true;
}

bool InterfaceEmulator::PauseUntil(Clock::time_point until) {
  char buffer[64];
  for (;;) {
    if (stop_ || hangUpRequested_) return false;
    const auto now = Clock::now();
    if (now >= until) return true;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    const timespec wait{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    pollfd fd{wake_[0], POLLIN, 0};
    if (ppoll(&fd, 1, &wait, nullptr) > 0) {
      // Queued bytes wait for the main loop, which looks at the outbox on every pass.
      while (read(wake_[0], buffer, sizeof buffer) > 0) {
      }
    }
  }
}

// ---- Commands (under mutex_) -------------------------------------------------------------

void InterfaceEmulator::Fail(std::vector<Outgoing>& out) {
  // Only the Tarn reports a command it cannot carry out.
  if (TarnFamily()) out.push_back({EncodeStatus('0')});
}

void InterfaceEmulator::Handle(const std::string& command, std::vector<Outgoing>& out) {
  const std::vector<std::string> args = SplitArguments(command);
  auto has = [&](std::size_t i) { return i < args.size() && !args[i].empty(); };
  auto arg = [&](std::size_t i) { return has(i) ? platform::StrToLong(args[i]) : 0; };
  const auto now = Clock::now();

  switch (has(0) ? arg(0) : -1) {
    case 10:
      if (!has(1)) return Fail(out);
      switch (arg(1)) {
        case 0:
          StopStream(out);
          return;
        case 1:
          if (has(2)) {
            // Ostra III hands over what it recorded, from the given set on.
            if (config_.Model != kOstraIII || arg(2) < 0) return Fail(out);
            if (arg(2) < recorded_) {
              stream_ = Stream::kUpload;
              uploadNext_ = arg(2);
              state_.Running = true;
              nextDue_ = now;
            }
            return;
          }
          if (!memRecording_) StartStream(now);
          return;
        case 3:
          out.push_back({EncodeModelReply(config_.Model)});
          return;
        default:
          return Fail(out);
      }
    case 11:
      if (!has(1) || arg(1) < 0 || arg(1) > 3) return Fail(out);
      state_.Mode = arg(1);
      if (state_.Running && stream_ != Stream::kUpload) StartStream(now);
      return;
    case 12: {
      const double interval = has(1) ? platform::StrToDouble(args[1]) : 0.0;
      if (!std::isfinite(interval) || interval <= 0.0) return Fail(out);
      state_.Interval = interval;
      if (has(2)) state_.StopCount = std::max(0, arg(2));
      return;
    }
    case 16:
      switch (has(1) ? arg(1) : -1) {
        case 0:
          out.push_back({EncodeGatePresence((config_.Gates & 1) != 0, (config_.Gates & 2) != 0)});
          return;
        case 1:
          state_.GateEnables.clear();
          for (std::size_t i = 2; i < args.size(); ++i) state_.GateEnables.push_back(arg(i));
          return;
        case 2:
          state_.GateCount = std::max(1, arg(2));
          return;
        default:
          return Fail(out);
      }
    case 20: {
      const std::string reply = EncodeSensorIds(config_.SensorIds);
      if (reply.empty()) return Fail(out);
      out.push_back({reply});
      return;
    }
    case 21:
      if (args.size() < 4) return Fail(out);
      state_.Ranges.clear();
      for (std::size_t i = 1; i < args.size(); ++i) state_.Ranges.push_back(arg(i));
      return;
    case 22: {
      const int channel = arg(1);
      if (!has(1) || !has(2) || channel < 0 || channel >= static_cast<int>(zeroOffset_.size())) return Fail(out);
      const bool on = arg(2) == 1;
      const auto c = static_cast<std::size_t>(channel);
      // The device zeroes the channel at the value it reads now.
      zeroOffset_[c] = 0.0;
      if (on) zeroOffset_[c] = Value(channel, sample_);
      state_.ZeroOn[c] = on;
      return;
    }
    case 50:
      if (!has(1)) return Fail(out);
      state_.DigitalOutputs = arg(1);
      return;
    case 80:
      return HandleMemory(args, out);
    case 82: {
      // Tarn, Mirel and Ostra record into their memory; the interval is in 0.1 ms.
      const int tenths = arg(2);
      if (config_.Model == kOstraIII || !has(2) || tenths < 1 || tenths > 49 || memRecording_) return Fail(out);
      if (TarnFamily() && tarnSlots_.back()) return Fail(out);  // no slot after the highest in use
      StopStream(out);
      memRecording_ = true;
      memStart_ = now;
      memHighInterval_ = tenths;
      state_.Recording = true;
      return;
    }
    case 88:
      switch (has(1) ? arg(1) : -1) {
        case 0:
          return;
        case 1:
          if (arg(2) < 1) return Fail(out);
          scopeBase_ += scopeSamples_;  // a new sweep shows new values
          scopeSamples_ = 10LL * arg(2);
          return;
        case 2: {
          const long long first = arg(2);
          const int count = arg(3);
          if (first < 0 || count < 1 || count > static_cast<int>(kMaxFrameValues)) return Fail(out);
          const std::vector<int> channels = StreamChannels();
          const auto e = static_cast<long long>(channels.size());
          std::vector<double> values;
          for (long long p = first; p < first + count; ++p) {
            values.push_back(Value(channels[static_cast<std::size_t>(p % e)], scopeBase_ + p / e));
          }
          out.push_back({EncodeDataFrame(config_.Model, values), true, true});
          return;
        }
        default:
          return Fail(out);
      }
    case 89:
      if (!has(1)) return Fail(out);
      state_.ScopeIntervalCode = arg(1);
      out.push_back({EncodeStatus('4')});  // the new interval is in effect
      return;
    case 146:
      if (config_.Model != kOstraIII || !has(1)) return Fail(out);
      state_.HighSpeed = arg(1) == 1;
      return;
    default:
      return Fail(out);
  }
}

void InterfaceEmulator::HandleMemory(const std::vector<std::string>& args, std::vector<Outgoing>& out) {
  auto has = [&](std::size_t i) { return i < args.size() && !args[i].empty(); };
  auto arg = [&](std::size_t i) { return has(i) ? platform::StrToLong(args[i]) : 0; };
  if (config_.Model == kOstraIII) return;  // records internally, without this vocabulary
  const int sub = has(1) ? arg(1) : -1;

  if (sub == 0) {
    if (memRecording_) FinishTarnMirelRecording(Clock::now(), out);
    return;
  }
  if (MirelFamily()) {
    const int packets = mirel_ ? (mirel_->Samples + 29) / 30 : 0;
    if ((sub == 1 || sub == 3) && mirel_) {
      out.push_back({EncodeMemoryInformation(*mirel_, packets)});
    } else if (sub == 4 && mirel_ && arg(2) >= 0 && arg(2) < packets) {
      std::vector<double> values;
      for (long long i = 30LL * arg(2); i < std::min<long long>(30LL * arg(2) + 30, mirel_->Samples); ++i) {
        values.push_back(MemoryValue(*mirel_, i));
      }
      out.push_back({EncodeDataFrame(config_.Model, values), true, true});
    }
    return;
  }

  auto slot = [&](int number) -> std::optional<MemoryItem>* {
    return number >= 1 && number <= 16 ? &tarnSlots_[static_cast<std::size_t>(number - 1)] : nullptr;
  };
  switch (sub) {
    case 1:
      if (auto* s = slot(newestSlot_); s && *s) return out.push_back({EncodeItemHeader(**s)});
      return Fail(out);
    case 10: {
      std::array<bool, 16> used{};
      for (std::size_t i = 0; i < used.size(); ++i) used[i] = tarnSlots_[i].has_value();
      out.push_back({EncodeSlotFlags(used)});
      return;
    }
    case 11:
      if (auto* s = slot(arg(2)); s && *s) return out.push_back({EncodeItemHeader(**s)});
      return Fail(out);
    case 12: {
      const long long first = arg(2);
      const int count = arg(3);
      if (first < 0 || count < 1 || count > static_cast<int>(kMaxFrameValues)) return Fail(out);
      std::vector<double> values;
      for (long long p = first; p < first + count; ++p) {
        // Slot n owns the packets from (n - 1) x 3126 on, one value each.
        const auto* s = slot(static_cast<int>(p / kTarnSlotPackets) + 1);
        const long long offset = p % kTarnSlotPackets;
        values.push_back(s && *s && offset < (*s)->Samples ? MemoryValue(**s, offset) : 0.0);
      }
      out.push_back({EncodeDataFrame(config_.Model, values), true, true});
      return;
    }
    case 13:
      for (auto& s : tarnSlots_) s.reset();
      return;
    case 14:
      if (auto* s = slot(arg(2))) {
        s->reset();
        return out.push_back({EncodeStatus('1')});
      }
      return Fail(out);
    default:
      return Fail(out);
  }
}

void InterfaceEmulator::FinishTarnMirelRecording(Clock::time_point now, std::vector<Outgoing>& out) {
  memRecording_ = false;
  state_.Recording = false;
  const double elapsed = std::chrono::duration<double>(now - memStart_).count() * config_.Speed;
  const long long sets = std::max(1LL, static_cast<long long>(elapsed / (memHighInterval_ * 0.0001)));
  MemoryItem item;
  item.HighInterval = memHighInterval_;
  const auto id = [&](std::size_t c) { return c < config_.SensorIds.size() ? config_.SensorIds[c] : 0; };
  item.SensorA = id(0);
  item.SensorB = id(1);
  item.SensorC = id(2);
  const auto values = sets * static_cast<long long>(MemoryChannels(item).size());
  if (TarnFamily()) {
    // One slot's packets; a longer recording is cut there.
    item.Samples = static_cast<int>(std::min<long long>(values, kTarnSlotPackets));
    // The slot after the highest in use: the receiver takes the highest listed item for
    // the recording just made.
    const auto highest = std::find_if(tarnSlots_.rbegin(), tarnSlots_.rend(), [](const auto& s) { return s.has_value(); });
    const auto next = static_cast<std::size_t>(tarnSlots_.rend() - highest);
    if (next >= tarnSlots_.size()) return Fail(out);
    item.Number = static_cast<int>(next) + 1;
    tarnSlots_[next] = item;
    newestSlot_ = item.Number;
    out.push_back({EncodeStatus('1')});
  } else {
    item.Samples = static_cast<int>(std::min<long long>(values, 50000));
    mirel_ = item;
    out.push_back({EncodeStatusCode(9)});  // the recording can be read
  }
}

// ---- Streaming (under mutex_) -------------------------------------------------------------

InterfaceEmulator::Clock::duration InterfaceEmulator::DeviceTime(double seconds) const {
  const double real = std::max(seconds / config_.Speed, 0.0001);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(real));
}

double InterfaceEmulator::Value(int channel, long long sample) const {
  double v = 0.0;
  if (!config_.Values.empty()) {
    const auto& row = config_.Values[static_cast<std::size_t>(sample % static_cast<long long>(config_.Values.size()))];
    if (channel >= 0 && static_cast<std::size_t>(channel) < row.size()) v = row[static_cast<std::size_t>(channel)];
  } else if (config_.Generator) {
    v = config_.Generator(channel, sample);
  } else {
    v = DefaultWave(channel, sample);
  }
  if (channel >= 0 && static_cast<std::size_t>(channel) < zeroOffset_.size()) v -= zeroOffset_[static_cast<std::size_t>(channel)];
  return v;
}

std::vector<int> InterfaceEmulator::StreamChannels() const {
  // Interleaved blocks carry the channels 0..3 that have a sensor; with none, channel 0.
  std::vector<int> channels;
  for (std::size_t c = 0; c < 4 && c < config_.SensorIds.size(); ++c) {
    if (config_.SensorIds[c] != 0) channels.push_back(static_cast<int>(c));
  }
  if (channels.empty()) channels.push_back(0);
  return channels;
}

std::vector<int> InterfaceEmulator::MemoryChannels(const MemoryItem& item) const {
  std::vector<int> channels;
  const int ids[] = {item.SensorA, item.SensorB, item.SensorC};
  for (int c = 0; c < 3; ++c) {
    if (ids[c] != 0) channels.push_back(c);
  }
  if (channels.empty()) channels.push_back(0);
  return channels;
}

double InterfaceEmulator::MemoryValue(const MemoryItem& item, long long index) const {
  const std::vector<int> channels = MemoryChannels(item);
  const auto e = static_cast<long long>(channels.size());
  return Value(channels[static_cast<std::size_t>(index % e)], index / e);
}

long long InterfaceEmulator::HighSpeedSets(long long remaining, std::size_t channelCount) const {
  // A block of 3, 4 or 6 values has the length of a fixed value set and would be taken
  // for one; shorter blocks avoid those lengths where they can.
  long long sets = std::min<long long>(static_cast<long long>(kMaxBlockValues / channelCount), remaining);
  auto clashes = [&](long long n) {
    const long long v = n * static_cast<long long>(channelCount);
    return v == 3 || v == 4 || v == 6;
  };
  while (sets > 1 && clashes(sets)) --sets;
  return sets;
}

std::string InterfaceEmulator::HighSpeedBlock(long long first, long long sets, const std::vector<int>& channels) const {
  std::vector<double> values;
  for (long long s = first; s < first + sets; ++s) {
    for (int c : channels) values.push_back(Value(c, s));
  }
  return EncodeValueSet(static_cast<char>('0' + state_.Mode), values);
}

void InterfaceEmulator::StartStream(Clock::time_point now) {
  sample_ = 0;
  state_.SetsSent = 0;
  state_.Running = true;
  const auto interval = static_cast<float>(state_.Interval);
  const bool ostraHighSpeed = config_.Model == kOstraIII && state_.HighSpeed;
  switch (state_.Mode) {
    case 0:
      stream_ = Stream::kGateStates;
      nextDue_ = now + DeviceTime(kGateStatesPerFrame * 0.001);
      return;
    case 2:
      stream_ = Stream::kGateTiming;
      nextDue_ = now + DeviceTime(state_.GateCount * (config_.GateHighMs + config_.GateLowMs) * 0.001);
      return;
    case 3:
      stream_ = Stream::kNone;  // the scope answers block requests only
      return;
    default:
      break;
  }
  if (ostraHighSpeed && interval < 0.005f) {
    stream_ = Stream::kRecordingInternally;
    state_.Recording = true;
    recordStart_ = now;
    recorded_ = 0;
    nextDue_ = now + DeviceTime((state_.StopCount > 0 ? state_.StopCount : 65536) * state_.Interval);
  } else if (ostraHighSpeed && interval <= 0.02f) {
    stream_ = Stream::kHighSpeedBlocks;
    const auto sets = HighSpeedSets(LLONG_MAX, StreamChannels().size());
    nextDue_ = now + DeviceTime(static_cast<double>(sets) * state_.Interval);
  } else {
    stream_ = Stream::kValueSets;
    const long long sets = config_.SetSize == 6 ? static_cast<long long>(6 / StreamChannels().size()) : 1;
    nextDue_ = now + DeviceTime(static_cast<double>(sets) * state_.Interval);
  }
}

void InterfaceEmulator::StopStream(std::vector<Outgoing>& out) {
  if (stream_ == Stream::kRecordingInternally) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - recordStart_).count() * config_.Speed;
    recorded_ = static_cast<long long>(elapsed / state_.Interval);
    if (state_.StopCount > 0) recorded_ = std::min<long long>(recorded_, state_.StopCount);
    state_.Recording = false;
    out.push_back({EncodeRecordedCount(static_cast<int>(recorded_), static_cast<int>(StreamChannels().size()))});
  }
  stream_ = Stream::kNone;
  state_.Running = false;
}

void InterfaceEmulator::StreamDue(Clock::time_point now, std::vector<Outgoing>& out) {
  if (!state_.Running || stream_ == Stream::kNone || now < nextDue_) return;
  const long long stopAt = config_.Model == kOstraIII && state_.StopCount > 0 ? state_.StopCount : LLONG_MAX;
  const char mode = static_cast<char>('0' + state_.Mode);
  Clock::duration period{};

  switch (stream_) {
    case Stream::kValueSets: {
      std::vector<double> values;
      long long sets = 1;
      if (config_.SetSize == 6) {
        // Six values interleaved over the channels that carry a sensor, whole sets only.
        const std::vector<int> channels = StreamChannels();
        sets = static_cast<long long>(6 / channels.size());
        for (long long s = 0; s < sets; ++s) {
          for (int c : channels) values.push_back(Value(c, sample_ + s));
        }
        values.resize(6, 0.0);
      } else {
        for (int c = 0; c < config_.SetSize; ++c) values.push_back(Value(c, sample_));
      }
      out.push_back({EncodeValueSet(mode, values)});
      sample_ += sets;
      period = DeviceTime(static_cast<double>(sets) * state_.Interval);
      break;
    }
    case Stream::kHighSpeedBlocks: {
      const std::vector<int> channels = StreamChannels();
      const long long sets = HighSpeedSets(stopAt - sample_, channels.size());
      out.push_back({HighSpeedBlock(sample_, sets, channels)});
      sample_ += sets;
      period = DeviceTime(static_cast<double>(HighSpeedSets(stopAt - sample_, channels.size())) * state_.Interval);
      break;
    }
    case Stream::kRecordingInternally:
      // The stop count is reached: tell the receiver how much there is to fetch.
      recorded_ = state_.StopCount > 0 ? state_.StopCount : 65536;
      state_.Recording = false;
      out.push_back({EncodeRecordedCount(static_cast<int>(recorded_), static_cast<int>(StreamChannels().size()))});
      stream_ = Stream::kNone;
      state_.Running = false;
      return;
    case Stream::kUpload: {
      // Back to back, as fast as the line takes them.
      const std::vector<int> channels = StreamChannels();
      const long long sets = HighSpeedSets(recorded_ - uploadNext_, channels.size());
      out.push_back({HighSpeedBlock(uploadNext_, sets, channels)});
      uploadNext_ += sets;
      if (uploadNext_ >= recorded_) {
        stream_ = Stream::kNone;
        state_.Running = false;
      }
      nextDue_ = now;
      return;
    }
    case Stream::kGateStates: {
      std::string states;
      const long long cycle = std::max(1, config_.GateHighMs + config_.GateLowMs);
      for (int i = 0; i < kGateStatesPerFrame; ++i, ++gateMs_) {
        states.push_back(gateMs_ % cycle < config_.GateHighMs ? '1' : '0');
      }
      out.push_back({EncodeGateStates(states)});
      period = DeviceTime(kGateStatesPerFrame * 0.001);
      break;
    }
    case Stream::kGateTiming: {
      const double ms = state_.GateCount * (config_.GateHighMs + config_.GateLowMs);
      const double values[] = {ms, ms, ms};
      out.push_back({EncodeValueSet(mode, values)});
      ++sample_;
      period = DeviceTime(ms * 0.001);
      break;
    }
    case Stream::kNone:
      return;
  }
  state_.SetsSent = sample_;
  if (sample_ >= stopAt) {
    stream_ = Stream::kNone;  // Ostra III ends its run at the stop count by itself
    state_.Running = false;
    return;
  }
  // A device that fell behind (a slow line) resumes its rhythm instead of bursting.
  nextDue_ += period;
  if (nextDue_ + period < now) nextDue_ = now;
}

}  // namespace emulator
