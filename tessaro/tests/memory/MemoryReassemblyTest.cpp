// Data frames of a block transfer whose binary values hold close brackets, CR and LF:
// taken by the length their head announces while a transfer expects them, and read by
// their close bytes otherwise; a late block is recognised for what it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/comm/FrameAssembler.h"
#include "tessaro/comm/InterfaceReplies.h"
#include "tools/interface-emulator/InterfaceFrames.h"

namespace {

using tessaro::DataFrameLayout;
using tessaro::FrameAssembler;
using tessaro::FrameBytes;

const std::uint8_t kTerminator[4] = {'{', '}', '\r', '\n'};

// Value bytes "}" CR LF, "]" CR LF and a lone LF: each would end a frame early.
const std::int32_t kClosing[] = {0x007D0D0A, 0x005D0D0A, 0x7D0A0D5D, 15000, 0x0D0A7D0A};

std::string Encode(bool layoutA, std::span<const std::int32_t> values) {
  return layoutA ? emulator::EncodeLayoutA(values) : emulator::EncodeLayoutB(values);
}

// The frames completed by `pieces`, fed one after another with the layout set before
// each piece, as the receive thread sets it at each pass.
std::vector<std::string> Assemble(const std::vector<std::string>& pieces, DataFrameLayout layout) {
  FrameAssembler a;
  a.SetTerminator(kTerminator);
  std::vector<std::string> frames;
  for (const std::string& piece : pieces) {
    a.ExpectDataFrames(layout);
    for (char c : piece) {
      if (!a.Feed(static_cast<std::uint8_t>(c))) continue;
      const auto f = a.Frame();
      frames.emplace_back(f.begin(), f.end());
      a.Clear();
    }
  }
  return frames;
}

// The values a frame decodes to, or none when it fails a check.
std::vector<float> Decode(const std::string& frame, bool layoutA) {
  float values[tessaro::kMaxDecodedValues];
  const int n = tessaro::DecodeDataFrame(
      FrameBytes(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()), layoutA, values);
  return n < 0 ? std::vector<float>{} : std::vector<float>(values, values + n);
}

std::vector<float> Expected(std::span<const std::int32_t> wire) {
  std::vector<float> v;
  for (std::int32_t w : wire) v.push_back(static_cast<float>(w / 10000.0));
  return v;
}

class ClosingBytes : public ::testing::TestWithParam<bool> {
 protected:
  bool LayoutA() const { return GetParam(); }
  DataFrameLayout Layout() const { return LayoutA() ? DataFrameLayout::kLayoutA : DataFrameLayout::kLayoutB; }
};

TEST_P(ClosingBytes, InATransferTheFrameIsTakenWholeAtEverySplitAndAccepted) {
  const std::string frame = Encode(LayoutA(), kClosing);
  // A status reply follows: the next frame starts where the counted one ended.
  const std::string stream = "x" + frame + emulator::EncodeStatus('4');
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    const auto frames = Assemble({stream.substr(0, split), stream.substr(split)}, Layout());
    ASSERT_EQ(frames.size(), 2u) << "split at " << split;
    EXPECT_EQ(frames[0], frame) << "split at " << split;
    EXPECT_EQ(Decode(frames[0], LayoutA()), Expected(kClosing));
    EXPECT_EQ(frames[1], "{4}\r\n");
  }
}

TEST_P(ClosingBytes, EveryValueCountIsTakenWhole) {
  std::vector<std::int32_t> wire;
  for (int n = 1; n <= 30; ++n) {
    wire.push_back(0x7D0D0A5D);  // "}" CR LF "]"
    const std::string frame = Encode(LayoutA(), wire);
    const auto frames = Assemble({frame + frame}, Layout());
    ASSERT_EQ(frames.size(), 2u) << n << " values";
    EXPECT_EQ(Decode(frames[1], LayoutA()).size(), static_cast<std::size_t>(n));
  }
}

TEST_P(ClosingBytes, ABadCheckByteTakesTheFrameWholeAndIsDropped) {
  std::string bad = Encode(LayoutA(), kClosing);
  bad[bad.size() - 4] ^= 0x5A;
  const std::string good = Encode(LayoutA(), std::span(kClosing, 2));
  const auto frames = Assemble({bad + good}, Layout());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].size(), bad.size());
  EXPECT_TRUE(Decode(frames[0], LayoutA()).empty());
  EXPECT_EQ(Decode(frames[1], LayoutA()), Expected(std::span(kClosing, 2)));
}

TEST_P(ClosingBytes, OutsideATransferTheCloseBytesEndTheFrameEarly) {
  const std::string frame = Encode(LayoutA(), kClosing);
  const auto frames = Assemble({frame}, DataFrameLayout::kNone);
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames[0].size(), frame.size());
  EXPECT_TRUE(Decode(frames[0], LayoutA()).empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClosingBytes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LayoutA" : "LayoutB"; });

// Replies that may come during a transfer still end at their close byte.
TEST(TransferReplies, StatusRepliesAndOtherHeadsEndAtTheirClose) {
  struct Case {
    DataFrameLayout layout;
    std::string reply;
  };
  const Case cases[] = {
      {DataFrameLayout::kLayoutA, emulator::EncodeStatus('1')},
      {DataFrameLayout::kLayoutA, emulator::EncodeStatus('0')},
      {DataFrameLayout::kLayoutB, emulator::EncodeStatusCode(9)},
      {DataFrameLayout::kLayoutA, "{00,}\r\n"},  // N 0 is no data frame
      {DataFrameLayout::kLayoutA, "{31,}\r\n"},  // nor N 31
      {DataFrameLayout::kLayoutB, "[05,00,]\r\n"},
      {DataFrameLayout::kLayoutB, emulator::EncodeMemoryInformation({1, 10, 2, 1, 2, 3, 40}, 2)},
      {DataFrameLayout::kLayoutB, emulator::EncodeLayoutA(std::span(kClosing + 3, 1))},  // the other layout
  };
  for (const Case& c : cases) {
    const auto frames = Assemble({c.reply + emulator::EncodeStatus('3')}, c.layout);
    ASSERT_EQ(frames.size(), 2u) << c.reply;
    EXPECT_EQ(frames[0], c.reply);
    EXPECT_EQ(frames[1], "{3}\r\n");
  }
}

// After an abandoned transfer a late block is read by its length: a Tarn block of 3
// values has that of a model reply, of 8, 11 or 17 that of a value set, a Mirel packet
// of 2 values that of the sensor ids, of 5 that of a model reply. Whatever passes every
// check of the device's data frame is such a block, and no reply of the device does.
TEST(LateBlocks, EveryCountOfBothLayoutsIsRecognisedAsADataFrame) {
  for (bool layoutA : {true, false}) {
    std::vector<std::int32_t> wire;
    for (int n = 1; n <= 30; ++n) {
      wire.push_back(123456 * n);
      const std::string frame = Encode(layoutA, wire);
      EXPECT_EQ(Decode(frame, layoutA).size(), static_cast<std::size_t>(n)) << n;
    }
  }
  const long long header[] = {0, 10, 1, 2, 0, 65};
  const std::string replies[] = {
      emulator::EncodeModelReply(emulator::kTarn),
      emulator::EncodeModelReply(emulator::kMirelII),
      emulator::EncodeSensorIds(std::vector<int>{1, 2, 3, 4, 5, 6}),
      emulator::EncodeSensorIds(std::vector<int>{1, 2, 0, 0}),
      emulator::EncodeValueList(header, 30),
      emulator::EncodeValueSet('1', std::vector<double>{12.5, 3, 4}),
      emulator::EncodeStatus('1'),
  };
  for (const std::string& reply : replies) {
    EXPECT_TRUE(Decode(reply, true).empty()) << reply;
    EXPECT_TRUE(Decode(reply, false).empty()) << reply;
  }
}

}  // namespace
