// The logger-memory replies of the interface as tables, against the emulator on a pty:
// information and headers right and wrong, the listing and block sequences, the empty
// memory, and blocks that come after their transfer was abandoned. The dialogs are
// recorded by a fake factory.
#include "tessaro/tests/memory/MemoryFixture.h"

namespace tessaro::test {
namespace {

using emulator::FaultSwitches;

class MemoryReplies : public MemoryFixture {
 protected:
  // An identified interface that from now on answers nothing by itself: the test sends
  // the replies.
  EmulatedInterface& Quiet(int model) {
    EmulatedInterface& line = Attach(Config(model, {1, 2, 0, 0}));
    EXPECT_TRUE(OpenAndIdentify(line, model, 2));
    FaultSwitches silent;
    silent.Silent = true;
    line.Device().SetFaults(silent);
    return line;
  }
};

struct Information {
  const char* name;
  std::string reply;
};

std::string MirelInformation(int high, int a, int b, int c, int packets) {
  emulator::MemoryItem item = Item(1, 1, high, 0, {a, b, c});
  return emulator::EncodeMemoryInformation(item, packets);
}

std::string SquareList(std::vector<long long> values) { return emulator::EncodeValueList(values, 32, '[', ']'); }

// Kinds 1 to 3 are not the interface; 0, 4 and above are. A slot without a port is left
// alone.
TEST_F(MemoryReplies, TheMemoryExportsReachTheInterfaceByKindAndSlot) {
  EmulatedInterface& line = Quiet(emulator::kTarn);
  line.Device().ClearCommands();
  for (int kind : {1, 2, 3}) {
    MyShowMemoryInfo(0, 0, kind);
    MyStopMemoryData(0, 0, kind);
  }
  for (int slot : {-1, 1, 2, 7}) {
    MyShowMemoryInfo(0, slot, 0);
    MyStopMemoryData(0, slot, 0);
  }
  EXPECT_EQ(Read(Device().RequestKind), 0);
  MyShowMemoryInfo(0, 0, 4);
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,10}", 5s));
  MyShowMemoryInfo(1, 0, 9);
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,3}", 5s));
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,"), 2);
  EXPECT_EQ(Read(Device().IdleQuery), 0);
  MyStopMemoryData(0, 0, 4);
  EXPECT_EQ(Read(Device().IdleQuery), 1);
}

TEST_F(MemoryReplies, MirelInformationOutOfRangeOrMiscountedIsIgnored) {
  EmulatedInterface& line = Quiet(emulator::kMirel);
  const Information wrong[] = {
      {"1668 packets", MirelInformation(10, 1, 5, 0, 1668)},
      {"no packet", MirelInformation(10, 1, 5, 0, 0)},
      {"sensor 257", MirelInformation(10, 257, 5, 0, 7)},
      {"high interval 50", MirelInformation(50, 1, 5, 0, 7)},
      {"six values", SquareList({0, 0, 10, 1, 5, 7})},
      {"eight values", SquareList({0, 0, 10, 1, 5, 0, 7, 1})},
  };
  const std::string right = MirelInformation(10, 1, 5, 200, 7);
  std::size_t runs = 0;
  for (const Information& bad : wrong) {
    SCOPED_TRACE(bad.name);
    ASSERT_EQ(bad.reply.size(), 32u);
    MyShowMemoryInfo(1, 0, 0);
    ASSERT_TRUE(line.Device().WaitForCommand("S{80,3}", 5s));
    line.Device().Send(bad.reply);
    line.Device().Send(right);
    ASSERT_TRUE(Pump([&] { return Dialogs().mirelRuns.size() > runs; }));
    ASSERT_EQ(Dialogs().mirelRuns.size(), runs + 1);
    const MirelLoadDialogFields& shown = Dialogs().mirelRuns.back();
    EXPECT_FLOAT_EQ(shown.Interval, 0.001f);
    EXPECT_EQ(shown.ChannelNames[0], "Voltage");
    EXPECT_EQ(shown.ChannelNames[1], "Temperature");
    EXPECT_EQ(shown.ChannelNames[2], "None");  // an id the sensor list does not know
    EXPECT_EQ(shown.PacketCount, 7);
    EXPECT_EQ(Dialogs().lastParent, &window_);
    // Cancelled: nothing is fetched, and the interface is asked about its sensors again.
    ASSERT_TRUE(Pump([&] { return Read(Device().IdleQuery) == 1; }));
    EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,4"), 0);
    runs = Dialogs().mirelRuns.size();
  }
}

std::string Header(int low, int high, int a, int b, int c, int samples) {
  const long long values[] = {low, high, a, b, c, samples};
  return emulator::EncodeValueList(values, 30);
}

TEST_F(MemoryReplies, TarnHeadersOutOfRangeOrMiscountedAreIgnored) {
  EmulatedInterface& line = Quiet(emulator::kTarn);
  std::array<bool, 16> used{};
  used[2] = true;
  const Information wrong[] = {
      {"50001 samples", Header(0, 10, 1, 2, 0, 50001)},
      {"no sample", Header(0, 10, 1, 2, 0, 0)},
      {"sensor 257", Header(0, 10, 257, 2, 0, 65)},
      {"low interval 60001", Header(60001, 0, 1, 2, 0, 65)},
      {"high interval 50", Header(0, 50, 1, 2, 0, 65)},
      {"five values", emulator::EncodeValueList(std::vector<long long>{0, 10, 1, 2, 65}, 30)},
      {"eight values", emulator::EncodeValueList(std::vector<long long>{0, 10, 1, 2, 0, 65, 1, 1}, 30)},
  };
  std::size_t runs = 0;
  for (const Information& bad : wrong) {
    SCOPED_TRACE(bad.name);
    ASSERT_EQ(bad.reply.size(), 30u);
    line.Device().ClearCommands();
    MyShowMemoryInfo(0, 0, 0);
    ASSERT_TRUE(line.Device().WaitForCommand("S{80,10}", 5s));
    line.Device().Send(emulator::EncodeSlotFlags(used));
    ASSERT_TRUE(line.Device().WaitForCommand("S{80,11,3}", 5s));
    line.Device().Send(bad.reply);
    line.Device().Send(Header(0, 10, 1, 2, 0, 65));
    ASSERT_TRUE(Pump([&] { return Dialogs().tarnRuns.size() > runs; }));
    ASSERT_EQ(Dialogs().tarnRuns.size(), runs + 1);
    const TarnLoadDialogFields& listed = Dialogs().tarnRuns.back();
    ASSERT_EQ(listed.ItemCount, 1);
    EXPECT_EQ(listed.Items[0].Number, 3);
    EXPECT_EQ(listed.Items[0].HighInterval, 10);
    EXPECT_EQ(listed.Items[0].Samples, 65);
    EXPECT_EQ(listed.Action, kMemoryNothing);
    runs = Dialogs().tarnRuns.size();
  }
}

TEST_F(MemoryReplies, ExtraHeadersAndSlotFlagsOutOfTurnTouchNothingBeyondTheListing) {
  EmulatedInterface& line = Quiet(emulator::kTarn);
  // Headers nobody asked for, slot flags while no listing is under way.
  for (int i = 0; i < 20; ++i) line.Device().Send(Header(0, 10, 1, 2, 0, 65));
  std::array<bool, 16> all;
  all.fill(true);
  line.Device().Send(emulator::EncodeSlotFlags(all));
  for (int i = 0; i < 20; ++i) line.Device().Send(Header(0, 10, 1, 2, 0, 65));
  // A new sensor on channel 1 shows that they have been read.
  line.Device().Send(emulator::EncodeSensorIds(std::vector<int>{1, 5, 0, 0}));
  ASSERT_TRUE(Pump([&] { return Read(Channel(1).SensorId) == 5; }));
  // Then a listing of two items, each header answered twice.
  std::array<bool, 16> two{};
  two[0] = two[5] = true;
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,10}", 5s));
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,11"), 0);
  line.Device().Send(emulator::EncodeSlotFlags(two));
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,11,1}", 5s));
  line.Device().Send(Header(0, 10, 1, 2, 0, 10));
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,11,6}", 5s));
  line.Device().Send(Header(100, 0, 1, 0, 0, 20));
  line.Device().Send(Header(100, 0, 1, 0, 0, 30));
  ASSERT_TRUE(Pump([&] { return Dialogs().tarnRuns.size() == 1; }));
  const TarnLoadDialogFields& listed = Dialogs().tarnRuns.back();
  ASSERT_EQ(listed.ItemCount, 2);
  EXPECT_EQ(listed.Items[1].Number, 6);
  EXPECT_EQ(listed.Items[1].Samples, 20);
}

TEST_F(MemoryReplies, SlotsTwoAndSixteenAreListedInOrder) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(2, 40), Item(16, 50, 0, 250)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  line.Device().ClearCommands();
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(Pump([&] { return Dialogs().tarnRuns.size() == 1; }));
  const TarnLoadDialogFields& listed = Dialogs().tarnRuns[0];
  ASSERT_EQ(listed.ItemCount, 2);
  EXPECT_EQ(listed.Items[0].Number, 2);
  EXPECT_EQ(listed.Items[1].Number, 16);
  EXPECT_EQ(listed.Items[1].LowInterval, 250);
  EXPECT_EQ(listed.Items[1].Samples, 50);
  EXPECT_EQ(listed.Measuring, 0);
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{80,10}", "S{80,11,2}", "S{80,11,16}"}));
  ASSERT_TRUE(Pump([&] { return Read(Device().IdleQuery) == 1; }));
}

TEST_F(MemoryReplies, SixtyFiveSamplesInSlotThreeComeInThreeBlocks) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 10), Item(3, 65)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  PrepareMeasurement(0.001f, 1000);
  line.Device().ClearCommands();
  Dialogs().tarn = Choose(3, kMemoryLoad);
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(Pump([&] { return Read(Live().MemoryTotal) == 65; }));
  ASSERT_TRUE(WaitForTransferEnd());
  const auto commands = line.Device().Commands();
  EXPECT_TRUE(InOrder(commands, {"S{80,12,6252,30}", "S{80,12,6282,30}", "S{80,12,6312,5}"}));
  EXPECT_EQ(CountOf(commands, "S{80,12"), 3);
  // Two values a set over the two channels with sensors; the block of five carries two
  // whole sets.
  EXPECT_EQ(Read(Device().SampleCount), 32);
  for (int s = 0; s < 32; ++s) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(Stored(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
      ASSERT_EQ(LiveValue(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
    }
  }
  EXPECT_EQ(Read(Device().IdleQuery), 1);
  line.Device().ClearCommands();
  EXPECT_TRUE(line.Device().WaitForCommand("S{20}", 5s));
}

TEST_F(MemoryReplies, AnEmptyMemoryIsToldAndTheSlotFlagsAreStillAwaited) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 2, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(Pump([&] { return !Boxes().shown().empty(); }));
  EXPECT_EQ(Boxes().shown()[0].text, "Not exist recorded data.");
  EXPECT_EQ(Boxes().shown()[0].caption, "Veltrin");
  EXPECT_TRUE(Dialogs().tarnRuns.empty());
  EXPECT_EQ(Read(Device().IdleQuery), 1);
  // The request state stays at the slot flags: flags that come now are listed.
  std::array<bool, 16> one{};
  one[4] = true;
  line.Device().Send(emulator::EncodeSlotFlags(one));
  EXPECT_TRUE(line.Device().WaitForCommand("S{80,11,5}", 5s));
}

class WithoutWindow : public MemoryFixture {
 protected:
  WithoutWindow() : MemoryFixture(Windows::kNone) {}
};

TEST_F(WithoutWindow, NoDialogOpensAndTheInterfaceIsIdleAgain) {
  emulator::EmulatorConfig config = Config(emulator::kMirel, {1, 2, 0, 0});
  config.MirelRecording = Item(1, 90);
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel, 2));
  line.Device().ClearCommands();
  MyShowMemoryInfo(1, 0, 0);
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,3}", 5s));
  line.Device().ClearCommands();
  ASSERT_TRUE(line.Device().WaitForCommand("S{20}", 5s));
  EXPECT_TRUE(Dialogs().mirelRuns.empty());
  EXPECT_EQ(Read(Device().IdleQuery), 1);
}

// Blocks still on their way when the user abandons a transfer: each has the length of
// some reply, and none may be taken for one or ask for more.
TEST_F(MemoryReplies, ALateBlockAsksForNothingAndIsTakenForNoReply) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 3000)};
  config.Pacing = true;
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  Dialogs().tarn = Choose(1, kMemoryLoad);
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(Pump([&] { return CountOf(line.Device().Commands(), "S{80,12") >= 3; }));
  MyStopMemoryData(0, 0, 0);
  EXPECT_EQ(Read(Device().RequestKind), 0);
  EXPECT_EQ(Read(Device().IdleQuery), 1);
  EXPECT_EQ(Read(Live().MemoryDone), 0);
  EXPECT_EQ(Read(Live().MemoryMode), 0);
  const int samples = Read(Device().SampleCount);
  const int asked = CountOf(line.Device().Commands(), "S{80,12");
  FaultSwitches silent;
  silent.Silent = true;
  line.Device().SetFaults(silent);
  // Blocks of every count; the one of three carries "O" where a model reply names Ostra.
  std::vector<std::int32_t> wire{10000, 20000, 0x00004F00};
  line.Device().Send(emulator::EncodeLayoutA(wire));
  for (int n = 1; n <= 30; ++n) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n), 125000);
    line.Device().Send(emulator::EncodeLayoutA(values));
  }
  // Something that shows when the blocks have been read: a new sensor on channel 1.
  line.Device().Send(emulator::EncodeSensorIds(std::vector<int>{1, 5, 0, 0}));
  ASSERT_TRUE(Pump([&] { return Read(Channel(1).SensorId) == 5; }));
  EXPECT_EQ(Read(Device().Model), emulator::kTarn);
  EXPECT_EQ(Read(Device().SampleCount), samples);
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,12"), asked);
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// The user abandons transfers while blocks are being handled on the receive thread: the
// record is written under the pass lock: a block is handled whole before it or dropped
// after it. (Run under ThreadSanitizer too.)
TEST_F(MemoryReplies, StopMemoryDataAgainstARunningTransfer) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 3000)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  Dialogs().tarn = Choose(1, kMemoryLoad);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    MyClearExperimentBuffer(0, 0);
    line.Device().ClearCommands();
    MyShowMemoryInfo(0, 0, 0);
    ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) >= 15 * round; }));
    MyStopMemoryData(0, 0, 0);
    const int samples = Read(Device().SampleCount);
    EXPECT_EQ(samples % 15, 0);
    EXPECT_EQ(Read(Device().RequestKind), 0);
    EXPECT_EQ(Read(Live().MemoryDone), 0);
    for (int s = 0; s < samples; ++s) ASSERT_EQ(Stored(1, s), static_cast<float>(SampleValue(1, s))) << s;
  }
}

}  // namespace
}  // namespace tessaro::test
