// Opening, closing and losing interfaces through the exports, and stopping the threads
// while one of them waits for a message box.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/DialogCodes.h"
#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/tests/comm/InterfaceFixture.h"

namespace tessaro::test {
namespace {

using Connection = InterfaceFixture;

TEST_F(Connection, AFailedOpenReportsFailureAndLeavesTheCountForTheNextAttempt) {
  // Listed as an interface port, but nothing opens behind it.
  roots_.AddTty(testsupport::FakeTtyKind::Cp210x(5), QStringLiteral("/nonexistent/tty"));
  const int dead = 106;
  Write(buffer_.EventCode, 0);
  EXPECT_EQ(Open(0, dead), 0);
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 0);
  EXPECT_EQ(Read(Device(0).Connected), 0);
  EXPECT_EQ(TheApp().ComThread()->PortCount.load(), 0);
  // The device manager refreshes on the event and finds the interface closed.
  EXPECT_EQ(platform::Take(buffer_.EventCode), kEventInterfaceChanged);

  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  EXPECT_EQ(MyOpenDevice(0, 0, line.PortNumber(), 9600, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
  EXPECT_EQ(Read(Device(0).Port), line.PortNumber());
  EXPECT_EQ(Read(Device(0).Baud), 115200);
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 1);
}

TEST_F(Connection, AnOpenInterfaceIsNotOpenedTwiceNorASlotWithoutItsPort) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  Write(buffer_.EventCode, 0);
  EXPECT_EQ(Open(1, line.PortNumber()), 0) << "one port: no second slot";
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 0);
  EXPECT_EQ(Read(buffer_.EventCode), 0) << "no port was tried";
  ASSERT_EQ(Open(0, line.PortNumber()), 1);
  EXPECT_EQ(Open(0, line.PortNumber()), 0);
  EXPECT_EQ(TheApp().ComThread()->PortCount.load(), 1);
  EXPECT_EQ(MyOpenDevice(2, 0, 0, 0, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 0);
  EXPECT_EQ(MyOpenDevice(4, 0, 0, 0, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 0);
  MyCloseDevice(4, 0);
  MyCloseDevice(2, 0);
  EXPECT_EQ(Read(Device(0).Connected), 1);
}

TEST_F(Connection, ClosingForgetsTheInterfaceAndItCanBeOpenedAgain) {
  EmulatedInterface& line = Attach(Config(emulator::kOstra, {3, 4, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstra));
  platform::Take(buffer_.EventCode);
  MyCloseDevice(0, 0);
  EXPECT_EQ(Read(buffer_.EventCode), kEventInterfaceChanged);
  EXPECT_EQ(Read(Device(0).Connected), 0);
  EXPECT_EQ(Read(Device(0).Model), 0);
  EXPECT_EQ(Read(Device(0).Port), 0);
  EXPECT_EQ(Read(Channel(0, 0).SensorId), 0);
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 0);
  EXPECT_EQ(TheApp().ComThread()->PortCount.load(), 0);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstra));
  EXPECT_EQ(MyCloseAllDevice(), kDeviceSlotCount);
  EXPECT_EQ(Read(Device(0).Connected), 0);
}

TEST_F(Connection, AutomaticConnectionOnlyCountsThePortsAndStartingThemSendsNothing) {
  EmulatedInterface& a = Attach(Config(emulator::kTarn, {1, 0, 0, 0}), testsupport::FakeTtyKind::Cp210x(0));
  EmulatedInterface& b = Attach(Config(emulator::kTarn, {1, 0, 0, 0}), testsupport::FakeTtyKind::Ftdi(1));
  roots_.AddTty(testsupport::FakeTtyKind::Ublox(0), QStringLiteral("/dev/null"));  // a GPS, not counted
  Write(buffer_.AutoConnection, 1);
  EXPECT_EQ(Open(0, a.PortNumber()), 1);
  EXPECT_EQ(Read(buffer_.ExperimentStore->InterfacePortCount), 2);
  EXPECT_EQ(TheApp().ComThread()->PortCount.load(), 0);
  // The count exceeds the open ports: every command must find its port first.
  MyStartAllDevice(1);
  MyPauseAllDevice();
  MyStopAllDevice(0);
  MyAllEventCheck();
  MyStartDevice(0, 1, 1);
  MyStartScope(0, 0);
  EXPECT_EQ(Read(Device(0).RunState), 0);
  EXPECT_TRUE(a.Device().Commands().empty());
  EXPECT_TRUE(b.Device().Commands().empty());
  EXPECT_EQ(TheApp().CountDevicePorts(1), 1);
}

TEST_F(Connection, ASilentInterfaceIsAskedAgainAndAgainAndStaysUnknown) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 0, 0, 0});
  config.Faults.Silent = true;
  EmulatedInterface& line = Attach(config);
  ASSERT_EQ(Open(0, line.PortNumber()), 1);
  ASSERT_TRUE(line.Device().WaitForCommandCount(3, 10s));
  for (const std::string& c : line.Device().Commands()) EXPECT_EQ(c, "S{10,3}");
  EXPECT_EQ(Read(Device(0).Model), 0);
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(Connection, AHungUpInterfaceCostsNoProcessorAndCanBeClosed) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  line.Device().HangUp();
  ASSERT_TRUE(line.Device().IsHungUp());
  const double cpu = ProcessCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(500ms);
  const double used = ProcessCpuSeconds() - cpu;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  EXPECT_LT(used, 0.5 * elapsed) << "a thread spins on the hung-up line";
  MyCloseDevice(0, 0);
  EXPECT_EQ(TheApp().ComThread()->PortCount.load(), 0);
  EXPECT_EQ(Read(Device(0).Connected), 0);
}

// A message service whose boxes are answered only when the GUI thread gets to them,
// which, while the threads are being stopped, is never.
class BlockingMessages final : public MessageService {
 public:
  BlockingMessages() { SetMessageService(this); }
  ~BlockingMessages() override { SetMessageService(nullptr); }
  int ShowMessage(const QString&, const QString&, unsigned) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopped_; });
    return platform::IDCANCEL;
  }
  void StopRequests() override {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  void ResumeRequests() override {
    std::lock_guard lock(mutex_);
    stopped_ = false;
    ++resumed_;
  }
  bool WaitUntilWaiting() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ > 0; });
  }
  int resumed() {
    std::lock_guard lock(mutex_);
    return resumed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  int resumed_ = 0;
  bool stopped_ = false;
};

TEST_F(Connection, StoppingTheThreadsAnswersAMessageBoxThatAThreadWaitsFor) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn));
  BlockingMessages messages;
  line.Device().Send("{0}\r\n");
  ASSERT_TRUE(messages.WaitUntilWaiting());
  // The interface can be closed meanwhile: the waiting pass holds nothing.
  MyCloseDevice(0, 0);
  MyFreeParentWnd();
  EXPECT_TRUE(TheApp().ReceiveThreads().empty());
  EXPECT_EQ(messages.resumed(), 1);
}

}  // namespace
}  // namespace tessaro::test
