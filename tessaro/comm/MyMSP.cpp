#include "tessaro/comm/MyMSP.h"

#include <QFile>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/SerialLine.h"
#include "platform/SerialPorts.h"
#include "tessaro/comm/TiTxtReader.h"

namespace tessaro {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSyncTries = 3;
constexpr int kSyncWaitMs = 100;
// Firmware files hold at most 64 KiB of data, some 200 KiB as text.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

int RemainingMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The n of "COMn"; 0 when the name is of another form.
int PortNumberOf(const QString& name) {
  if (!name.startsWith(QLatin1String("COM"))) return 0;
  bool ok = false;
  const int n = name.mid(3).toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// UNIX 98 pseudo-terminal slaves have majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  return major >= 136 && major <= 143;
}

}  // namespace

CMyMSP::CMyMSP() = default;

CMyMSP::~CMyMSP() {
  if (fd_ >= 0) ClosePort();
}

int CMyMSP::OpenPort(const QString& portName, int byteTimeoutMs, int replyFactor) {
  if (fd_ >= 0) ClosePort();
  byteTimeoutMs_ = byteTimeoutMs;
  replyFactor_ = replyFactor;
  const int number = PortNumberOf(portName);
  platform::SerialPortInfo info;
  bool found = false;
  if (number > 0) {
    for (platform::SerialPortInfo& port : platform::ListSerialPorts()) {
      if (port.Number == number) {
        info = std::move(port);
        found = true;
        break;
      }
    }
  }
  if (!found) return status_ = kBslPortError;
  const int fd = platform::OpenSerialDevice(info.DevicePath);
  if (fd < 0) return status_ = kBslPortError;
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) {
    platform::CloseSerialDevice(fd);
    return status_ = kBslPortError;
  }
  saved_ = settings;
  if (!platform::MakeLineSettings(settings, 9600, 8, platform::kParityEven, platform::kOneStopBit)) {
    platform::CloseSerialDevice(fd);
    return status_ = kBslLineSettingsError;
  }
  // Only the rate is read back: a pseudo-terminal drops the parity bit, and some kernels
  // refuse it there outright, which a line without wires cannot miss.
  termios readBack{};
  bool applied = ::tcsetattr(fd, TCSANOW, &settings) == 0;
  if (!applied && IsPseudoTerminal(fd)) {
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB);
    applied = ::tcsetattr(fd, TCSANOW, &settings) == 0;
  }
  if (!applied || ::tcgetattr(fd, &readBack) != 0 || ::cfgetospeed(&readBack) != B9600) {
    platform::CloseSerialDevice(fd);
    return status_ = kBslLineSettingsError;
  }
  fd_ = fd;
  lines_ = MakeLineDriver({fd_, latchFlag_ != 0, info.UsbPath});
  if (latchFlag_ == 0) {
    SetLine(BslLine::kRst, true);
    SetLine(BslLine::kTest, true);
  }
  ::tcflush(fd_, TCIOFLUSH);
  return status_ = kBslOk;
}

int CMyMSP::ClosePort() {
  if (fd_ < 0) return status_ = kBslOk;
  // Let what is still going out leave, for at most a byte time-out.
  const auto end = Clock::now() + std::chrono::milliseconds(byteTimeoutMs_);
  for (;;) {
    int pending = 0;
    if (::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending <= 0 || RemainingMs(end) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::tcflush(fd_, TCIOFLUSH);
  termios settings{};
  if (::tcgetattr(fd_, &settings) == 0) {
    settings.c_cc[VMIN] = saved_.c_cc[VMIN];
    settings.c_cc[VTIME] = saved_.c_cc[VTIME];
    ::tcsetattr(fd_, TCSANOW, &settings);
  }
  lines_.reset();
  ::ioctl(fd_, TIOCNXCL);
  const int closed = ::close(fd_);
  fd_ = -1;
  return status_ = closed == 0 ? kBslOk : kBslCloseError;
}

void CMyMSP::SetLine(BslLine line, bool on) {
  if (lines_) lines_->Set(line, on);
}

void CMyMSP::InvokeBSL(int entry) {
  for (const LineStep& step : InvokeBslSequence(entry != 0)) {
    if (step.Kind == LineStep::kWait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(step.WaitMs));
    } else {
      SetLine(step.Line, step.On);
    }
  }
  if (latchFlag_ == 0 && fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

bool CMyMSP::InputWaiting() const {
  int count = 0;
  return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &count) == 0 && count > 0;
}

bool CMyMSP::WriteByte(std::uint8_t byte) {
  const auto end = Clock::now() + std::chrono::milliseconds(byteTimeoutMs_);
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    const int left = RemainingMs(end);
    if (left == 0) return false;
    pollfd out{fd_, POLLOUT, 0};
    ::poll(&out, 1, left);
  }
}

int CMyMSP::ReadByte(int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) return -1;
    const int left = RemainingMs(end);
    if (left == 0) return -1;
    pollfd in{fd_, POLLIN, 0};
    ::poll(&in, 1, left);
  }
}

int CMyMSP::Synchronise() {
  for (int attempt = 0; attempt < kSyncTries; ++attempt) {
    ::tcflush(fd_, TCIFLUSH);
    if (!WriteByte(kBslSync)) continue;
    if (ReadByte(kSyncWaitMs) == kBslAck) return kBslOk;
  }
  return kBslNoSync;
}

int CMyMSP::AwaitReply() {
  QByteArray bytes;
  int byte = ReadByte(byteTimeoutMs_ * replyFactor_);
  if (byte < 0) return kBslNoReply;
  for (;;) {
    bytes.append(static_cast<char>(byte));
    const BslReply reply = ParseBslReply(bytes);
    if (reply.state == BslReply::kDone) {
      if (reply.status == kBslOk && !reply.data.isNull()) replyData_ = reply.data;
      return reply.status;
    }
    byte = ReadByte(byteTimeoutMs_);
    // A data reply that stops part-way is a bad reply frame.
    if (byte < 0) return kBslBadReply;
  }
}

int CMyMSP::Command(std::uint8_t command, std::uint32_t address, std::uint32_t length, const std::uint8_t* data,
                    std::uint8_t* reply) {
  if (fd_ < 0) return status_ = kBslPortError;
  const QByteArrayView bytes = data == nullptr ? QByteArrayView()
                                               : QByteArrayView(reinterpret_cast<const char*>(data),
                                                                static_cast<qsizetype>(length));
  const QByteArray frame = MakeBslFrame(command, address, length, bytes);
  if ((status_ = Synchronise()) != kBslOk) return status_;
  ::tcflush(fd_, TCIFLUSH);
  replyData_.clear();
  SendBslFrame(frame, [this](std::uint8_t b) { return WriteByte(b); }, [this] { return InputWaiting(); });
  status_ = AwaitReply();
  if (status_ == kBslOk && reply != nullptr && !replyData_.isEmpty()) {
    std::copy(replyData_.cbegin(), replyData_.cend(), reply);
  }
  return status_;
}

int CMyMSP::TxPassword() {
  std::uint8_t password[kBslPasswordLength];
  std::fill(std::begin(password), std::end(password), 0xFF);
  return Command(kBslPassword, kBslPasswordAddress, kBslPasswordLength, password, nullptr);
}

int CMyMSP::WriteBlock(std::uint32_t address, const QByteArray& bytes, int action) {
  const auto count = static_cast<std::uint32_t>(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  if (action & kProgram) {
    if (patchLoaded_ && Command(kBslLoadPc, kPatchAddress, 0, nullptr, nullptr) != kBslOk) return status_;
    if (Command(kBslWriteBlock, address, count, data, nullptr) != kBslOk) return status_;
  }
  if (action & kVerify) {
    if (patchLoaded_ && Command(kBslLoadPc, kPatchAddress, 0, nullptr, nullptr) != kBslOk) return status_;
    if (Command(kBslReadBlock, address, count, nullptr, nullptr) != kBslOk) return status_;
    // An odd address is read from the even one below it.
    const qsizetype offset = address % 2;
    if (replyData_.size() < offset + bytes.size()) return status_ = kBslBadReply;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      if (replyData_[offset + i] != bytes[i]) return status_ = kBslVerifyError;
    }
  }
  return status_ = kBslOk;
}

void CMyMSP::AddLines(int lines) {
  lineCounter_ += lines;
  if (lineWord_ != nullptr) lineWord_->fetch_add(lines, std::memory_order_relaxed);
}

int CMyMSP::ProgramFile(const QString& path, int action) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return status_ = kBslFileError;
  if (file.size() > kMaxFileSize) return status_ = kBslBadFile;
  const QByteArray text = file.readAll();
  file.close();
  const TiTxtImage image = ReadTiTxt(text);
  int counted = 0;
  for (const TiTxtBlock& block : image.Blocks) {
    AddLines(block.LinesRead - counted);
    counted = block.LinesRead;
    // The first failure ends the file.
    if (WriteBlock(block.Address, block.Bytes, action) != kBslOk) return status_;
  }
  AddLines(image.Lines - counted);
  return status_ = image.Status;
}

void CMyMSP::Finish() {
  InvokeBSL(0);
  ClosePort();
}

}  // namespace tessaro
