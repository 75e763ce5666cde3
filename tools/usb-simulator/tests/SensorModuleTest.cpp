#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/usb-simulator/ModulePackets.h"
#include "tools/usb-simulator/SensorModule.h"

namespace usbsim {
namespace {

using ardenwick::UsbStatus;
using namespace std::chrono_literals;

void Send(SensorModule& m, const std::string& bytes) {
  std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
  const auto r = m.Out(kBulkOut, b.data(), static_cast<int>(b.size()));
  ASSERT_EQ(r.Status, UsbStatus::kOk);
  ASSERT_EQ(r.Transferred, static_cast<int>(b.size()));
}

// One IN read of up to 64 bytes; empty when it timed out.
std::string Read(SensorModule& m, int length = 64) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(length));
  const auto r = m.In(kBulkIn, b.data(), length);
  if (r.Status != UsbStatus::kOk) return {};
  return std::string(b.begin(), b.begin() + r.Transferred);
}

TEST(SensorModule, AnswersTheIdentificationQueryWithItsIdText) {
  struct Case {
    ModuleConfig config;
    const char* idText;
  };
  const Case cases[] = {{{.SensorId = 42}, "1042"}, {{.IdText = "0421"}, "0421"}, {{.IdText = "42"}, "42"}};
  for (const Case& c : cases) {
    SensorModule m(c.config);
    EXPECT_EQ(Read(m), "") << "nothing to say before it is asked";
    Send(m, FramePacket("100300020000"));
    EXPECT_EQ(Read(m), FramePacket(IdentificationBody(c.idText)));
    EXPECT_EQ(m.State().Identifications, 1);
  }
}

TEST(SensorModule, StreamsOneValuePacketPerReadWhileStarted) {
  SensorModule m({.Values = [](long long n) { return 1.5 * static_cast<double>(n); }, .Decimals = 2});
  Send(m, FramePacket("200100000000") + FramePacket("200200010004D200") + FramePacket("200000010000"));
  const ModuleState s = m.State();
  EXPECT_EQ(s.InputMode, 0);
  EXPECT_EQ(s.IntervalMs, 200);
  EXPECT_TRUE(s.Running);
  EXPECT_EQ(Read(m), FramePacket(ValueBody(0.0, 2)));
  EXPECT_EQ(Read(m), FramePacket(ValueBody(1.5, 2)));
  Send(m, FramePacket("200000000000"));
  EXPECT_EQ(Read(m), "") << "stopped";
  Send(m, FramePacket("200000010000"));
  EXPECT_EQ(Read(m), FramePacket(ValueBody(0.0, 2))) << "a new run counts from its first value";
  EXPECT_EQ(m.State().ValuesSent, 3);
}

TEST(SensorModule, KeepsRangeAndCalibrationRegisters) {
  SensorModule m;
  Send(m, FramePacket("100700030002D0") + FramePacket("100800190002D3") + FramePacket("100800110008F0.50000") +
              FramePacket("999802140002D4") + FramePacket("100801000000"));
  const ModuleState s = m.State();
  EXPECT_EQ(s.Range, 3);
  EXPECT_EQ(s.CalibrationRegisters.at(19), "3");
  EXPECT_EQ(s.CalibrationRegisters.at(11), "0.50000");
  EXPECT_EQ(s.CalibrationRegisters.at(100), "");
  EXPECT_EQ(s.ExtendedRegisters.at(214), "4");
  EXPECT_EQ(s.CalibrationWrites, 1);
  EXPECT_EQ(s.Packets.size(), 5u);
}

TEST(SensorModule, ReassemblesSplitWritesAndIgnoresBadPackets) {
  SensorModule m;
  const std::string query = FramePacket("100300020000");
  Send(m, "junk" + query.substr(0, 5));
  EXPECT_EQ(m.State().Identifications, 0);
  Send(m, query.substr(5));
  EXPECT_EQ(m.State().Identifications, 1);
  std::string bad = query;
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  Send(m, bad);
  EXPECT_EQ(m.State().BadPackets, 1);
  EXPECT_EQ(m.State().Identifications, 1);
}

TEST(SensorModule, SilentModuleTakesPacketsAndNeverAnswers) {
  SensorModule m({.Silent = true});
  Send(m, FramePacket("100300020000") + FramePacket("200000010000"));
  EXPECT_EQ(Read(m), "");
  EXPECT_EQ(m.State().Identifications, 1);
  EXPECT_TRUE(m.State().Running);
}

TEST(SensorModule, ReplyChunkSplitsAReplyOverReads) {
  SensorModule m({.SensorId = 7, .ReplyChunk = 10});
  Send(m, FramePacket("100300020000"));
  std::string reply;
  for (std::string chunk = Read(m); !chunk.empty(); chunk = Read(m)) {
    EXPECT_LE(chunk.size(), 10u);
    reply += chunk;
  }
  EXPECT_EQ(reply, FramePacket(IdentificationBody("1007")));
}

// As a real module's: a read waits for something to send, and ends as soon as there is.
TEST(SensorModule, AReadWithNothingToSendWaitsForSomethingUpToItsTimeOut) {
  SensorModule waiting({.SensorId = 7, .ReadTimeoutMs = 60000});
  std::string reply;
  std::thread reader([&] { reply = Read(waiting); });
  ASSERT_TRUE(waiting.WaitFor([](const ModuleState& s) { return s.ReadsWaiting == 1; }, 5s));
  Send(waiting, FramePacket("100300020000"));
  reader.join();
  EXPECT_EQ(reply, FramePacket(IdentificationBody("1007")));
  EXPECT_EQ(waiting.State().ReadsWaiting, 0);

  SensorModule silent({.Silent = true, .ReadTimeoutMs = 20});
  Send(silent, FramePacket("100300020000"));
  EXPECT_EQ(Read(silent), "") << "the time-out ends the wait";
}

TEST(SensorModule, AHeldReadKeepsItsBytesUntilReleased) {
  SensorModule m({.Values = [](long long n) { return static_cast<double>(n); }, .Decimals = 1});
  Send(m, FramePacket("200000010000"));
  m.HoldReads(true);
  std::string value;
  std::thread reader([&] { value = Read(m); });
  ASSERT_TRUE(m.WaitFor([](const ModuleState& s) { return s.ReadsHeld == 1; }, 5s));
  EXPECT_EQ(m.State().ValuesSent, 1);
  Send(m, FramePacket("200000000000"));
  EXPECT_FALSE(m.State().Running) << "packets still go in while a read is held";
  m.HoldReads(false);
  reader.join();
  EXPECT_EQ(value, FramePacket(ValueBody(0.0, 1)));
  EXPECT_EQ(m.State().ReadsHeld, 0);
}

TEST(SensorModule, OtherEndpointsStall) {
  SensorModule m;
  std::uint8_t b[4] = {};
  EXPECT_EQ(m.Out(0x02, b, 4).Status, UsbStatus::kStalled);
  EXPECT_EQ(m.In(0x81, b, 4).Status, UsbStatus::kStalled);
}

}  // namespace
}  // namespace usbsim
