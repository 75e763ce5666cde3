#include "platform/SerialPortEngine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/SerialLine.h"
#include "platform/SerialPorts.h"

namespace platform {

namespace {

// How long a closed or hung-up port's thread sleeps between looks at its flags; an open,
// a close or a stop wakes it at once.
constexpr int kIdlePassMs = 100;
// A write that the driver cannot take within this time is reported as failed.
constexpr std::chrono::milliseconds kWriteTimeout(10000);
// While a full output buffer holds a write up, it looks this often whether the port is
// being closed.
constexpr int kWriteSliceMs = 50;

}  // namespace

SerialPortEngine::SerialPortEngine(Options options) : options_(options) { StartThread(); }

SerialPortEngine::~SerialPortEngine() {
  Close();
  StopThread();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool SerialPortEngine::StartThread() {
  if (thread_.joinable()) return true;
  if (wakeFd_ < 0) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
  }
  runFlag_.exchange(1);
  try {
    thread_ = std::thread(&SerialPortEngine::ReceiveLoop, this);
  } catch (const std::system_error&) {
    runFlag_.exchange(0);
    return false;
  }
  return true;
}

void SerialPortEngine::StopThread() {
  runFlag_.exchange(0);
  if (!thread_.joinable()) return;
  Wake();
  thread_.join();
}

bool SerialPortEngine::Open(int port, unsigned long baud, unsigned char byteSize, unsigned char parity,
                            unsigned char stopBits) {
  std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
  if (open_.load()) return false;
  // Without its receive thread the port would open and write but never queue a byte.
  if (!StartThread()) return false;
  const int fd = OpenSerialDevice(SerialPortPath(port));
  if (fd < 0) return false;
  if (!ConfigureFd(fd, baud, byteSize, parity, stopBits)) {
    // Released at once: a descriptor kept open would block every later open of the port.
    CloseSerialDevice(fd);
    return false;
  }
  // What waited in the driver before this open belongs to no one.
  FlushOnLifecycle(fd);
  {
    std::lock_guard<std::mutex> guard(portLock_);
    fd_ = fd;
    hungUp_ = false;
    open_.store(true);
  }
  Wake();
  return true;
}

void SerialPortEngine::Close() {
  std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
  int fd = -1;
  {
    std::unique_lock<std::mutex> guard(portLock_);
    if (!open_.load()) return;
    open_.store(false);
    Wake();
    portIdle_.wait(guard, [this] { return users_ == 0; });
    fd = fd_;
    fd_ = -1;
    hungUp_ = false;
  }
  FlushOnLifecycle(fd);
  CloseSerialDevice(fd);
}

void SerialPortEngine::FlushOnLifecycle(int fd) {
  std::lock_guard<std::mutex> guard(queueLock_);
  ::tcflush(fd, TCIOFLUSH);
  if (options_.clearQueueOnOpenClose) queue_.Clear();
}

bool SerialPortEngine::Configure(unsigned long baud, unsigned char byteSize, unsigned char parity,
                                 unsigned char stopBits) {
  const int fd = AcquirePort();
  if (fd < 0) return false;
  const bool accepted = ConfigureFd(fd, baud, byteSize, parity, stopBits);
  ReleasePort();
  return accepted;
}

bool SerialPortEngine::ConfigureFd(int fd, unsigned long baud, unsigned char byteSize, unsigned char parity,
                                   unsigned char stopBits) {
  termios wanted{};
  if (::tcgetattr(fd, &wanted) != 0) return false;
  if (!MakeLineSettings(wanted, baud, byteSize, parity, stopBits)) return false;
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) return false;
  // tcsetattr succeeds when the driver took any part of the settings: read back what it
  // kept (a pseudo-terminal, for one, always keeps 8 data bits without parity).
  termios applied{};
  if (::tcgetattr(fd, &applied) != 0) return false;
  constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  if ((applied.c_cflag & kFraming) != (wanted.c_cflag & kFraming) ||
      ::cfgetispeed(&applied) != ::cfgetispeed(&wanted) || ::cfgetospeed(&applied) != ::cfgetospeed(&wanted)) {
    return false;
  }
  // DTR and RTS on; a pseudo-terminal has no modem lines, so a refusal here is no failure.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);
  return true;
}

bool SerialPortEngine::Write(const unsigned char* bytes, unsigned long count) {
  if (count == 0) return true;
  if (bytes == nullptr) return false;
  std::lock_guard<std::mutex> writer(writeLock_);
  const int fd = AcquirePort();
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<unsigned long>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!open_.load() || std::chrono::steady_clock::now() >= deadline) break;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, kWriteSliceMs);
      continue;
    }
    break;  // the line is gone (EIO after a hang-up) or refuses the bytes
  }
  ReleasePort();
  return done == count;
}

int SerialPortEngine::ReadAvailable(unsigned char* buffer, int maximum) {
  if (buffer == nullptr || maximum <= 0) return 0;
  const int fd = AcquirePort();
  if (fd < 0) return 0;
  int count = 0;
  ReadOnce(fd, buffer, maximum, count);
  ReleasePort();
  return count;
}

int SerialPortEngine::ModemLines() {
  const int fd = AcquirePort();
  if (fd < 0) return -1;
  int lines = 0;
  const bool read = ::ioctl(fd, TIOCMGET, &lines) == 0;
  ReleasePort();
  return read ? lines : -1;
}

void SerialPortEngine::SetModemLine(int line, bool on) {
  const int fd = AcquirePort();
  if (fd < 0) return;
  ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
  ReleasePort();
}

bool SerialPortEngine::Flush(int selector, bool clearQueue) {
  const int fd = AcquirePort();
  bool flushed = false;
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (fd >= 0) flushed = ::tcflush(fd, selector) == 0;
    if (clearQueue) queue_.Clear();
  }
  if (fd >= 0) ReleasePort();
  return flushed;
}

bool SerialPortEngine::HasBytes() {
  std::lock_guard<std::mutex> guard(queueLock_);
  return !queue_.empty();
}

unsigned char SerialPortEngine::TakeByte(bool& taken) {
  std::lock_guard<std::mutex> guard(queueLock_);
  taken = !queue_.empty();
  if (!taken) return 0;
  const unsigned char byte = queue_.Front();
  queue_.Pop();
  return byte;
}

void SerialPortEngine::PushBytes(const unsigned char* bytes, int count) {
  if (bytes == nullptr || count <= 0) return;
  // One lock for the lot: the consumer sees the bytes of one read together and in order.
  std::lock_guard<std::mutex> guard(queueLock_);
  queue_.Push(bytes, static_cast<std::size_t>(count));
}

void SerialPortEngine::ReceiveLoop() {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(options_.readChunk > 0 ? options_.readChunk : 1));
  const int chunk = static_cast<int>(buffer.size());
  while (runFlag_.load() != 0) {
    const int fd = AcquirePort(true);
    if (fd < 0) {
      WaitForWake(kIdlePassMs);
      continue;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    bool hungUp = false;
    if (ready > 0) {
      if (fds[1].revents & POLLIN) {
        std::uint64_t wakes;
        [[maybe_unused]] const ssize_t drained = ::read(wakeFd_, &wakes, sizeof wakes);
      }
      const short events = fds[0].revents;
      constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
      if (events & (POLLIN | kGone)) {
        // A short pause lets a burst gather, so that it is read in few calls.
        if (events & POLLIN) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Read read = Read::Bytes;
        while (open_.load() && runFlag_.load() != 0 &&
               (read = ReadIntoQueue(fd, buffer.data(), chunk)) == Read::Bytes) {
        }
        // A hung-up line stays readable for ever: polling it again would spin, so it is
        // left alone until the owner closes the port.
        hungUp = read == Read::HungUp || (events & kGone) != 0;
      }
    } else if (ready < 0 && errno != EINTR) {
      hungUp = true;
    }
    if (hungUp) {
      std::lock_guard<std::mutex> guard(portLock_);
      hungUp_ = true;
    }
    ReleasePort();
  }
}

SerialPortEngine::Read SerialPortEngine::ReadOnce(int fd, unsigned char* buffer, int size, int& count) {
  count = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (n > 0) {
      count = static_cast<int>(n);
      return Read::Bytes;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Empty;
    // End of file or EIO: with one byte as the minimum read, only a line whose far side
    // has gone reads like this.
    return Read::HungUp;
  }
}

SerialPortEngine::Read SerialPortEngine::ReadIntoQueue(int fd, unsigned char* buffer, int size) {
  std::lock_guard<std::mutex> guard(queueLock_);
  int count = 0;
  const Read read = ReadOnce(fd, buffer, size, count);
  if (read == Read::Bytes) queue_.Push(buffer, static_cast<std::size_t>(count));
  return read;
}

int SerialPortEngine::AcquirePort(bool forReceiving) {
  std::lock_guard<std::mutex> guard(portLock_);
  if (!open_.load() || (forReceiving && hungUp_)) return -1;
  ++users_;
  return fd_;
}

void SerialPortEngine::ReleasePort() {
  std::lock_guard<std::mutex> guard(portLock_);
  if (--users_ == 0) portIdle_.notify_all();
}

void SerialPortEngine::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void SerialPortEngine::WaitForWake(int timeoutMs) {
  pollfd wake{wakeFd_, POLLIN, 0};
  if (::poll(&wake, 1, timeoutMs) > 0) {
    std::uint64_t wakes;
    [[maybe_unused]] const ssize_t drained = ::read(wakeFd_, &wakes, sizeof wakes);
  }
}

}  // namespace platform
