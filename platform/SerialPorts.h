#pragma once
// The serial ports of this machine as the programs name them. Every tty that a device
// backs gets a port number n, the path that opens it, and a friendly name of the form
// "<device name> (COMn)" built from its driver and USB ids, the form that the port
// lists and the connection dialogs read.
//
// The sysfs and dev roots come from VELTRIN_SYSFS_ROOT (default /sys) and
// VELTRIN_DEV_ROOT (default /dev), so that a test or an emulator can present a
// pseudo-terminal as a named USB serial port: a tty entry under <sysfs>/class/tty whose
// device has the driver and USB ids wanted, and <dev>/<tty name> linking to the
// pseudo-terminal's slave.
#include <QString>
#include <QStringView>

#include <vector>

namespace platform {

struct SerialRoots {
  QString Sysfs = QStringLiteral("/sys");
  QString Dev = QStringLiteral("/dev");

  // The roots named by the environment, each defaulting as above when unset or empty.
  static SerialRoots FromEnvironment();
};

struct SerialPortInfo {
  int Number = 0;       // the n of COMn
  QString TtyName;      // ttyUSB0
  QString DevicePath;   // <dev root>/ttyUSB0
  QString Driver;       // the device's driver (cp210x, ftdi_sio, cdc_acm, ...); empty when none is bound
  bool IsUsb = false;
  int UsbVendor = 0;    // the USB device's ids; 0 when not USB or unreadable
  int UsbProduct = 0;
  // The USB device's folder name in sysfs ("1-2.4": bus, then the ports from the root),
  // the form under which libusb's backend finds it; empty when not USB.
  QString UsbPath;
  QString Description;  // the device name alone: "CP210x USB to UART Bridge"
  QString FriendlyName; // "CP210x USB to UART Bridge (COM101)"
};

// The port number of a tty name. It depends on the name alone, so every module that
// lists the ports (each holds its own copy of this layer) and every run of the system
// agrees on it, and a port keeps its number while others come and go:
//   ttyS<k> is k + 1, ttyUSB<k> is 101 + k, ttyACM<k> is 201 + k, ttyAMA<k> is 301 + k
//   (k below 100); any other name is 1000 + (its FNV-1a hash modulo 99000).
// Two other names with the same hash are told apart by the listing: in name order the
// later takes the next free number of that range.
int SerialPortNumber(QStringView ttyName);

// The device name shown for a port: by driver cp210x "CP210x USB to UART Bridge", by
// driver ftdi_sio "USB Serial Port", for USB vendor 0x1546 "u-blox 5 GPS and GALILEO",
// for other USB devices "USB Serial Device", otherwise "Communications Port".
QString SerialPortDescription(QStringView driver, bool isUsb, int usbVendor);

// The ports under the roots, ordered by number. Listed are the ttys under
// <sysfs>/class/tty that have a device, except serial-core ports whose "type" says no
// UART is there (0). A missing or unreadable tree gives an empty list.
std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots);
std::vector<SerialPortInfo> ListSerialPorts();

// The path that opens port `number`; empty when no such port is listed.
QString SerialPortPath(int number, const SerialRoots& roots);
QString SerialPortPath(int number);

// Opens a port's device for reading and writing, not as the controlling terminal,
// non-blocking, and not shared: while open here, another open through this function
// fails, and other programs cannot open the tty (TIOCEXCL). A path that is not a tty is
// refused. Returns the descriptor, or -1 with errno set.
int OpenSerialDevice(const QString& path);
// Undoes OpenSerialDevice.
void CloseSerialDevice(int fd);
// True when the port could be opened this way now (it is opened and closed again).
bool ProbeSerialPort(const QString& path);

}  // namespace platform
