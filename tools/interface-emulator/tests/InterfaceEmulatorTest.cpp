#include "tools/interface-emulator/InterfaceEmulator.h"
#include "tools/interface-emulator/tests/FrameReading.h"
#include "tools/interface-emulator/tests/PtyLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace emulator {
namespace {

using namespace std::chrono_literals;
using testing::DataValues;
using testing::FieldValues;
using testing::ListValues;
using testing::PtyLine;

// Sample set r of the streamed table: distinct, exactly representable values.
std::vector<double> Row(int r) { return {r + 0.25, -r - 0.5, 1000.0 + r, 7.0 * r, 5.0 + r, 6.0 + r}; }

std::vector<std::vector<double>> Table(int rows) {
  std::vector<std::vector<double>> table;
  for (int r = 0; r < rows; ++r) table.push_back(Row(r));
  return table;
}

class EmulatorTest : public ::testing::Test {
 protected:
  void Start(EmulatorConfig config) {
    device_ = std::make_unique<InterfaceEmulator>(line_.TakeMaster(), std::move(config));
  }
  void Send(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) line_.Write(c);
  }
  // No stream is left: a stream still running would put a frame between two replies.
  void ExpectQuiet() {
    line_.Write("S{10,3}");
    for (int i = 0; i < 200; ++i) {
      const std::string frame = line_.ReadFrame();
      ASSERT_FALSE(frame.empty());
      if (frame == EncodeModelReply(model_)) break;
    }
    line_.Write("S{16,0}");
    EXPECT_EQ(line_.ReadFrame(), EncodeGatePresence(true, false));
  }

  PtyLine line_;
  std::unique_ptr<InterfaceEmulator> device_;
  int model_ = kTarn;
};

TEST_F(EmulatorTest, IdentifiesEveryModelAndItsSensors) {
  const std::size_t lengths[] = {0, 20, 21, 31, 20, 22};
  for (int model = kTarn; model <= kOstraIII; ++model) {
    SCOPED_TRACE(model);
    PtyLine line;
    EmulatorConfig config;
    config.Model = model;
    config.SensorIds = {23, 0, 39, 0, 1};
    InterfaceEmulator device(line.TakeMaster(), config);
    line.Write("S{10,3}");
    const std::string reply = line.ReadFrame();
    EXPECT_EQ(reply, EncodeModelReply(model));
    EXPECT_EQ(reply.size(), lengths[model]);
    line.Write("S{20}");
    const std::string ids = line.ReadFrame();
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(ListValues(ids), (std::vector<long long>{23, 0, 39, 0, 1}));
  }
}

TEST_F(EmulatorTest, RecordsCommandTextsInOrderAndIgnoresNoise) {
  Start({});
  line_.Write("xx\r\nS{21,1,2,3,4}");
  line_.Write("SS{22,1,1}");  // the first S does not begin a command
  line_.Write("S{50,5}S{16,1,0,1,1}S{12,0.200}");
  ASSERT_TRUE(device_->WaitForCommandCount(5, 5s));
  EXPECT_EQ(device_->Commands(),
            (std::vector<std::string>{"S{21,1,2,3,4}", "S{22,1,1}", "S{50,5}", "S{16,1,0,1,1}", "S{12,0.200}"}));
  const DeviceState state = device_->State();
  EXPECT_EQ(state.Ranges, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(state.ZeroOn[1]);
  EXPECT_EQ(state.DigitalOutputs, 5);
  EXPECT_EQ(state.GateEnables, (std::vector<int>{0, 1, 1}));
  EXPECT_DOUBLE_EQ(state.Interval, 0.2);
}

TEST_F(EmulatorTest, StreamsEachSetSizeUntilStopped) {
  struct Case {
    int model;
    int setSize;
    std::vector<int> ids;
    std::size_t length;
    int setsPerFrame;
  };
  const Case cases[] = {
      {kTarn, 3, {1, 2, 0, 0}, 40, 1},
      {kMirel, 4, {1, 2, 3, 4}, 52, 1},
      {kOstra, 6, {0, 5, 0, 6}, 76, 3},  // six values over channels 1 and 3
      {kMirelII, 6, {9, 0, 0, 0}, 76, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SCOPED_TRACE(c.model);
    PtyLine line;
    EmulatorConfig config;
    config.Model = c.model;
    config.SetSize = c.setSize;
    config.SensorIds = c.ids;
    config.Values = Table(50);
    InterfaceEmulator device(line.TakeMaster(), config);
    line.Write("S{11,1}");
    line.Write("S{12,0.010}");
    line.Write("S{10,1}");
    std::vector<int> channels;
    for (int ch = 0; ch < 4; ++ch) {
      if (c.ids[static_cast<std::size_t>(ch)] != 0) channels.push_back(ch);
    }
    for (int frame = 0; frame < 4; ++frame) {
      const std::string bytes = line.ReadFrame();
      ASSERT_EQ(bytes.size(), c.length) << frame;
      const std::vector<double> values = FieldValues(bytes);
      std::vector<double> expected;
      if (c.setSize == 6) {
        for (int s = 0; s < c.setsPerFrame; ++s) {
          for (int ch : channels) expected.push_back(Row(frame * c.setsPerFrame + s)[static_cast<std::size_t>(ch)]);
        }
      } else {
        expected = Row(frame);
        expected.resize(static_cast<std::size_t>(c.setSize));
      }
      EXPECT_EQ(values, expected) << frame;
    }
    line.Write("S{10,0}");
    ASSERT_TRUE(device.WaitForCommand("S{10,0}", 5s));
    EXPECT_FALSE(device.State().Running);
    EXPECT_EQ(device.Commands(), (std::vector<std::string>{"S{11,1}", "S{12,0.010}", "S{10,1}", "S{10,0}"}));
    // What was in flight before the stop may still come; nothing after it.
    line.Write("S{10,3}");
    std::string frame;
    do {
      frame = line.ReadFrame();
      ASSERT_FALSE(frame.empty());
    } while (frame != EncodeModelReply(c.model));
    line.Write("S{20}");
    EXPECT_EQ(line.ReadFrame(), EncodeSensorIds(c.ids));
  }
}

TEST_F(EmulatorTest, ZeroSettingSubtractsTheValueReadWhenSet) {
  EmulatorConfig config;
  config.Values = {{2.5, 1.0, 0.0}};
  Start(config);
  Send({"S{22,0,1}", "S{11,1}", "S{12,0.010}", "S{10,1}"});
  EXPECT_EQ(FieldValues(line_.ReadFrame()), (std::vector<double>{0.0, 1.0, 0.0}));
  Send({"S{22,0,0}"});
  ASSERT_TRUE(device_->WaitForCommand("S{22,0,0}", 5s));
  std::string frame;
  do {
    frame = line_.ReadFrame();
    ASSERT_FALSE(frame.empty());
  } while (FieldValues(frame)[0] != 2.5);
}

TEST_F(EmulatorTest, OstraIIIHighSpeedBlocksEndAtTheStopCount) {
  struct Case {
    std::vector<int> ids;
    int stopCount;
    std::vector<std::size_t> lengths;  // 12 x values + 4
  };
  const Case cases[] = {
      {{1, 2, 0, 0}, 40, {436, 436, 100}},  // 18 + 18 + 4 sets of two
      {{1, 0, 0, 0}, 39, {436, 28, 16}},    // 3 values would read as a value set: 2 + 1
      {{0, 0, 7, 8}, 19, {436, 28}},        // 18 sets of channels 2 and 3, then one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopCount);
    PtyLine line;
    EmulatorConfig config;
    config.Model = kOstraIII;
    config.SensorIds = c.ids;
    config.Values = Table(64);
    config.Speed = 10;
    InterfaceEmulator device(line.TakeMaster(), config);
    std::vector<int> channels;
    for (int ch = 0; ch < 4; ++ch) {
      if (c.ids[static_cast<std::size_t>(ch)] != 0) channels.push_back(ch);
    }
    line.Write("S{146,1}");
    line.Write("S{11,1}");
    line.Write("S{12,0.010000," + std::to_string(c.stopCount) + "}");
    line.Write("S{10,1}");
    std::vector<double> values;
    for (std::size_t length : c.lengths) {
      const std::string block = line.ReadFrame();
      ASSERT_EQ(block.size(), length);
      const std::vector<double> part = FieldValues(block);
      values.insert(values.end(), part.begin(), part.end());
    }
    std::vector<double> expected;
    for (int s = 0; s < c.stopCount; ++s) {
      for (int ch : channels) expected.push_back(Row(s)[static_cast<std::size_t>(ch)]);
    }
    EXPECT_EQ(values, expected);
    line.Write("S{10,3}");
    EXPECT_EQ(line.ReadFrame(), EncodeModelReply(kOstraIII));  // nothing after the last set
    EXPECT_FALSE(device.State().Running);
    EXPECT_EQ(device.State().SetsSent, c.stopCount);
  }
}

TEST_F(EmulatorTest, OstraIIIMemoryModeReportsItsRecordingAndUploadsIt) {
  EmulatorConfig config;
  config.Model = model_ = kOstraIII;
  config.SensorIds = {1, 2, 0, 0};
  config.Values = Table(64);
  config.Speed = 100;
  Start(config);
  Send({"S{146,1}", "S{11,1}", "S{12,0.001000,50}", "S{10,1}"});
  const std::string count = line_.ReadFrame();
  EXPECT_EQ(count.size(), 11u);
  EXPECT_EQ(ListValues(count), (std::vector<long long>{50, 2}));

  Send({"S{10,1,20}"});
  std::vector<double> values;
  for (std::size_t length : {436u, 292u}) {  // 30 sets of two from set 20: 36 + 24 values
    const std::string block = line_.ReadFrame();
    ASSERT_EQ(block.size(), length);
    const std::vector<double> part = FieldValues(block);
    values.insert(values.end(), part.begin(), part.end());
  }
  std::vector<double> expected;
  for (int s = 20; s < 50; ++s) {
    expected.push_back(Row(s)[0]);
    expected.push_back(Row(s)[1]);
  }
  EXPECT_EQ(values, expected);
  ExpectQuiet();
}

TEST_F(EmulatorTest, GatePresenceStatesAndTiming) {
  EmulatorConfig config;
  config.Gates = 3;
  config.GateHighMs = 20;
  config.GateLowMs = 30;
  config.SensorIds = {23, 0, 0, 0};
  config.Speed = 10;
  Start(config);
  Send({"S{16,0}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeGatePresence(true, true));

  Send({"S{11,0}", "S{10,1}"});
  std::string states;
  for (int frame = 0; frame < 2; ++frame) {
    const std::string bytes = line_.ReadFrame();
    ASSERT_EQ(bytes.size(), 76u);
    states += bytes.substr(1, 72);
  }
  std::string expected;
  for (int ms = 0; ms < 144; ++ms) expected.push_back(ms % 50 < 20 ? '1' : '0');
  EXPECT_EQ(states, expected);  // the signal runs on across frames

  Send({"S{16,2,2}", "S{11,2}"});  // gate timing: two periods of 50 ms each
  std::string frame;
  do {
    frame = line_.ReadFrame();
    ASSERT_FALSE(frame.empty());
  } while (frame.size() == 76);
  EXPECT_EQ(frame.size(), 40u);
  EXPECT_EQ(FieldValues(frame), (std::vector<double>{100.0, 100.0, 100.0}));
  Send({"S{10,0}"});
}

TEST_F(EmulatorTest, ScopeBlocksInTheModelsLayout) {
  struct Case {
    int model;
    char open;
    std::size_t overhead;
  };
  for (const Case& c : {Case{kTarn, '{', 8}, Case{kMirel, '[', 11}, Case{kOstraIII, '{', 8}}) {
    SCOPED_TRACE(c.model);
    PtyLine line;
    EmulatorConfig config;
    config.Model = c.model;
    config.SensorIds = {39, 0, 0, 0};
    config.Values = Table(300);
    InterfaceEmulator device(line.TakeMaster(), config);
    line.Write("S{11,3}");
    line.Write("S{88,1,25}");
    line.Write("S{88,2,240,10}");
    const std::string block = line.ReadDataFrame(4 * 10 + c.overhead);
    ASSERT_EQ(block.front(), c.open);
    std::vector<std::int32_t> expected;
    for (int s = 240; s < 250; ++s) expected.push_back(ToWire(Row(s)[0]));
    EXPECT_EQ(DataValues(block), expected);
    line.Write("S{89,400}");
    EXPECT_EQ(line.ReadFrame(), EncodeStatus('4'));
    EXPECT_EQ(device.State().ScopeIntervalCode, 400);
  }
}

TEST_F(EmulatorTest, TarnMemoryListsItemsServesPacketsAndRecords) {
  MemoryItem item;
  item.Number = 3;
  item.HighInterval = 10;
  item.SensorA = 1;
  item.SensorB = 2;
  item.Samples = 65;
  EmulatorConfig config;
  config.SensorIds = {1, 2, 0, 0};
  config.TarnItems = {item};
  config.Values = Table(50);
  Start(config);

  Send({"S{80,10}"});
  EXPECT_EQ(ListValues(line_.ReadFrame()), (std::vector<long long>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Send({"S{80,11,3}"});
  EXPECT_EQ(ListValues(line_.ReadFrame()), (std::vector<long long>{0, 10, 1, 2, 0, 65}));

  // Slot 3 owns the packets from 6252 on; its values alternate between channels A and B.
  auto expected = [](int from, int to) {
    std::vector<std::int32_t> v;
    for (int i = from; i < to; ++i) v.push_back(ToWire(Row(i / 2)[static_cast<std::size_t>(i % 2)]));
    return v;
  };
  Send({"S{80,12,6252,30}"});
  EXPECT_EQ(DataValues(line_.ReadDataFrame(128)), expected(0, 30));
  Send({"S{80,12,6312,5}"});
  EXPECT_EQ(DataValues(line_.ReadDataFrame(28)), expected(60, 65));

  Send({"S{82,0,10}"});
  ASSERT_TRUE(device_->WaitForCommand("S{82,0,10}", 5s));
  EXPECT_TRUE(device_->State().Recording);
  Send({"S{80,0}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeStatus('1'));
  Send({"S{80,1}"});
  const std::vector<long long> header = ListValues(line_.ReadFrame());
  ASSERT_EQ(header.size(), 6u);
  EXPECT_EQ(header[1], 10);
  EXPECT_GE(header[5], 2);  // at least one set of two channels
  EXPECT_LE(header[5], kTarnSlotPackets);

  // The recording went after slot 3, the highest in use.
  Send({"S{80,14,3}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeStatus('1'));
  Send({"S{80,10}"});
  EXPECT_EQ(ListValues(line_.ReadFrame()), (std::vector<long long>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The receiver takes the highest listed item for the recording just made: a new one goes
// after the highest slot in use, never into a gap below it.
TEST_F(EmulatorTest, ATarnRecordingTakesTheSlotAfterTheHighestInUse) {
  MemoryItem first;
  first.Number = 1;
  MemoryItem fifth = first;
  fifth.Number = 5;
  EmulatorConfig config;
  config.SensorIds = {1, 0, 0, 0};
  config.TarnItems = {first, fifth};
  Start(config);
  Send({"S{82,0,10}"});
  ASSERT_TRUE(device_->WaitForCommand("S{82,0,10}", 5s));
  Send({"S{80,0}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeStatus('1'));
  Send({"S{80,10}"});
  EXPECT_EQ(ListValues(line_.ReadFrame()), (std::vector<long long>{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(EmulatorTest, WithSlotSixteenInUseATarnRecordingIsRefused) {
  MemoryItem last;
  last.Number = 16;
  EmulatorConfig config;
  config.TarnItems = {last};
  Start(config);
  Send({"S{82,0,10}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeStatus('0'));
  EXPECT_FALSE(device_->State().Recording);
}

TEST_F(EmulatorTest, TarnReportsCommandFailures) {
  Start({});
  for (const char* command : {"S{99}", "S{80,11,5}", "S{80,12,0,31}", "S{11,7}", "S{12,abc}", "S{146,1}"}) {
    SCOPED_TRACE(command);
    line_.Write(command);
    EXPECT_EQ(line_.ReadFrame(), EncodeStatus('0'));
  }
}

TEST_F(EmulatorTest, MirelMemoryInformationPacketsAndRecording) {
  MemoryItem recording;
  recording.HighInterval = 5;
  recording.SensorA = 1;
  recording.Samples = 65;
  EmulatorConfig config;
  config.Model = model_ = kMirel;
  config.MirelRecording = recording;
  config.Values = Table(80);
  Start(config);

  Send({"S{80,3}"});
  const std::string info = line_.ReadFrame();
  EXPECT_EQ(info.size(), 32u);
  EXPECT_EQ(ListValues(info), (std::vector<long long>{0, 0, 5, 1, 0, 0, 3}));
  Send({"S{80,4,2}"});
  std::vector<std::int32_t> expected;
  for (int s = 60; s < 65; ++s) expected.push_back(ToWire(Row(s)[0]));
  EXPECT_EQ(DataValues(line_.ReadDataFrame(4 * 5 + 11)), expected);

  Send({"S{80,4,3}"});  // past the last packet: no answer
  Send({"S{82,0,5}"});
  ASSERT_TRUE(device_->WaitForCommand("S{82,0,5}", 5s));
  Send({"S{80,0}"});
  EXPECT_EQ(line_.ReadFrame(), EncodeStatusCode(9));
}

// ---- Faults ----------------------------------------------------------------------------

TEST_F(EmulatorTest, JunkBeforeEveryFrame) {
  EmulatorConfig config;
  config.Faults.JunkBeforeFrame = std::string("\x00\xFFxy}\r\n", 7);
  Start(config);
  line_.Write("S{10,3}");
  const std::string reply = EncodeModelReply(kTarn);
  EXPECT_EQ(line_.Read(7 + reply.size()), config.Faults.JunkBeforeFrame + reply);
}

TEST_F(EmulatorTest, SplitFramesGoOutByteByByte) {
  EmulatorConfig config;
  config.Faults.SplitFrames = true;
  Start(config);
  line_.Write("S{10,3}");
  const std::string reply = EncodeModelReply(kTarn);
  EXPECT_EQ(line_.ReadFrame(), reply);
  ASSERT_TRUE(device_->WaitForFramesSent(1, 5s));  // counted once its last write returned
  EXPECT_EQ(device_->LineWrites(), static_cast<long long>(reply.size()));
}

TEST_F(EmulatorTest, BadCheckByteSpoilsOnlyTheCheckByte) {
  EmulatorConfig config;
  config.SensorIds = {39, 0, 0, 0};
  config.Values = Table(40);
  config.Faults.BadCheckByte = true;
  Start(config);
  Send({"S{11,3}", "S{88,1,25}", "S{88,2,0,30}"});
  const std::string block = line_.ReadDataFrame(128);
  ASSERT_EQ(block.size(), 128u);
  EXPECT_NE(static_cast<std::uint8_t>(block[124]), CheckByte(block.substr(4, 120)));
  EXPECT_EQ(block.substr(125), "}\r\n");
  EXPECT_EQ(DataValues(block).front(), ToWire(Row(0)[0]));
  // Text replies have no check byte and stay whole.
  line_.Write("S{10,3}");
  EXPECT_EQ(line_.ReadFrame(), EncodeModelReply(kTarn));
}

TEST_F(EmulatorTest, BadCheckByteOnTheKthDataFrameOnly) {
  EmulatorConfig config;
  config.SensorIds = {39, 0, 0, 0};
  config.Values = Table(40);
  Start(config);
  FaultSwitches second;
  second.BadCheckByteOnDataFrame = 2;
  device_->SetFaults(second);
  Send({"S{11,3}", "S{88,1,25}"});
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    Send({"S{88,2,0,30}"});
    const std::string block = line_.ReadDataFrame(128);
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(static_cast<std::uint8_t>(block[124]) == CheckByte(block.substr(4, 120)), k != 2);
  }
}

TEST_F(EmulatorTest, UnclosedFrameLongerThanTheReceiversBuffer) {
  for (bool everyFrame : {true, false}) {
    SCOPED_TRACE(everyFrame);
    PtyLine line;
    EmulatorConfig config;
    config.Faults.OverlongBeforeFrame = everyFrame;
    InterfaceEmulator device(line.TakeMaster(), config);
    if (everyFrame) line.Write("S{10,3}");
    else device.SendOverlongFrame();
    const std::string unclosed = line.Read(kReassemblyLimit + 1);
    ASSERT_EQ(unclosed.size(), kReassemblyLimit + 1);
    EXPECT_EQ(unclosed.front(), '{');
    EXPECT_EQ(unclosed.find_first_of("}][\r\n", 1), std::string::npos);
    if (!everyFrame) line.Write("S{10,3}");
    // The rest of the unclosed frame, then the reply itself.
    const std::string reply = EncodeModelReply(kTarn);
    std::string rest;
    while (!rest.ends_with(reply)) {
      const std::string byte = line.Read(1);
      ASSERT_EQ(byte.size(), 1u);
      rest += byte;
    }
    EXPECT_EQ(rest.find_first_of("}]"), rest.size() - 3);
  }
}

TEST_F(EmulatorTest, SilentDeviceRecordsCommandsAndSendsNothing) {
  EmulatorConfig config;
  config.Faults.Silent = true;
  Start(config);
  line_.Write("S{10,3}");
  ASSERT_TRUE(device_->WaitForCommand("S{10,3}", 5s));
  device_->SetFaults({});
  line_.Write("S{20}");
  EXPECT_EQ(line_.ReadFrame(), EncodeSensorIds(std::vector<int>{0, 0, 0, 0}));
  ASSERT_TRUE(device_->WaitForFramesSent(1, 5s));
  EXPECT_EQ(device_->FramesSent(), 1);  // the model reply was never sent
}

TEST_F(EmulatorTest, HangUpClosesTheLine) {
  Start({});
  line_.Write("S{10,3}");
  EXPECT_EQ(line_.ReadFrame(), EncodeModelReply(kTarn));
  device_->HangUp();
  EXPECT_TRUE(device_->IsHungUp());
  EXPECT_TRUE(line_.WaitForHangUp());
}

TEST_F(EmulatorTest, HangUpAfterSomeFramesOfAStream) {
  EmulatorConfig config;
  config.Faults.HangUpAfterFrames = 3;
  config.Values = Table(10);
  Start(config);
  Send({"S{11,1}", "S{12,0.010}", "S{10,1}"});
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(line_.ReadFrame().size(), 40u) << frame;
  EXPECT_TRUE(line_.WaitForHangUp());
  EXPECT_TRUE(device_->IsHungUp());
  EXPECT_EQ(device_->FramesSent(), 3);
}

TEST_F(EmulatorTest, AnswersAgainWhenThePortIsReopened) {
  Start({});
  line_.Write("S{10,3}");
  EXPECT_EQ(line_.ReadFrame(), EncodeModelReply(kTarn));
  line_.Reopen();  // in between, nobody holds the slave
  line_.Write("S{20}");
  EXPECT_EQ(line_.ReadFrame(), EncodeSensorIds(std::vector<int>{0, 0, 0, 0}));
}

// ---- Pacing ----------------------------------------------------------------------------

TEST_F(EmulatorTest, PacedBytesAreNoFasterThanTheLine) {
  EmulatorConfig config;
  config.Pacing = true;
  Start(config);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  const auto start = std::chrono::steady_clock::now();
  device_->Send(bytes);
  EXPECT_EQ(line_.Read(bytes.size(), 20s), bytes);
  // 3000 bytes of 10 bits at 115200 baud take 260 ms; only the lower bound is certain.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(3000 * 10 * 1000000LL / 115200));
}

TEST_F(EmulatorTest, UnpacedBytesArriveWholeAndInOrder) {
  Start({});
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  device_->Send(bytes);
  EXPECT_EQ(line_.Read(bytes.size()), bytes);
}

}  // namespace
}  // namespace emulator
