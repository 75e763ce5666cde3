// The GPS receiver's serial port against the far side of a pseudo-terminal that the
// port list presents as the receiver's USB port.
#include "tessaro/comm/MyComCore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "hobrin/tests/ThreadStartFailure.h"
#include "platform/SerialPorts.h"
#include "tessaro/tests/comm/GpsReplay.h"
#include "tools/testsupport/FakeSerialPort.h"
#include "tools/testsupport/ProcessThreads.h"

namespace {

using namespace std::chrono_literals;
using tessaro::CMyComCore;
using testsupport::FakeSerialPort;
using testsupport::FakeSerialRoots;
using testsupport::FakeTtyKind;
using Clock = std::chrono::steady_clock;

const unsigned char* Bytes(const QByteArray& bytes) { return reinterpret_cast<const unsigned char*>(bytes.constData()); }

QByteArray Counting(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(i * 7 + i / 256));
  return bytes;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = 5s) {
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Takes bytes off the queue as the GPS loop does, until `count` came or the deadline passed.
QByteArray Drain(CMyComCore& port, qsizetype count, std::chrono::milliseconds deadline = 5s) {
  QByteArray bytes;
  WaitFor(
      [&] {
        while (bytes.size() < count && port.IsExist()) bytes.append(static_cast<char>(port.GetByte()));
        return bytes.size() >= count;
      },
      deadline);
  return bytes;
}

qsizetype CountEntries(const char* folder) {
  return QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

class ComCore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(line_.IsValid()); }

  int Open(CMyComCore& port, FakeSerialPort& line) { return port.OpenPort(line.PortNumber(), 9600, 8, 0, 0); }
  int Open(CMyComCore& port) { return Open(port, line_); }

  // Sends bytes and waits until the port's side has read them all off the line.
  void Deliver(const QByteArray& bytes) {
    ASSERT_TRUE(line_.Write(bytes));
    ASSERT_TRUE(WaitFor([&] { return line_.Unread() == 0 && port_.IsExist(); }));
  }

  FakeSerialRoots roots_;
  FakeSerialPort line_{roots_, FakeTtyKind::Ublox()};
  CMyComCore port_;
};

TEST_F(ComCore, CarriesBytesBothWaysInOrder) {
  ASSERT_EQ(Open(port_), 1);
  EXPECT_EQ(port_.IsOpen(), 1);

  const QByteArray command("$PUBX,40,GSV,0,0,0,0*59\r\n");
  port_.WritePort(Bytes(command), static_cast<int>(command.size()));
  EXPECT_EQ(line_.Read(command.size()), command);

  // Every byte value, several reads' worth, split around the 256-byte reads.
  const QByteArray message = Counting(2000);
  QByteArray got;
  qsizetype at = 0;
  for (int size : {1, 255, 256, 257, 2, 512, 717}) {
    ASSERT_TRUE(line_.Write(message.mid(at, size)));
    at += size;
    got += Drain(port_, size);
  }
  ASSERT_EQ(at, message.size());
  EXPECT_EQ(got, message);
  EXPECT_EQ(port_.IsExist(), 0);
}

TEST_F(ComCore, TheQueueOutlivesCloseAndReopen) {
  EXPECT_EQ(port_.GetByte(), 0);
  EXPECT_EQ(port_.IsExist(), 0);
  ASSERT_EQ(Open(port_), 1);
  Deliver(QByteArray("last\0", 5));
  port_.ClosePort();
  EXPECT_EQ(port_.IsOpen(), 0);
  EXPECT_EQ(port_.IsExist(), 1);
  EXPECT_EQ(Drain(port_, 5), QByteArray("last\0", 5));  // a received 0 too
  EXPECT_EQ(port_.IsExist(), 0);
  EXPECT_EQ(port_.GetByte(), 0);

  ASSERT_EQ(Open(port_), 1);
  Deliver("a");
  port_.ClosePort();
  ASSERT_EQ(Open(port_), 1);
  EXPECT_EQ(port_.IsExist(), 1);
  ASSERT_TRUE(line_.Write("b"));
  EXPECT_EQ(Drain(port_, 2), QByteArray("ab"));

  // What the owner pushes joins the queue in order.
  const unsigned char pushed[] = {'x', 'y'};
  port_.PushByte('w');
  port_.PushBytes(pushed, 2);
  EXPECT_EQ(Drain(port_, 3), QByteArray("wxy"));
}

TEST_F(ComCore, FailedOpensHoldNothing) {
  FakeSerialPort dangling(roots_, FakeTtyKind::Ftdi(4));
  QFile::remove(roots_.Dev() + QStringLiteral("/ttyUSB4"));
  QFile::link(QStringLiteral("/nonexistent/tty"), roots_.Dev() + QStringLiteral("/ttyUSB4"));
  FakeSerialPort plainFile(roots_, FakeTtyKind::Ftdi(5));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("file"));
  QFile(file).open(QIODevice::WriteOnly);
  QFile::remove(roots_.Dev() + QStringLiteral("/ttyUSB5"));
  QFile::link(file, roots_.Dev() + QStringLiteral("/ttyUSB5"));

  const int number = line_.PortNumber();
  const struct {
    int port, baud, dataBits, parity, stopBits;
    const char* why;
  } cases[] = {
      {0, 9600, 8, 0, 0, "no port 0"},
      {-3, 9600, 8, 0, 0, "a negative port"},
      {9999, 9600, 8, 0, 0, "no such port"},
      {dangling.PortNumber(), 9600, 8, 0, 0, "the device is gone"},
      {plainFile.PortNumber(), 9600, 8, 0, 0, "not a tty"},
      {number, 14400, 8, 0, 0, "a rate without termios form"},
      {number, -9600, 8, 0, 0, "a negative rate"},
      {number, 9600, 9, 0, 0, "nine data bits"},
      {number, 9600, 264, 0, 0, "data bits that would narrow to 8"},
      {number, 9600, 8, 7, 0, "a parity code"},
      {number, 9600, 8, 0, 5, "a stop-bit code"},
      {number, 9600, 7, 2, 0, "a parity that a pseudo-terminal does not keep"},
  };
  for (const auto& c : cases) {
    CMyComCore port;
    EXPECT_EQ(port.OpenPort(c.port, c.baud, c.dataBits, c.parity, c.stopBits), 0) << c.why;
    EXPECT_EQ(port.IsOpen(), 0) << c.why;
    EXPECT_EQ(port.PurgePort(), 0) << c.why;
  }
  // None of them kept the port.
  ASSERT_EQ(Open(port_), 1);
  ASSERT_TRUE(line_.Write("ok"));
  EXPECT_EQ(Drain(port_, 2), QByteArray("ok"));
}

TEST_F(ComCore, APortIsNotShared) {
  ASSERT_EQ(Open(port_), 1);
  CMyComCore other;
  EXPECT_EQ(Open(other), 0);
  port_.ClosePort();
  EXPECT_EQ(Open(other), 1);
  other.ClosePort();

  // Another program that holds the port.
  const int holder = platform::OpenSerialDevice(line_.SlavePath());
  ASSERT_GE(holder, 0);
  EXPECT_EQ(Open(port_), 0);
  platform::CloseSerialDevice(holder);
  EXPECT_EQ(Open(port_), 1);
}

TEST_F(ComCore, OpeningAnOpenPortAgainReleasesTheEarlierOne) {
  FakeSerialPort second(roots_, FakeTtyKind::Ublox(1));
  ASSERT_EQ(Open(port_), 1);
  ASSERT_EQ(Open(port_, second), 1);
  CMyComCore other;
  EXPECT_EQ(Open(other), 1);  // the first line is free again
  ASSERT_TRUE(second.Write("2"));
  EXPECT_EQ(Drain(port_, 1), QByteArray("2"));
  EXPECT_EQ(Open(port_, second), 1);  // the same port again
  EXPECT_EQ(port_.IsOpen(), 1);
}

TEST_F(ComCore, ConfiguresOnlyAnOpenPort) {
  EXPECT_EQ(port_.ConfigPort(9600, 8, 0, 0), 0);
  ASSERT_EQ(Open(port_), 1);
  EXPECT_EQ(port_.ConfigPort(4800, 8, 0, 0), 1);
  EXPECT_EQ(port_.ConfigPort(115200, 8, 0, 2), 1);
  EXPECT_EQ(port_.ConfigPort(9600, 7, 2, 0), 0);
  EXPECT_EQ(port_.ConfigPort(12345, 8, 0, 0), 0);
  ASSERT_TRUE(line_.Write("still"));
  EXPECT_EQ(Drain(port_, 5), QByteArray("still"));
  port_.ClosePort();
  EXPECT_EQ(port_.ConfigPort(9600, 8, 0, 0), 0);
}

// What the purge drops in the driver cannot be seen on a pseudo-terminal, which hands
// written bytes on to the far side at once; what it must leave alone can.
TEST_F(ComCore, PurgeLeavesTheQueue) {
  EXPECT_EQ(port_.PurgePort(), 0);
  ASSERT_EQ(Open(port_), 1);
  Deliver("kept");
  EXPECT_EQ(port_.PurgePort(), 1);
  ASSERT_TRUE(line_.Write("!"));
  EXPECT_EQ(Drain(port_, 5), QByteArray("kept!"));
}

TEST_F(ComCore, AHungUpLineKeepsWhatCameAndStillCloses) {
  ASSERT_EQ(Open(port_), 1);
  Deliver("last words");
  line_.HangUp();
  const QByteArray more("?");
  port_.WritePort(Bytes(more), 1);  // goes nowhere, and says nothing
  EXPECT_EQ(Drain(port_, 10), QByteArray("last words"));
  EXPECT_EQ(port_.IsOpen(), 1);
  port_.ClosePort();
  EXPECT_EQ(port_.IsOpen(), 0);
}

TEST_F(ComCore, ClosesAndDiesWhileDataFlows) {
  std::atomic<bool> stop{false};
  std::thread far([&] {
    const QByteArray chunk = gpstest::ReadFixture(QStringLiteral("ublox-lea-5h.crlf.log")).left(300);
    while (!stop) line_.Write(chunk, 20ms);
  });
  for (int round = 0; round < 10; ++round) {
    auto port = std::make_unique<CMyComCore>();
    ASSERT_EQ(Open(*port), 1) << round;
    ASSERT_TRUE(WaitFor([&] { return port->IsExist() != 0; })) << round;
    if (round % 2) {
      port->ClosePort();
      EXPECT_EQ(port->IsOpen(), 0);
    }
    port.reset();  // the other rounds are closed by the destructor
  }
  stop = true;
  far.join();
}

TEST_F(ComCore, ManyOpensAndClosesLeaveNothingBehind) {
  auto cycle = [&](int round) {
    CMyComCore port;
    ASSERT_EQ(Open(port), 1) << round;
    ASSERT_TRUE(line_.Write("q"));
    EXPECT_EQ(Drain(port, 1), QByteArray("q")) << round;
    if (round % 3) port.ClosePort();
  };
  cycle(0);
  const auto threadsBefore = testsupport::ThreadIds();
  const qsizetype descriptors = CountEntries("/proc/self/fd");
  for (int round = 1; round <= 40; ++round) cycle(round);
  EXPECT_EQ(testsupport::WaitForThreadsToEnd(testsupport::StartedSince(threadsBefore), 0), 0u);
  EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
}

TEST_F(ComCore, WithoutAReaderNoPortOpens) {
  std::unique_ptr<CMyComCore> port;
  {
    ThreadStartFailure noThreads;
    ASSERT_TRUE(ThreadStartFailure::Works());
    port = std::make_unique<CMyComCore>();
    EXPECT_EQ(Open(*port), 0);  // it would never deliver a byte
    EXPECT_EQ(port->IsOpen(), 0);
  }
  ASSERT_EQ(Open(*port), 1);
  ASSERT_TRUE(line_.Write("z"));
  EXPECT_EQ(Drain(*port, 1), QByteArray("z"));
}

// Recorded receiver output sent down the line and taken off the queue a byte at a time
// gives what the log gives when read from its file.
TEST_F(ComCore, ALogSentThroughThePortGivesItsExpectation) {
  ASSERT_EQ(Open(port_), 1);
  for (const char* log : {"ublox-8.crlf.log", "garmin48.crlf.log"}) {
    const QString name = QString::fromLatin1(log);
    const QByteArray bytes = gpstest::ReadFixture(name);
    std::thread far([&] { ASSERT_TRUE(line_.Write(bytes, 20s)); });
    gpstest::GpsReplay replay;
    const QByteArray received = Drain(port_, bytes.size(), 20s);
    far.join();
    replay.Feed(received);
    EXPECT_EQ(received.size(), bytes.size()) << log;
    EXPECT_EQ(replay.Report(), gpstest::ReadFixture(name + QStringLiteral(".expected")).toStdString()) << log;
  }
}

}  // namespace
