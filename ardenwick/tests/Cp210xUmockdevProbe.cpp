// Run under umockdev-run with cp210x-bridge.umockdev and cp210x-bridge.ioctl: the real
// libusb backend finds the bridge by its USB path and writes its latch with a vendor
// request (umockdev replays only what goes out; it cannot answer a control-in).
#include <gtest/gtest.h>

#include "ardenwick/Cp210x.h"

namespace {

TEST(Cp210xUmockdevSmoke, WritesTheLatchOfTheBridgeAtItsPath) {
  EXPECT_EQ(ardenwick::Cp210xWriteLatch("1-3", 0x0F, 0x01), ardenwick::kCp210xSuccess);
  // The root hub answers no vendor request: it is no bridge.
  EXPECT_EQ(ardenwick::Cp210xWriteLatch("1-9", 0x0F, 0x01), ardenwick::kCp210xDeviceNotFound);
}

}  // namespace
