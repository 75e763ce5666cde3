#include "platform/SerialPorts.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tools/testsupport/FakeSerialPort.h"

namespace {

using platform::ListSerialPorts;
using platform::SerialPortInfo;
using platform::SerialPortNumber;
using testsupport::FakeSerialPort;
using testsupport::FakeSerialRoots;
using testsupport::FakeTtyKind;

const SerialPortInfo* Find(const std::vector<SerialPortInfo>& ports, const QString& tty) {
  for (const auto& port : ports) {
    if (port.TtyName == tty) return &port;
  }
  return nullptr;
}

std::vector<QString> TtyNames(const std::vector<SerialPortInfo>& ports) {
  std::vector<QString> names;
  for (const auto& port : ports) names.push_back(port.TtyName);
  return names;
}

TEST(SerialPortNumber, FollowsTheTtyName) {
  const struct {
    const char* tty;
    int number;
  } cases[] = {
      {"ttyS0", 1},     {"ttyS8", 9},      {"ttyS31", 32},   {"ttyUSB0", 101}, {"ttyUSB9", 110},
      {"ttyUSB99", 200}, {"ttyACM0", 201}, {"ttyACM12", 213}, {"ttyAMA0", 301},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialPortNumber(QString::fromLatin1(c.tty)), c.number) << c.tty;
}

TEST(SerialPortNumber, OtherNamesGetAHashedNumberOfTheirOwn) {
  std::set<int> numbers;
  for (const char* tty : {"ttyUSB100", "ttyS07", "rfcomm0", "ttyXRUSB0", "ttyGS0", "ttyS", "ttymxc1"}) {
    const int number = SerialPortNumber(QString::fromLatin1(tty));
    EXPECT_GE(number, 1000) << tty;
    EXPECT_LT(number, 100000) << tty;
    EXPECT_EQ(number, SerialPortNumber(QString::fromLatin1(tty))) << tty;
    numbers.insert(number);
  }
  EXPECT_EQ(numbers.size(), 7u);
}

TEST(SerialPortList, NamesEachKindOfPortAsTheDialogsExpect) {
  FakeSerialRoots roots;
  const struct {
    FakeTtyKind kind;
    const char* friendlyName;
    bool usb;
  } cases[] = {
      {FakeTtyKind::Cp210x(0), "CP210x USB to UART Bridge (COM101)", true},
      {FakeTtyKind::Ftdi(1), "USB Serial Port (COM102)", true},
      {FakeTtyKind::Ublox(0), "u-blox 5 GPS and GALILEO (COM201)", true},
      {FakeTtyKind::UsbAcm(1), "USB Serial Device (COM202)", true},
      {{"ttyUSB4", "pl2303", 0x067b, 0x2303}, "USB Serial Device (COM105)", true},
      {{"ttyUSB5", "", 0x1546, 0x01a8}, "u-blox 5 GPS and GALILEO (COM106)", true},
      {FakeTtyKind::Uart(2), "Communications Port (COM3)", false},
      {{"ttyAMA0", "", 0, 0}, "Communications Port (COM301)", false},
  };
  for (const auto& c : cases) roots.AddTty(c.kind, QStringLiteral("/dev/null"));

  const auto ports = ListSerialPorts(roots.Roots());
  ASSERT_EQ(ports.size(), std::size(cases));
  for (const auto& c : cases) {
    const SerialPortInfo* port = Find(ports, c.kind.TtyName);
    ASSERT_NE(port, nullptr) << c.friendlyName;
    EXPECT_EQ(port->FriendlyName, QString::fromLatin1(c.friendlyName));
    EXPECT_TRUE(QString::fromLatin1(c.friendlyName).startsWith(port->Description + QStringLiteral(" (COM")));
    EXPECT_EQ(port->Number, SerialPortNumber(c.kind.TtyName));
    EXPECT_EQ(port->IsUsb, c.usb) << c.friendlyName;
    EXPECT_EQ(port->UsbVendor, c.kind.UsbVendor) << c.friendlyName;
    EXPECT_EQ(port->UsbProduct, c.kind.UsbProduct) << c.friendlyName;
    EXPECT_EQ(port->UsbPath, c.usb ? QStringLiteral("1-1") : QString()) << c.friendlyName;
    EXPECT_EQ(port->Driver, c.kind.Driver) << c.friendlyName;
    EXPECT_EQ(port->DevicePath, roots.Dev() + QLatin1Char('/') + c.kind.TtyName);
  }
  for (std::size_t i = 1; i < ports.size(); ++i) EXPECT_LT(ports[i - 1].Number, ports[i].Number);
}

TEST(SerialPortList, APortKeepsItsNumberWhileOthersComeAndGo) {
  FakeSerialRoots roots;
  roots.AddTty(FakeTtyKind::Cp210x(3), QStringLiteral("/dev/null"));
  roots.AddTty({"ttyXR7", "xr_serial", 0x04e2, 0x1410}, QStringLiteral("/dev/null"));
  const auto before = ListSerialPorts(roots.Roots());
  ASSERT_EQ(before.size(), 2u);

  roots.AddTty(FakeTtyKind::Cp210x(0), QStringLiteral("/dev/null"));
  roots.AddTty(FakeTtyKind::Ftdi(1), QStringLiteral("/dev/null"));
  roots.AddTty({"ttyAB1", "xr_serial", 0x04e2, 0x1410}, QStringLiteral("/dev/null"));
  roots.AddTty(FakeTtyKind::Uart(0), QStringLiteral("/dev/null"));
  roots.RemoveTty(QStringLiteral("ttyUSB1"));
  const auto after = ListSerialPorts(roots.Roots());
  ASSERT_EQ(after.size(), 5u);
  for (const auto& port : before) {
    const SerialPortInfo* again = Find(after, port.TtyName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Number, port.Number) << port.TtyName.toStdString();
    EXPECT_EQ(again->FriendlyName, port.FriendlyName);
  }
}

TEST(SerialPortList, TwoNamesWithOneHashAreToldApartInNameOrder) {
  std::map<int, QString> seen;
  QString first, second;
  for (int i = 0; second.isEmpty(); ++i) {
    const QString name = QStringLiteral("ttyQ%1x").arg(i);
    const auto [it, fresh] = seen.emplace(SerialPortNumber(name), name);
    if (!fresh) std::tie(first, second) = std::minmax(it->second, name);
  }
  FakeSerialRoots roots;
  roots.AddTty({second, "", 0, 0}, QStringLiteral("/dev/null"));
  roots.AddTty({first, "", 0, 0}, QStringLiteral("/dev/null"));
  const auto ports = ListSerialPorts(roots.Roots());
  ASSERT_EQ(ports.size(), 2u);
  const int hashed = SerialPortNumber(first);
  EXPECT_EQ(Find(ports, first)->Number, hashed);
  EXPECT_EQ(Find(ports, second)->Number, hashed + 1 < 100000 ? hashed + 1 : 1000);
}

TEST(SerialPortList, LeavesOutWhatIsNoPort) {
  FakeSerialRoots roots;
  roots.AddTty(FakeTtyKind::Ftdi(0), QStringLiteral("/dev/null"));
  // Virtual consoles and the console: no device.
  roots.WriteSysfsFile(QStringLiteral("class/tty/tty0/dev"), "4:0\n");
  roots.WriteSysfsFile(QStringLiteral("class/tty/console/dev"), "5:1\n");
  // A plain file where a tty folder should be.
  roots.WriteSysfsFile(QStringLiteral("class/tty/ttyUSB7"), "junk");
  // A device link into nothing (unplugged while listed).
  roots.MakeSysfsLink(QStringLiteral("class/tty/ttyUSB8/device"), roots.Sysfs() + QStringLiteral("/devices/gone"));
  // Serial-core ports without a UART.
  auto unused = FakeTtyKind::Uart(1);
  unused.UartType = 0;
  roots.AddTty(unused, QStringLiteral("/dev/null"));

  EXPECT_EQ(TtyNames(ListSerialPorts(roots.Roots())), std::vector<QString>{QStringLiteral("ttyUSB0")});
}

TEST(SerialPortList, ToleratesOddDeviceData) {
  FakeSerialRoots roots;
  roots.AddTty({"ttyUSB2", "cp210x", 0x10c4, 0xea60}, QStringLiteral("/dev/null"));
  roots.AddTty({"ttyUSB3", "", 0x1546, 0x01a7}, QStringLiteral("/dev/null"));
  // Unreadable USB ids: still a USB device, of no known vendor.
  roots.WriteSysfsFile(QStringLiteral("devices/fake-ttyUSB3/usb1/1-1/idVendor"), "zz9\n");
  // A driver link into nothing: no driver.
  roots.MakeSysfsLink(QStringLiteral("devices/fake-ttyUSB2/usb1/1-1/1-1:1.0/ttyUSB2/driver"),
                      roots.Sysfs() + QStringLiteral("/bus/none"));

  const auto ports = ListSerialPorts(roots.Roots());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].FriendlyName, QStringLiteral("USB Serial Device (COM103)"));
  EXPECT_TRUE(ports[0].Driver.isEmpty());
  EXPECT_EQ(ports[1].FriendlyName, QStringLiteral("USB Serial Device (COM104)"));
  EXPECT_TRUE(ports[1].IsUsb);
  EXPECT_EQ(ports[1].UsbVendor, 0);
}

TEST(SerialPortList, TheUsbPathIsTheFolderThatHoldsTheIds) {
  FakeSerialRoots roots;
  // A bridge behind a hub: bus 3, hub on root port 2, bridge on the hub's port 4.
  const QString bridge = QStringLiteral("devices/pci0000:00/usb3/3-2/3-2.4");
  roots.WriteSysfsFile(bridge + QStringLiteral("/idVendor"), "10c4\n");
  roots.WriteSysfsFile(bridge + QStringLiteral("/idProduct"), "ea60\n");
  roots.WriteSysfsFile(QStringLiteral("devices/pci0000:00/usb3/3-2/idVendor"), "05e3\n");
  roots.WriteSysfsFile(bridge + QStringLiteral("/3-2.4:1.0/ttyUSB6/port_number"), "0\n");
  roots.MakeSysfsLink(QStringLiteral("class/tty/ttyUSB6/device"),
                      roots.Sysfs() + QLatin1Char('/') + bridge + QStringLiteral("/3-2.4:1.0/ttyUSB6"));
  const auto ports = ListSerialPorts(roots.Roots());
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].UsbPath, QStringLiteral("3-2.4"));
  EXPECT_EQ(ports[0].UsbVendor, 0x10c4);
}

TEST(SerialPortList, MissingTreesGiveNoPorts) {
  QTemporaryDir empty;
  EXPECT_TRUE(ListSerialPorts({empty.path(), empty.path()}).empty());
  EXPECT_TRUE(ListSerialPorts({empty.filePath(QStringLiteral("absent")), empty.path()}).empty());
  EXPECT_TRUE(platform::SerialPortPath(101, {empty.path(), empty.path()}).isEmpty());
}

TEST(SerialPortList, RootsComeFromTheEnvironment) {
  {
    FakeSerialRoots roots;
    roots.AddTty(FakeTtyKind::Cp210x(0), QStringLiteral("/dev/null"));
    const auto fromEnvironment = platform::SerialRoots::FromEnvironment();
    EXPECT_EQ(fromEnvironment.Sysfs, roots.Sysfs());
    EXPECT_EQ(fromEnvironment.Dev, roots.Dev());
    EXPECT_EQ(TtyNames(ListSerialPorts()), std::vector<QString>{QStringLiteral("ttyUSB0")});
    EXPECT_EQ(platform::SerialPortPath(101), roots.Dev() + QStringLiteral("/ttyUSB0"));
    for (int absent : {0, -1, 1, 102, 1000}) EXPECT_TRUE(platform::SerialPortPath(absent).isEmpty()) << absent;

    qputenv("VELTRIN_SYSFS_ROOT", "");
    EXPECT_EQ(platform::SerialRoots::FromEnvironment().Sysfs, QStringLiteral("/sys"));
  }
  // Gone with the fake roots.
  EXPECT_FALSE(qEnvironmentVariableIsSet("VELTRIN_SYSFS_ROOT"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("VELTRIN_DEV_ROOT"));
  const auto defaults = platform::SerialRoots::FromEnvironment();
  EXPECT_EQ(defaults.Sysfs, QStringLiteral("/sys"));
  EXPECT_EQ(defaults.Dev, QStringLiteral("/dev"));
}

TEST(SerialDevice, OpensOnlyOnceAndOnlyTtys) {
  FakeSerialRoots roots;
  FakeSerialPort line(roots, FakeTtyKind::Cp210x());
  ASSERT_TRUE(line.IsValid());
  const QString path = platform::SerialPortPath(line.PortNumber());
  ASSERT_FALSE(path.isEmpty());

  const int fd = platform::OpenSerialDevice(path);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(platform::ProbeSerialPort(path));
  errno = 0;
  EXPECT_LT(platform::OpenSerialDevice(path), 0);
  EXPECT_EQ(errno, EBUSY);
  platform::CloseSerialDevice(fd);
  EXPECT_TRUE(platform::ProbeSerialPort(path));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("plain"));
  QFile(file).open(QIODevice::WriteOnly);
  errno = 0;
  EXPECT_LT(platform::OpenSerialDevice(file), 0);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_LT(platform::OpenSerialDevice(dir.filePath(QStringLiteral("absent"))), 0);
  EXPECT_LT(platform::OpenSerialDevice(QString()), 0);
  EXPECT_FALSE(platform::ProbeSerialPort(file));
}

}  // namespace
