// The interface's replies read from the bytes of one frame: data frames of both layouts
// with every check, value lists, fixed-width value sets, and the table by length.
#include "tessaro/comm/InterfaceReplies.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/interface-emulator/InterfaceFrames.h"

namespace {

using namespace tessaro;

FrameBytes Bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::vector<float> Decode(const std::string& frame, bool layoutA) {
  float values[kMaxDecodedValues];
  const int n = DecodeDataFrame(Bytes(frame), layoutA, values);
  if (n < 0) return {-99999.0f};  // marks a refused frame
  return std::vector<float>(values, values + n);
}
const std::vector<float> kRefused{-99999.0f};

std::vector<std::int32_t> Wire(int n) {
  std::vector<std::int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back((i % 2 ? -1 : 1) * (i * 12345 + 7));
  return v;
}
std::vector<float> Scaled(const std::vector<std::int32_t>& wire) {
  std::vector<float> v;
  for (std::int32_t w : wire) v.push_back(static_cast<float>(w / 10000.0));
  return v;
}

// The frame with byte `at` replaced.
std::string With(std::string frame, std::size_t at, char c) {
  frame[at] = c;
  return frame;
}

TEST(DataFrames, LayoutAAndBDecodeTheirValuesAndRefuseEveryBrokenCheck) {
  const auto one = Wire(1);
  const auto thirty = Wire(30);
  const std::string a1 = emulator::EncodeLayoutA(one);
  const std::string a30 = emulator::EncodeLayoutA(thirty);
  const std::string b1 = emulator::EncodeLayoutB(one);
  const std::string b30 = emulator::EncodeLayoutB(thirty);
  ASSERT_EQ(a30.size(), 128u);
  ASSERT_EQ(b30.size(), 131u);
  std::string a31 = a30;
  a31[1] = '3';
  a31[2] = '1';
  const std::int32_t extremes[] = {-2147483647 - 1, 2147483647, -1};

  const struct {
    const char* name;
    std::string frame;
    bool layoutA;
    std::vector<float> values;
  } cases[] = {
      {"A, one value", a1, true, Scaled(one)},
      {"A, thirty values in 128 bytes", a30, true, Scaled(thirty)},
      {"B, one value", b1, false, Scaled(one)},
      {"B, thirty values", b30, false, Scaled(thirty)},
      {"A, the extremes of 32 bits", emulator::EncodeLayoutA(extremes), true,
       Scaled({extremes[0], extremes[1], extremes[2]})},
      {"A read as B", a1, false, kRefused},
      {"B read as A", b1, true, kRefused},
      {"A with N 31", a31, true, kRefused},
      {"A with N 00", With(With(a1, 1, '0'), 2, '0'), true, kRefused},
      {"A with a letter in N", With(a1, 2, 'x'), true, kRefused},
      {"A without its comma", With(a1, 3, ';'), true, kRefused},
      {"A one byte short", a1.substr(0, 3) + a1.substr(4), true, kRefused},
      {"A with N 2 but one value", With(a1, 2, '2'), true, kRefused},
      {"A with a wrong check byte", With(a1, a1.size() - 4, static_cast<char>(a1[a1.size() - 4] ^ 0x5A)), true,
       kRefused},
      {"A closed by ]", With(a1, a1.size() - 3, ']'), true, kRefused},
      {"A without its LF", With(a1, a1.size() - 1, '\r'), true, kRefused},
      {"B without 05", With(b1, 2, '6'), false, kRefused},
      {"B with a wrong check byte", With(b1, b1.size() - 4, static_cast<char>(b1[b1.size() - 4] ^ 1)), false,
       kRefused},
      {"B closed by }", With(b1, b1.size() - 3, '}'), false, kRefused},
      {"only the head of A", "{01,", true, kRefused},
      {"only the head of B", "[05,01,", false, kRefused},
      {"a status reply", "{1}\r\n", true, kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.frame, c.layoutA), c.values) << c.name;
}

TEST(DataFrames, TheLayoutFollowsTheModel) {
  EXPECT_TRUE(UsesLayoutA(kModelTarn));
  EXPECT_TRUE(UsesLayoutA(kModelOstraIII));
  EXPECT_FALSE(UsesLayoutA(kModelMirel));
  EXPECT_FALSE(UsesLayoutA(kModelMirelII));
  EXPECT_FALSE(UsesLayoutA(kModelOstra));
}

std::vector<int> List(const std::string& frame, bool square = false) {
  int values[kMaxListValues];
  const int n = ParseValueList(Bytes(frame), square, values, kMaxListValues);
  std::vector<int> out(values, values + std::min(n, kMaxListValues));
  if (n > kMaxListValues) out.push_back(-n);  // marks how many there were
  return out;
}

TEST(ValueLists, DigitsBetweenSeparatorsAreTheValues) {
  std::string many = "{";
  for (int i = 0; i < 40; ++i) many += "1,";
  many.back() = '}';
  std::vector<int> manyExpected(kMaxListValues, 1);
  manyExpected.push_back(-40);
  const struct {
    const char* name;
    std::string frame;
    bool square;
    std::vector<int> values;
  } cases[] = {
      {"sensor ids", emulator::EncodeSensorIds(std::vector<int>{1, 39, 0, 0}), false, {1, 39, 0, 0}},
      {"six sensor ids", emulator::EncodeSensorIds(std::vector<int>{5, 6, 7, 8, 9, 10}), false, {5, 6, 7, 8, 9, 10}},
      {"leading zeros", "{0007,00,010}\r\n", false, {7, 0, 10}},
      {"other bytes are ignored", "{1a2, 3-4}\r\n", false, {12, 34}},
      {"an empty value is 0", "{,5}\r\n", false, {0, 5}},
      {"digits beyond 32 bits saturate", "{99999999999999999999999}\r\n", false, {2147483647}},
      {"the Mirel information in brackets", emulator::EncodeMemoryInformation({1, 10, 2, 1, 2, 3, 40}, 2), true,
       {0, 10, 2, 1, 2, 3, 2}},
      {"braces are no brackets", "{1,2}\r\n", true, {}},
      {"no open byte, no value", "1,2}\r\n", false, {}},
      {"more values than room", many + "\r\n", false, manyExpected},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.frame, c.square), c.values) << c.name;
}

std::vector<float> Set(const std::string& frame, int count) {
  float values[kMaxDecodedValues];
  if (!ParseValueSet(Bytes(frame), count, values)) return kRefused;
  return std::vector<float>(values, values + count);
}

TEST(ValueSets, FixedWidthFieldsAreReadWithinTheirWidth) {
  const double three[] = {1.25, -0.0001, 12345.5};
  const double six[] = {1, 2, 3, 4, 5, 6};
  std::string field = emulator::EncodeValueSet('1', three);
  ASSERT_EQ(field.size(), 40u);
  const struct {
    const char* name;
    std::string frame;
    int count;
    std::vector<float> values;
  } cases[] = {
      {"three values", field, 3, {1.25f, -0.0001f, 12345.5f}},
      {"six values", emulator::EncodeValueSet('1', six), 6, {1, 2, 3, 4, 5, 6}},
      {"a field is read no further than its 11 bytes", "{1" + std::string("         12") + "345678901,}\r\n", 1, {12}},
      {"a field of junk is 0", "{1 abcdefghij,}\r\n", 1, {0}},
      {"an exponent", "{1    2.5e+02,}\r\n", 1, {250}},
      {"inf is refused", "{1        inf,}\r\n", 1, kRefused},
      {"nan is refused", "{1        nan,}\r\n", 1, kRefused},
      {"beyond float is refused", "{1     -1e300,}\r\n", 1, kRefused},
      {"a frame too short for its values", field.substr(0, 36), 3, kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(Set(c.frame, c.count), c.values) << c.name;
}

TEST(ValueSets, AHighSpeedBlockHoldsAsManyValuesAsWholeFieldsFit) {
  std::vector<double> values;
  for (int n = 1; n <= 36; ++n) {
    values.push_back(n * 0.5);
    const std::string block = emulator::EncodeValueSet('1', values);
    float parsed[kMaxDecodedValues];
    ASSERT_EQ(ParseHighSpeedBlock(Bytes(block), parsed), n) << block.size() << " bytes";
    EXPECT_FLOAT_EQ(parsed[n - 1], n * 0.5f);
  }
  float parsed[kMaxDecodedValues];
  EXPECT_EQ(ParseHighSpeedBlock(Bytes("{1        nan,}\r\n"), parsed), -1);
  EXPECT_EQ(ParseHighSpeedBlock(Bytes("{1}\r\n"), parsed), 0);
}

TEST(TextReplies, TheLengthNamesTheReply) {
  const struct {
    int length;
    ReplyKind kind;
  } cases[] = {
      {5, ReplyKind::Status},         {6, ReplyKind::StatusCode},         {11, ReplyKind::RecordedCount},
      {12, ReplyKind::GatePresence},  {13, ReplyKind::Ignored},           {14, ReplyKind::Ignored},
      {19, ReplyKind::SensorIds},     {20, ReplyKind::ModelReply},        {21, ReplyKind::ModelReply},
      {22, ReplyKind::ModelReply},    {31, ReplyKind::ModelReply},        {30, ReplyKind::ItemHeader},
      {32, ReplyKind::MemoryInformation}, {35, ReplyKind::SlotFlags},     {40, ReplyKind::ValueSet3},
      {52, ReplyKind::ValueSet4},     {76, ReplyKind::ValueSet6},         {4, ReplyKind::Other},
      {64, ReplyKind::Other},         {436, ReplyKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyKindOfLength(c.length), c.kind) << c.length;
}

TEST(TextReplies, ModelRepliesNameTheModel) {
  for (int model = kModelTarn; model <= kModelOstraIII; ++model) {
    const std::string reply = emulator::EncodeModelReply(model);
    EXPECT_EQ(ModelOfReply(Bytes(reply)), model) << reply;
    EXPECT_EQ(QString::fromUtf16(ModelName(model)), QString::fromUtf8(emulator::ModelName(model).data(),
                                                                      emulator::ModelName(model).size()));
  }
  // Only the byte at length - 6 tells the two 20-byte replies apart.
  EXPECT_EQ(ModelOfReply(Bytes("{xxxxxxxxxxxxxOxx}\r\n")), kModelOstra);
  EXPECT_EQ(ModelOfReply(Bytes("{xxxxxxxxxxxxxoxx}\r\n")), kModelTarn);
  EXPECT_EQ(ModelOfReply(Bytes("{1}\r\n")), kModelUnknown);
  EXPECT_EQ(ModelName(0), nullptr);
  EXPECT_EQ(ModelName(6), nullptr);
}

TEST(TextReplies, GatePresenceGivesTheGateSet) {
  EXPECT_EQ(GateSetOfPresence(Bytes(emulator::EncodeGatePresence(true, false))), 1);
  EXPECT_EQ(GateSetOfPresence(Bytes(emulator::EncodeGatePresence(false, true))), 1);
  EXPECT_EQ(GateSetOfPresence(Bytes(emulator::EncodeGatePresence(true, true))), 3);
  EXPECT_EQ(GateSetOfPresence(Bytes(emulator::EncodeGatePresence(false, false))), 0);
}

struct GateCase {
  const char* what;
  std::string states;
  int gateCount;
  std::vector<int> periods;  // milliseconds, in order
  int edgesAfter;            // carried over to the next frame
  int runAfter;
};

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(GateStates, PeriodsAreCountedBetweenRisingEdgesTheEdgeIncluded) {
  const std::string period50 = std::string(20, '1') + std::string(30, '0');
  const GateCase cases[] = {
      // Every state character counts, the rising edge's too: 50 states are 50 ms. The
      // first edge closes a period of just itself.
      {"periods", Repeat(period50, 3), 1, {1, 50, 50}, 0, 49},
      // Two edges a period: the period runs from one pair of edges to the next.
      {"several edges a period", Repeat("1100", 4), 2, {5, 8}, 0, 3},
      // Low before the first edge: that partial period ends with the edge.
      {"partial first period", "000" + Repeat("1100", 2), 1, {4, 4}, 0, 3},
      {"carried over", "0011100111000111", 2, {8}, 1, 8},
      // Any character but "0" at the low level is an edge; any but "1" at the high level
      // lets the gate fall.
      {"other characters", "0x1y0z", 1, {2, 4}, 0, 0},
      {"no edge yet", "0000", 1, {}, 0, 4},
  };
  for (const GateCase& c : cases) {
    GateStateCounter gates;
    std::vector<int> periods;
    for (char ch : c.states) {
      if (gates.Feed(static_cast<std::uint8_t>(ch), c.gateCount)) {
        periods.push_back(gates.Run);
        gates.Restart();
      }
    }
    EXPECT_EQ(periods, c.periods) << c.what;
    EXPECT_EQ(gates.Edges, c.edgesAfter) << c.what;
    EXPECT_EQ(gates.Run, c.runAfter) << c.what;
  }
}

}  // namespace
