#pragma once
// A pseudo-terminal shown as a CP210x port (COM101, USB device "1-1") with the emulated
// bootstrap loader on its far side, whose reset and test lines the download drives
// through a test driver, or through the latch of a fake bridge at the port's USB path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "ardenwick/UsbBackend.h"
#include "tessaro/comm/BslLines.h"
#include "tools/bsl-emulator/BslEmulator.h"
#include "tools/testsupport/FakeSerialPort.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

namespace firmware_test {

// Hands each change of a line to the emulator, as wires would.
class EmulatorLines : public tessaro::ResetTestLines {
 public:
  explicit EmulatorLines(bslemu::BslEmulator& device) : device_(device) {}
  void Set(tessaro::BslLine line, bool on) override {
    device_.SetLine(line == tessaro::BslLine::kRst ? bslemu::BslEmulator::kRst : bslemu::BslEmulator::kTest, on);
  }

 private:
  bslemu::BslEmulator& device_;
};

class BslFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    tessaro::SetLineDriverFactory(nullptr);
    if (usb_) ardenwick::UseBackend(nullptr);
    device_.reset();
  }

  // Starts the emulator; `wired` lets the test driver carry the lines (otherwise the
  // standard driver runs: DTR/RTS, or the latch).
  bslemu::BslEmulator& StartDevice(bslemu::Config config, bool wired = true) {
    device_ = std::make_unique<bslemu::BslEmulator>(::dup(line_.MasterFd()), std::move(config));
    if (wired) {
      tessaro::SetLineDriverFactory([this](const tessaro::LineDriverRequest&) {
        return std::make_unique<EmulatorLines>(*device_);
      });
    }
    return *device_;
  }

  // A bridge with the latch at the port's USB path, wired to the emulator.
  std::shared_ptr<usbsim::Cp210xBridge> PlugBridge(int partNumber = 3) {
    usb_ = std::make_shared<usbsim::FakeUsbBackend>();
    ardenwick::UseBackend(usb_);
    auto bridge = usb_->PlugBridge("1-1", partNumber);
    bridge->SetLatchListener([this](std::uint8_t latch) {
      if (device_) device_->SetLatch(latch);
    });
    return bridge;
  }

  QString PortName() const { return QStringLiteral("COM%1").arg(line_.PortNumber()); }

  testsupport::FakeSerialRoots roots_;
  testsupport::FakeSerialPort line_{roots_, testsupport::FakeTtyKind::Cp210x()};
  std::shared_ptr<usbsim::FakeUsbBackend> usb_;
  std::unique_ptr<bslemu::BslEmulator> device_;
};

}  // namespace firmware_test
