/*
 * Finds the ttys that have a device behind them by walking the sysfs tty class, and opens them for
 * exclusive use. The listing gathers names, sorts them, reads driver and USB ids for each entry,
 * then deals out numbers in name order and finally sorts by number. Looking up a path by number
 * runs that whole listing again, since nothing is cached and a clash of numbers can only be
 * settled with every port in view. Opening and closing work on a path or descriptor alone and must
 * be paired.
 */
#include "platform/SerialPorts.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The hashed range is 1000 to 99999. It starts above the highest family number, 301 + 99 = 400, so
// a hashed name can never take a family's number.
constexpr int kHashedFirst = 1000;
constexpr int kHashedCount = 99000;
// Deep enough for any real USB topology; a bound, so a looping fake tree cannot hold us.
constexpr int kMaxParentSteps = 24;

fs::path ToPath(const QString& text) { return fs::path(QFile::encodeName(text).toStdString()); }
QString FromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// The first line of a small sysfs attribute, blanks trimmed; empty when unreadable.
std::string ReadAttribute(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

// The whole text must be hexadecimal: "10c4" gives 0x10C4, while "0x10c4" gives 0, because
// from_chars accepts no prefix and stops at the x. Empty text and values above 0xFFFF give 0 too.
int ReadHexId(const fs::path& path) {
  const std::string text = ReadAttribute(path);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return 0;
  return static_cast<int>(value);
}

// Compares whole path components, so /sys2 is not within /sys. No links are resolved here: both
// paths must already be canonical.
bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Feeds each UTF-16 unit low byte first, so that the hash does not depend on the machine's byte
// order. The multiplication is meant to wrap at 32 bits. Any change here renumbers the hashed
// ports.
std::uint32_t Fnv1a(QStringView text) {
  std::uint32_t hash = 2166136261u;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    for (int shift : {0, 8}) {
      hash ^= static_cast<std::uint8_t>(unit >> shift);
      hash *= 16777619u;
    }
  }
  return hash;
}

}  // namespace

SerialRoots SerialRoots::FromEnvironment() {
  SerialRoots roots;
  const QString sysfs = qEnvironmentVariable("VELTRIN_SYSFS_ROOT");
  const QString dev = qEnvironmentVariable("VELTRIN_DEV_ROOT");
  if (!sysfs.isEmpty()) roots.Sysfs = sysfs;
  if (!dev.isEmpty()) roots.Dev = dev;
  return roots;
}

int SerialPortNumber(QStringView ttyName) {
  struct Family {
    const char* prefix;
    int first;
  };
  static constexpr Family kFamilies[] = {{"ttyS", 1}, {"ttyUSB", 101}, {"ttyACM", 201}, {"ttyAMA", 301}};

  // Splits off the trailing ASCII digits: "ttyUSB12" becomes "ttyUSB" and "12", hence 101 + 12 =
  // 113. Three digits, as in "ttyUSB100", go to the hash, since 201 already belongs to ttyACM0.
  qsizetype digits = ttyName.size();
  while (digits > 0 && ttyName[digits - 1].isDigit() && ttyName[digits - 1].unicode() < 128) --digits;
  const QStringView prefix = ttyName.left(digits);
  const QStringView suffix = ttyName.mid(digits);
  // "ttyS07" would otherwise share the number of "ttyS7".
  const bool plainIndex = suffix.size() == 1 || (suffix.size() == 2 && suffix[0] != u'0');
  if (plainIndex) {
    const int k = suffix.toInt();
    for (const Family& family : kFamilies) {
      if (prefix == QLatin1StringView(family.prefix)) return family.first + k;
    }
  }
  return kHashedFirst + static_cast<int>(Fnv1a(ttyName) % kHashedCount);
}

QString SerialPortDescription(QStringView driver, bool isUsb, int usbVendor) {
  if (driver == u"cp210x") return QStringLiteral("CP210x USB to UART Bridge");
  if (driver == u"ftdi_sio") return QStringLiteral("USB Serial Port");
  if (isUsb && usbVendor == 0x1546) return QStringLiteral("u-blox 5 GPS and GALILEO");
  if (isUsb) return QStringLiteral("USB Serial Device");
  return QStringLiteral("Communications Port");
}

std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots) {
  std::vector<SerialPortInfo> ports;
  std::error_code ec;
  // Made canonical because the climb below compares it with canonical device paths; a root reached
  // through a link would otherwise match none of them.
  const fs::path sysfs = fs::canonical(ToPath(roots.Sysfs), ec);
  if (ec) return ports;
  const fs::path classDir = sysfs / "class" / "tty";

  std::vector<std::string> names;
  // Stepped with increment(ec) rather than a range-for, whose step throws. An error ends the walk
  // with the names found so far.
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const fs::path entry = classDir / name;
    // Virtual consoles, pseudo-terminals and the console have no device behind them. One
    // look at the entry's own link finds that; resolving it step by step is left to the
    // few entries that are ports, as is the reserved ports' type.
    if (!fs::exists(fs::symlink_status(entry / "device", ec))) continue;
    // Serial-core reserves ports (ttyS0 to ttyS31) whether or not a UART is there.
    if (fs::exists(entry / "type", ec) && ReadAttribute(entry / "type") == "0") continue;
    const fs::path device = fs::canonical(entry / "device", ec);
    if (ec || !fs::is_directory(device, ec)) continue;

    SerialPortInfo info;
    info.TtyName = QString::fromStdString(name);
    info.DevicePath = FromPath(ToPath(roots.Dev) / name);
    // A device with no driver bound has no such link; Driver then stays empty and the description
    // rests on the USB ids alone.
    const fs::path driver = fs::canonical(device / "driver", ec);
    if (!ec) info.Driver = QString::fromStdString(driver.filename().string());
    fs::path up = device;
    // The USB ids sit on an ancestor of the tty's device: from .../1-2.4/1-2.4:1.0/ttyUSB0 the
    // climb reaches 1-2.4. It stops at the nearest folder with an idVendor, as the hubs further up
    // have one of their own.
    for (int step = 0; step < kMaxParentSteps && IsWithin(up, sysfs) && up != sysfs; ++step, up = up.parent_path()) {
      if (fs::exists(up / "idVendor", ec)) {
        info.IsUsb = true;
        info.UsbVendor = ReadHexId(up / "idVendor");
        info.UsbProduct = ReadHexId(up / "idProduct");
        info.UsbPath = QString::fromStdString(up.filename().string());
        break;
      }
    }
    info.Description = SerialPortDescription(info.Driver, info.IsUsb, info.UsbVendor);
    ports.push_back(std::move(info));
  }

  // Names are visited in order, so a clash of two hashed numbers resolves the same way
  // for every module that lists the ports.
  std::set<int> taken;
  for (SerialPortInfo& port : ports) {
    int number = SerialPortNumber(port.TtyName);
    // Only hashed numbers can clash, as each family name has a number to itself. The search goes
    // upwards and wraps from 99999 to 1000, so it stays within the hashed range.
    while (taken.count(number)) {
      number = number + 1 < kHashedFirst + kHashedCount ? number + 1 : kHashedFirst;
    }
    taken.insert(number);
    port.Number = number;
    port.FriendlyName = QStringLiteral("%1 (COM%2)").arg(port.Description).arg(number);
  }
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
  return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() { return ListSerialPorts(SerialRoots::FromEnvironment()); }

QString SerialPortPath(int number, const SerialRoots& roots) {
  if (number <= 0) return {};
  for (const SerialPortInfo& port : ListSerialPorts(roots)) {
    if (port.Number == number) return port.DevicePath;
  }
  return {};
}

QString SerialPortPath(int number) { return SerialPortPath(number, SerialRoots::FromEnvironment()); }

// Each failure path sets errno after closing the descriptor, because close may overwrite it.
// O_NONBLOCK also keeps the open from waiting for a carrier signal.
int OpenSerialDevice(const QString& path) {
  if (path.isEmpty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!::isatty(fd)) {
    ::close(fd);
    errno = ENOTTY;
    return -1;
  }
  // The lock comes before TIOCEXCL, so an open that loses here leaves the holder's exclusive mode
  // untouched. It belongs to this open of the device, so a second open in the same process is
  // refused as well. Whatever the cause, a failed lock is reported as EBUSY.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    errno = EBUSY;
    return -1;
  }
  ::ioctl(fd, TIOCEXCL);
  return fd;
}

void CloseSerialDevice(int fd) {
  if (fd < 0) return;
  // The exclusive mode outlives this descriptor when someone else keeps the tty open.
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

// Also false for a port that this process itself holds through OpenSerialDevice.
bool ProbeSerialPort(const QString& path) {
  const int fd = OpenSerialDevice(path);
  if (fd < 0) return false;
  CloseSerialDevice(fd);
  return true;
}

}  // namespace platform
