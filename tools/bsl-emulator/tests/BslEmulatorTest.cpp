// The emulated loader, byte by byte, with frames built here from TI's description.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tools/bsl-emulator/BslEmulator.h"

namespace {

using namespace bslemu;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Frame(std::uint8_t command, std::uint16_t address, std::uint16_t length, const Bytes& data = {}) {
  Bytes f{0x80, command, static_cast<std::uint8_t>(4 + data.size()), static_cast<std::uint8_t>(4 + data.size()),
          static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
  for (std::uint8_t b : data) f.push_back(b);
  std::uint8_t ckl = 0, ckh = 0;
  for (std::size_t i = 0; i < f.size(); i += 2) ckl ^= f[i];
  for (std::size_t i = 1; i < f.size(); i += 2) ckh ^= f[i];
  f.push_back(static_cast<std::uint8_t>(~ckl));
  f.push_back(static_cast<std::uint8_t>(~ckh));
  return f;
}

class Line : public ::testing::Test {
 protected:
  void Start(Config config) {
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    ASSERT_EQ(openpty(&master, &host_, nullptr, &raw, nullptr), 0);
    fcntl(host_, F_SETFL, fcntl(host_, F_GETFL) | O_NONBLOCK);
    device_ = std::make_unique<BslEmulator>(master, std::move(config));
  }
  void TearDown() override {
    device_.reset();
    if (host_ >= 0) close(host_);
  }

  Bytes Read(std::size_t count, std::chrono::milliseconds timeout = 2s) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd in{host_, POLLIN, 0};
      poll(&in, 1, 20);
      std::uint8_t b;
      while (got.size() < count && read(host_, &b, 1) == 1) got.push_back(b);
    }
    return got;
  }
  void Write(const Bytes& bytes) { ASSERT_EQ(write(host_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Synchronises and sends a frame; returns the first reply byte (0 for none).
  int Command(const Bytes& frame) {
    Write({0x80});
    if (Read(1, 500ms) != Bytes{0x90}) return 0;
    Write(frame);
    const Bytes reply = Read(1, 500ms);
    return reply.empty() ? 0 : reply[0];
  }
  Bytes Unlock() {
    EXPECT_EQ(Command(Frame(0x18, 0xFF00, 0xA506)), 0x90);
    EXPECT_EQ(Command(Frame(0x10, 0xFFE0, 32, Bytes(32, 0xFF))), 0x90);
    return {};
  }

  int host_ = -1;
  std::unique_ptr<BslEmulator> device_;
};

TEST_F(Line, TheEntrySequenceStartsTheLoaderAndAPlainResetTheProgram) {
  Config config;
  config.Start = StartMode::kEntry;
  Start(config);
  Write({0x80});
  EXPECT_TRUE(Read(1, 200ms).empty());  // the program says nothing

  auto& d = *device_;
  // A reset: RST low, then high, no TEST edges.
  d.SetLine(BslEmulator::kRst, false);
  d.SetLine(BslEmulator::kRst, true);
  EXPECT_EQ(d.ProgramStarts(), 1);
  // One falling TEST edge is not enough.
  d.SetLine(BslEmulator::kRst, false);
  d.SetLine(BslEmulator::kTest, true);
  d.SetLine(BslEmulator::kTest, false);
  d.SetLine(BslEmulator::kRst, true);
  EXPECT_EQ(d.ProgramStarts(), 2);
  EXPECT_FALSE(d.InLoader());
  // Two, and RST rising while TEST is low.
  d.SetLine(BslEmulator::kRst, false);
  for (bool on : {true, false, true, false}) d.SetLine(BslEmulator::kTest, on);
  d.SetLine(BslEmulator::kRst, true);
  EXPECT_TRUE(d.InLoader());
  EXPECT_EQ(d.LoaderEntries(), 1);
  Write({0x80});
  EXPECT_EQ(Read(1), Bytes{0x90});

  // The same through a latch: bit 0 RST, bit 1 TEST.
  for (std::uint8_t latch : {0x03, 0x02, 0x00, 0x02, 0x00, 0x01, 0x03}) d.SetLatch(latch);
  EXPECT_EQ(d.LoaderEntries(), 2);
}

TEST_F(Line, TheModeSwitchHoldsTheLoaderOrTheProgram) {
  for (StartMode mode : {StartMode::kSwitchDownload, StartMode::kSwitchNormal}) {
    Config config;
    config.Start = mode;
    Start(config);
    device_->SetLine(BslEmulator::kRst, false);
    device_->SetLine(BslEmulator::kRst, true);
    Write({0x80});
    EXPECT_EQ(Read(1, 200ms), mode == StartMode::kSwitchDownload ? Bytes{0x90} : Bytes{});
    TearDown();
    host_ = -1;
  }
}

TEST_F(Line, PasswordMassEraseWriteAndRead) {
  Config config;
  config.Version = 0x0123;
  Start(config);
  EXPECT_EQ(Command(Frame(0x14, 0x0FFA, 2)), 0xA0);                        // locked
  EXPECT_EQ(Command(Frame(0x10, 0xFFE0, 32, Bytes(32, 0xFF))), 0xA0);      // flash holds 0x00
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 2, {1, 2})), 0xA0);                // still locked
  Unlock();
  EXPECT_FALSE(device_->Locked());

  ASSERT_EQ(Command(Frame(0x14, 0x0FFA, 2)), 0x80);
  Bytes reply = Read(5);
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_EQ(reply[0], 0x00);
  EXPECT_EQ(reply[1], 2);
  EXPECT_EQ(reply[2], 2);
  EXPECT_EQ(reply[3], 0x01);  // high byte first
  EXPECT_EQ(reply[4], 0x23);
  Read(2);  // checksum

  EXPECT_EQ(Command(Frame(0x12, 0xC001, 2, {1, 2})), 0xA0);  // odd address
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 1, {1})), 0xA0);     // odd length
  EXPECT_EQ(Command(Frame(0x12, 0x0A00, 2, {1, 2})), 0xA0);  // neither RAM nor flash
  EXPECT_EQ(Command(Frame(0x12, 0x1000, 2, {1, 2})), 0xA0);  // below the flash
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 2, {0x0F, 0xF0})), 0x90);
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 2, {0xF0, 0xF0})), 0x90);  // flash only clears bits
  EXPECT_EQ(Command(Frame(0x12, 0x0200, 2, {0x0F, 0xF0})), 0x90);
  EXPECT_EQ(Command(Frame(0x12, 0x0200, 2, {0xF0, 0xF0})), 0x90);  // RAM takes what comes
  EXPECT_EQ(device_->Memory(0xC000, 2), (Bytes{0x00, 0xF0}));
  EXPECT_EQ(device_->Memory(0x0200, 2), (Bytes{0xF0, 0xF0}));

  Bytes bad = Frame(0x12, 0x0202, 2, {1, 2});
  bad.back() ^= 1;
  EXPECT_EQ(Command(bad), 0xA0);
  EXPECT_EQ(device_->Memory(0x0202, 2), (Bytes{0, 0}));
}

TEST_F(Line, LoadingTheProgramCounter) {
  Config config;
  config.Version = 0x0110;
  config.Patch = ReadTiTxtImage("@0220\n31 40 1A 02\nq\n");
  Start(config);
  Unlock();
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 2, {1, 2})), 0xA0);  // 0x0110 writes flash through the patch only
  EXPECT_EQ(Command(Frame(0x1A, 0x0C22, 0)), 0x90);
  EXPECT_TRUE(device_->Locked());  // the loader started over
  Unlock();
  ASSERT_EQ(Command(Frame(0x12, 0x0220, 4, {0x31, 0x40, 0x1A, 0x02})), 0x90);
  EXPECT_EQ(Command(Frame(0x1A, 0x0220, 0)), 0x90);
  EXPECT_EQ(Command(Frame(0x12, 0xC000, 2, {1, 2})), 0x90);  // through the patch
  EXPECT_EQ(Command(Frame(0x12, 0xC002, 2, {1, 2})), 0xA0);  // the patch ran once
  // Without the patch in RAM the device runs wild.
  ASSERT_EQ(Command(Frame(0x12, 0x0220, 2, {0, 0})), 0x90);
  EXPECT_EQ(Command(Frame(0x1A, 0x0220, 0)), 0x90);
  EXPECT_EQ(Command(Frame(0x10, 0xFFE0, 32, Bytes(32, 0xFF))), 0);
  EXPECT_FALSE(device_->InLoader());
}

TEST_F(Line, DataReplyFaults) {
  Config config;
  Start(config);
  Unlock();
  const struct {
    Faults faults;
    Bytes header;
  } cases[] = {
      {{.UnequalReplyLengths = true}, {0x80, 0, 2, 4}},
      {{.DummyNotZero = true}, {0x80, 1, 2, 2}},
      {{.OverlongReply = true}, {0x80, 0, 252, 252}},
  };
  for (const auto& c : cases) {
    device_->SetFaults(c.faults);
    Write({0x80});
    ASSERT_EQ(Read(1), Bytes{0x90});
    Write(Frame(0x14, 0x0FFA, 2));
    const Bytes reply = Read(4);
    EXPECT_EQ(reply, c.header);
    Read(300, 200ms);
  }
  device_->SetFaults({.Header70 = true});
  EXPECT_EQ(Command(Frame(0x18, 0xFF00, 0xA506)), 0x70);
  device_->SetFaults({.NakMassErase = true});
  EXPECT_EQ(Command(Frame(0x18, 0xFF00, 0xA506)), 0xA0);
  device_->SetFaults({.ReplyMidFrameAfter = 5});
  EXPECT_EQ(Command(Frame(0x10, 0xFFE0, 32, Bytes(32, 0xFF))), 0xA0);
}

}  // namespace
