#include "tools/interface-emulator/InterfaceFrames.h"
#include "tools/interface-emulator/tests/FrameReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace emulator {
namespace {

using namespace std::string_literals;
using testing::DataValues;
using testing::FieldValues;
using testing::ListValues;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

TEST(DataFrames, MatchHandBuiltFramesOfBothLayouts) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    bool layoutA;
    std::string expected;
  };
  const Case cases[] = {
      // 1.5 and -0.0001 on the wire; the check byte is 0x3A ^ 0x98 (the 0xFF bytes cancel).
      {"A, two values", {15000, -1}, true,
       "{02,"s + Bytes({0x00, 0x00, 0x3A, 0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xA2}) + "}\r\n"},
      {"B, one value", {1}, false, "[05,01,"s + Bytes({0x00, 0x00, 0x00, 0x01, 0x01}) + "]\r\n"},
      // A value byte equal to the close bracket is sent as it is.
      {"A, close byte inside", {0x7D}, true, "{01,"s + Bytes({0x00, 0x00, 0x00, 0x7D, 0x7D}) + "}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.layoutA ? EncodeLayoutA(c.values) : EncodeLayoutB(c.values), c.expected);
  }
}

TEST(DataFrames, HoldOneToThirtyValues) {
  const std::vector<std::int32_t> thirty(30, 7), thirtyOne(31, 7);
  EXPECT_EQ(EncodeLayoutA(thirty).size(), 128u);
  EXPECT_EQ(EncodeLayoutB(thirty).size(), 131u);
  EXPECT_EQ(EncodeLayoutA(thirty).substr(0, 4), "{30,");
  EXPECT_EQ(EncodeLayoutB(thirty).substr(0, 7), "[05,30,");
  EXPECT_EQ(EncodeLayoutA(thirtyOne), "");
  EXPECT_EQ(EncodeLayoutB(thirtyOne), "");
  EXPECT_EQ(EncodeLayoutA({}), "");
}

TEST(DataFrames, LayoutFollowsTheModelAndValuesAreTenThousandths) {
  const double values[] = {1.5, -2.0, 0.00005};
  for (int model = kTarn; model <= kOstraIII; ++model) {
    SCOPED_TRACE(model);
    const std::string frame = EncodeDataFrame(model, values);
    const bool a = model == kTarn || model == kOstraIII;
    EXPECT_EQ(frame.front(), a ? '{' : '[');
    EXPECT_EQ(frame.size(), a ? 4 * 3 + 8u : 4 * 3 + 11u);
    EXPECT_EQ(DataValues(frame), (std::vector<std::int32_t>{15000, -20000, 1}));
    const std::size_t first = a ? 4 : 7;
    EXPECT_EQ(static_cast<std::uint8_t>(frame[frame.size() - 4]), CheckByte(frame.substr(first, 12)));
  }
}

TEST(DataFrames, WireValuesSaturate) {
  EXPECT_EQ(ToWire(1e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ToWire(-1e9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ToWire(std::nan("")), 0);
  EXPECT_EQ(ToWire(-0.00005), -1);
}

TEST(ValueSets, HandBuiltThreeValueSet) {
  const double values[] = {1.5, -2.25, 0.0};
  EXPECT_EQ(EncodeValueSet('1', values), "{1     1.5000,    -2.2500,     0.0000}\r\n");
}

TEST(ValueSets, LengthsFieldsAndSeparators) {
  const std::vector<double> pool = {0.0001, -12345.6789, 99999.9999, 123456.789, 1e12, -3e-7, 42.0};
  for (std::size_t n : {1u, 3u, 4u, 6u, 36u}) {
    SCOPED_TRACE(n);
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(pool[i % pool.size()]);
    const std::string frame = EncodeValueSet('2', values);
    ASSERT_EQ(frame.size(), 12 * n + 4);
    EXPECT_EQ(frame.substr(0, 2), "{2");
    EXPECT_EQ(frame.substr(frame.size() - 3), "}\r\n");
    for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_EQ(frame[13 + 12 * i], ',') << i;
    const std::vector<double> read = FieldValues(frame);
    ASSERT_EQ(read.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(read[i], values[i], std::fabs(values[i]) * 1e-4 + 1e-4) << i;
  }
  EXPECT_EQ(EncodeValueSet('1', std::vector<double>(3)).size(), 40u);
  EXPECT_EQ(EncodeValueSet('1', std::vector<double>(4)).size(), 52u);
  EXPECT_EQ(EncodeValueSet('1', std::vector<double>(6)).size(), 76u);
  EXPECT_EQ(EncodeValueSet('1', std::vector<double>(37)), "");
}

TEST(TextReplies, HandBuiltReplies) {
  const int ids[] = {28, 0, 0, 0};
  const int sixIds[] = {1, 2, 3, 4, 5, 6};
  MemoryItem widest;
  widest.LowInterval = 60000;
  widest.HighInterval = 49;
  widest.SensorA = widest.SensorB = widest.SensorC = 256;
  widest.Samples = 50000;
  std::array<bool, 16> slotFlags{};
  slotFlags[1] = slotFlags[15] = true;
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"status", EncodeStatus('1'), "{1}\r\n"},
      {"status code", EncodeStatusCode(9), "{09}\r\n"},
      {"four ids", EncodeSensorIds(ids), "{028,000,000,000}\r\n"},
      {"six ids", EncodeSensorIds(sixIds), "{01,02,03,04,5,6}\r\n"},
      {"gate one", EncodeGatePresence(true, false), "{GATE1,0 }\r\n"},
      {"gate two", EncodeGatePresence(false, true), "{GATE0,1 }\r\n"},
      {"widest item header", EncodeItemHeader(widest), "{60000,49,256,256,256,50000}\r\n"},
      {"slot flags", EncodeSlotFlags(slotFlags), "{0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,1}\r\n"},
      {"gate states", EncodeGateStates(std::string(36, '1') + std::string(36, '0')),
       "{" + std::string(36, '1') + std::string(36, '0') + "}\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;
}

TEST(TextReplies, LengthsAndValuesAsTheReceiverReadsThem) {
  const int ids[] = {23, 0, 256};  // completed to four
  MemoryItem item;
  item.HighInterval = 5;
  item.SensorA = 1;
  item.Samples = 65;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;
    std::vector<long long> values;
  };
  const Case cases[] = {
      {"ids", EncodeSensorIds(ids), 19, {23, 0, 256, 0}},
      {"recorded count", EncodeRecordedCount(50, 2), 11, {50, 2}},
      {"item header", EncodeItemHeader(item), 30, {0, 5, 1, 0, 0, 65}},
      {"memory information", EncodeMemoryInformation(item, 1667), 32, {0, 0, 5, 1, 0, 0, 1667}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes.size(), c.length);
    EXPECT_EQ(ListValues(c.bytes), c.values);
    // No close bracket before the end, or the receiver would end the frame early.
    EXPECT_EQ(c.bytes.find_first_of("}]"), c.length - 3);
  }
  EXPECT_EQ(EncodeMemoryInformation(item, 1).front(), '[');
  EXPECT_EQ(EncodeMemoryInformation(item, 1)[29], ']');
}

TEST(TextReplies, ValueListsThatCannotBeSentAreRefused) {
  const int sixWideIds[] = {256, 256, 256, 256, 256, 256};
  const long long negative[] = {1, -2};
  EXPECT_EQ(EncodeSensorIds(sixWideIds), "");
  EXPECT_EQ(EncodeValueList(negative, 11), "");
  EXPECT_EQ(EncodeRecordedCount(1000000, 1), "");
  EXPECT_EQ(EncodeStatusCode(100), "");
}

TEST(TextReplies, ModelRepliesHaveTheLengthOfTheirModel) {
  struct Case {
    int model;
    std::size_t length;
    std::string_view name;
  };
  const Case cases[] = {{kTarn, 20, "Tarn"},   {kMirel, 21, "Mirel"},       {kMirelII, 31, "Mirel II"},
                        {kOstra, 20, "Ostra"}, {kOstraIII, 22, "Ostra III"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string reply = EncodeModelReply(c.model);
    EXPECT_EQ(reply.size(), c.length);
    EXPECT_EQ(reply.front(), '{');
    EXPECT_EQ(reply.find_first_of("}]"), c.length - 3);
    EXPECT_EQ(reply.substr(c.length - 2), "\r\n");
    EXPECT_EQ(ModelName(c.model), c.name);
    // Of the two 20-byte replies only Ostra's has "O" at length - 6.
    if (c.length == 20) {
      EXPECT_EQ(reply[c.length - 6] == 'O', c.model == kOstra);
    }
  }
  EXPECT_EQ(EncodeModelReply(0), "");
}

}  // namespace
}  // namespace emulator
