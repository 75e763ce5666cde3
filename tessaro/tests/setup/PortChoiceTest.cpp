// The connection dialog's decisions without a window: which ports it offers, the number
// it reads from a friendly name, and the GPS page's baud rates.
#include <QString>

#include <gtest/gtest.h>

#include "tessaro/setup/PortChoice.h"

namespace tessaro::test {
namespace {

struct NameCase {
  const char* name;
  bool interface;
  bool gps;
  int number;
};

// Windows-form names, including ones the Linux enumeration never makes.
const NameCase kNames[] = {
    {"USB Serial Port (COM101)", true, false, 101},
    {"CP210x USB to UART Bridge (COM12)", true, false, 12},
    {"Veltrin Interface (COM5)", true, false, 5},
    {"u-blox 5 GPS and GALILEO (COM201)", false, true, 201},
    {"Communications Port (COM1)", false, false, 1},
    {"USB Serial Device (COM301)", false, false, 301},
    {"usb serial port (COM3)", false, false, 3},             // the tests are case-sensitive
    {"U-Blox 5 GPS and Galileo (COM4)", false, false, 4},
    {"USB Serial Port", true, false, 0},                      // no parenthesis
    {"USB Serial Port (COM)", true, false, 0},                // no digits
    {"USB Serial Port (COM7) on hub (COM9)", true, false, 7}, // the first parenthesis counts
    {"USB Serial Port (COM8x)", true, false, 8},              // trailing text after the digits
    {"USB Serial Port (COM12", true, false, 12},              // unclosed
    {"USB Serial Port (COM99999999999)", true, false, 0},     // too large for an int
    {"USB Serial Port (COM-4)", true, false, 0},              // not a port number
    {"USB Serial Port (PORT 6)", true, false, 0},
    {"Veltrin (COMCOM15)", true, false, 15},                  // every "COM" goes
    {"", false, false, 0},
};

TEST(PortChoice, FriendlyNamesGiveTheOfferAndTheNumber) {
  for (const NameCase& c : kNames) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(IsInterfacePort(name), c.interface) << c.name;
    EXPECT_EQ(IsGpsPort(name), c.gps) << c.name;
    EXPECT_EQ(PortNumberOfName(name), c.number) << c.name;
  }
}

TEST(PortChoice, GpsBaudListMapsBothWays) {
  const int expected[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 128000, 256000};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(GpsBaudOfIndex(i), expected[i]) << i;
    EXPECT_EQ(GpsBaudIndex(expected[i]), i) << expected[i];
  }
  // The last entry reads "256000" and gives 256000.
  EXPECT_EQ(GpsBaudOfIndex(9), 256000);
  for (const int outside : {-1, 10, 99}) EXPECT_EQ(GpsBaudOfIndex(outside), 9600) << outside;
  for (const int unknown : {0, 25600, 300, 921600}) EXPECT_EQ(GpsBaudIndex(unknown), 0) << unknown;
}

}  // namespace
}  // namespace tessaro::test
