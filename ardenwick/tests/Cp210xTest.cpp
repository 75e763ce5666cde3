// The bridge's part number and latch writes through the backend seam, against the fake
// backend's bridge.
#include <gtest/gtest.h>

#include "ardenwick/Cp210x.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

namespace {

using namespace ardenwick;

TEST(Cp210xSetupPackets, AsTheBridgeTakesThem) {
  const UsbSetupPacket part = Cp210xPartNumberRequest();
  EXPECT_EQ(part.RequestType, 0xC0);
  EXPECT_EQ(part.Request, 0xFF);
  EXPECT_EQ(part.Value, 0x370B);
  EXPECT_EQ(part.Index, 0);
  EXPECT_EQ(part.Length, 1);
  const struct {
    std::uint8_t mask, latch;
    std::uint16_t index;
  } cases[] = {{0x0F, 0x00, 0x000F}, {0x0F, 0x03, 0x030F}, {0x0F, 0x01, 0x010F}, {0x03, 0xFF, 0xFF03}};
  for (const auto& c : cases) {
    const UsbSetupPacket latch = Cp210xLatchWriteRequest(c.mask, c.latch);
    EXPECT_EQ(latch.RequestType, 0x40);
    EXPECT_EQ(latch.Request, 0xFF);
    EXPECT_EQ(latch.Value, 0x37E1);
    EXPECT_EQ(latch.Index, c.index);
    EXPECT_EQ(latch.Length, 0);
  }
}

class Cp210xTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBackend(usb_); }
  void TearDown() override { UseBackend(nullptr); }
  std::shared_ptr<usbsim::FakeUsbBackend> usb_ = std::make_shared<usbsim::FakeUsbBackend>();
};

TEST_F(Cp210xTest, PartNumberAndLatch) {
  auto bridge = usb_->PlugBridge("1-2.4", 3);
  std::vector<std::uint8_t> heard;
  bridge->SetLatchListener([&heard](std::uint8_t latch) { heard.push_back(latch); });
  std::uint8_t part = 0;
  EXPECT_EQ(Cp210xGetPartNumber("1-2.4", part), kCp210xSuccess);
  EXPECT_EQ(part, 3);
  bridge->SetPartNumber(2);
  EXPECT_EQ(Cp210xGetPartNumber("1-2.4", part), kCp210xSuccess);
  EXPECT_EQ(part, 2);

  EXPECT_EQ(Cp210xWriteLatch("1-2.4", 0x0F, 0x01), kCp210xSuccess);
  EXPECT_EQ(Cp210xWriteLatch("1-2.4", 0x0F, 0x03), kCp210xSuccess);
  EXPECT_EQ(Cp210xWriteLatch("1-2.4", 0x02, 0x00), kCp210xSuccess);
  // Bits outside the mask keep their value (the pins come up high).
  EXPECT_EQ(heard, (std::vector<std::uint8_t>{0xF1, 0xF3, 0xF1}));
  EXPECT_EQ(bridge->Latch(), 0xF1);
  EXPECT_EQ(usb_->OpenHandles(), 0);  // every request closes what it opened
}

TEST_F(Cp210xTest, OnlyABridgeIsAsked) {
  usb_->PlugModule({}, 1);  // a sensor module at "sim-1"
  std::uint8_t part = 0x55;
  EXPECT_EQ(Cp210xGetPartNumber("sim-1", part), kCp210xNotABridge);
  EXPECT_EQ(Cp210xWriteLatch("sim-1", 0x0F, 0x01), kCp210xNotABridge);
  EXPECT_EQ(Cp210xGetPartNumber("1-9", part), kCp210xDeviceNotFound);
  EXPECT_EQ(Cp210xGetPartNumber("", part), kCp210xDeviceNotFound);
  EXPECT_EQ(part, 0x55);

  auto bridge = usb_->PlugBridge("1-1", 3);
  bridge->SetPartNumberFails(true);
  EXPECT_EQ(Cp210xGetPartNumber("1-1", part), kCp210xRequestFailed);
  usb_->UnplugBridge("1-1");
  EXPECT_EQ(Cp210xWriteLatch("1-1", 0x0F, 0x01), kCp210xDeviceNotFound);
  EXPECT_TRUE(bridge->LatchWrites().empty());
}

}  // namespace
