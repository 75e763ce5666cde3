// Hobrin's serial port against the far side of a pseudo-terminal that the port list
// presents as a USB serial port.
#include "hobrin/MyComDLL.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "hobrin/tests/ThreadStartFailure.h"
#include "tools/testsupport/FakeSerialPort.h"
#include "tools/testsupport/ProcessThreads.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeSerialPort;
using testsupport::FakeSerialRoots;
using testsupport::FakeTtyKind;
using Clock = std::chrono::steady_clock;

constexpr unsigned char kNoParity = 0;
constexpr unsigned char kOneStopBit = 0;

const unsigned char* Bytes(const QByteArray& bytes) { return reinterpret_cast<const unsigned char*>(bytes.constData()); }
const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

QByteArray Counting(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(i * 7 + i / 256));
  return bytes;
}

// Takes bytes from the port until `count` came or the deadline passed.
QByteArray Drain(CMyComDLL& port, qsizetype count, std::chrono::milliseconds deadline = 5s) {
  const auto end = Clock::now() + deadline;
  QByteArray bytes;
  while (bytes.size() < count && Clock::now() < end) {
    int taken = 0;
    const unsigned char byte = port.GetByte(&taken);
    if (taken) {
      bytes.append(static_cast<char>(byte));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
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

qsizetype CountEntries(const char* folder) {
  return QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(line_.IsValid()); }

  int Open(CMyComDLL& port) { return port.OpenPort(line_.PortNumber(), 115200, 8, kNoParity, kOneStopBit); }

  FakeSerialRoots roots_;
  FakeSerialPort line_{roots_, FakeTtyKind::Cp210x()};
  CMyComDLL port_;
};

TEST_F(SerialPort, CarriesBytesBothWaysInOrder) {
  ASSERT_TRUE(Open(port_));
  EXPECT_TRUE(port_.IsOpen());

  const QByteArray command("S{12,0.100}");
  EXPECT_TRUE(port_.WritePort(Bytes(command), command.size()));
  EXPECT_EQ(line_.Read(command.size()), command);

  // Every byte value, several reads' worth.
  const QByteArray received = Counting(1000);
  ASSERT_TRUE(line_.Write(received));
  EXPECT_EQ(Drain(port_, received.size()), received);
  EXPECT_FALSE(port_.IsExist());
}

TEST_F(SerialPort, BytesSplitAnyhowArriveWhole) {
  ASSERT_TRUE(Open(port_));
  const QByteArray message = Counting(1799);
  QByteArray got;
  qsizetype at = 0;
  // Each piece is in the queue before the next is sent, so the reads split where the
  // pieces do: single bytes, and pieces around the 128-byte reads.
  for (int size : {1, 1, 127, 128, 129, 2, 255, 256, 257, 3, 640}) {
    ASSERT_TRUE(line_.Write(message.mid(at, size)));
    at += size;
    got += Drain(port_, size);
  }
  ASSERT_EQ(at, message.size());
  EXPECT_EQ(got, message);
}

TEST_F(SerialPort, AnEmptyQueueIsNoZeroByte) {
  for (bool open : {false, true}) {
    if (open) {
      ASSERT_TRUE(Open(port_));
    }
    int taken = -1;
    EXPECT_EQ(port_.GetByte(&taken), 0);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(port_.GetByte(), 0);
    EXPECT_FALSE(port_.IsExist());
  }
  ASSERT_TRUE(line_.Write(QByteArray(1, '\0')));
  ASSERT_TRUE(WaitFor([&] { return port_.IsExist() != 0; }));
  int taken = 0;
  EXPECT_EQ(port_.GetByte(&taken), 0);
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(port_.IsExist());
}

TEST_F(SerialPort, FailedOpensHoldNothing) {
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
    int port;
    unsigned long baud;
    unsigned char byteSize, parity, stopBits;
    const char* why;
  } cases[] = {
      {0, 115200, 8, 0, 0, "no port 0"},
      {-3, 115200, 8, 0, 0, "negative port"},
      {9999, 115200, 8, 0, 0, "no such port"},
      {dangling.PortNumber(), 115200, 8, 0, 0, "device gone"},
      {plainFile.PortNumber(), 115200, 8, 0, 0, "not a tty"},
      {number, 14400, 8, 0, 0, "baud rate without termios form"},
      {number, 115200, 9, 0, 0, "byte size"},
      {number, 115200, 8, 7, 0, "parity code"},
      {number, 115200, 8, 0, 5, "stop-bit code"},
      {number, 115200, 7, 2, 0, "parity that a pseudo-terminal does not keep"},
  };
  for (const auto& c : cases) {
    CMyComDLL port;
    EXPECT_FALSE(port.OpenPort(c.port, c.baud, c.byteSize, c.parity, c.stopBits)) << c.why;
    EXPECT_FALSE(port.IsOpen()) << c.why;
    EXPECT_FALSE(port.WritePort(Bytes("x"), 1)) << c.why;
  }
  // None of them kept the port: it opens now and works.
  ASSERT_TRUE(Open(port_));
  ASSERT_TRUE(line_.Write("ok"));
  EXPECT_EQ(Drain(port_, 2), QByteArray("ok"));
}

TEST_F(SerialPort, APortOpensOnceAtATime) {
  ASSERT_TRUE(Open(port_));
  CMyComDLL other;
  EXPECT_FALSE(Open(other));
  EXPECT_FALSE(Open(port_));  // already open: stays as it is
  EXPECT_TRUE(port_.IsOpen());
  ASSERT_TRUE(line_.Write("a"));
  EXPECT_EQ(Drain(port_, 1), QByteArray("a"));

  port_.ClosePort();
  EXPECT_FALSE(port_.IsOpen());
  ASSERT_TRUE(Open(other));
  ASSERT_TRUE(line_.Write("b"));
  EXPECT_EQ(Drain(other, 1), QByteArray("b"));
}

TEST_F(SerialPort, OpensEveryKindOfPortByItsNumber) {
  const FakeTtyKind kinds[] = {FakeTtyKind::Uart(8), FakeTtyKind::Ftdi(0), FakeTtyKind::Ublox(0),
                               FakeTtyKind::UsbAcm(3), {"ttyXRUSB0", "xr_serial", 0x04e2, 0x1410}};
  for (const FakeTtyKind& kind : kinds) {
    FakeSerialPort line(roots_, kind);
    CMyComDLL port;
    ASSERT_TRUE(port.OpenPort(line.PortNumber(), 9600, 8, kNoParity, kOneStopBit)) << kind.TtyName.toStdString();
    EXPECT_TRUE(port.WritePort(Bytes("?"), 1));
    EXPECT_EQ(line.Read(1), QByteArray("?"));
    ASSERT_TRUE(line.Write("!"));
    EXPECT_EQ(Drain(port, 1), QByteArray("!"));
  }
}

TEST_F(SerialPort, ConfiguresOnlyAnOpenPort) {
  EXPECT_FALSE(port_.ConfigPort(9600, 8, kNoParity, kOneStopBit));
  ASSERT_TRUE(Open(port_));
  EXPECT_TRUE(port_.ConfigPort(9600, 8, kNoParity, kOneStopBit));
  EXPECT_TRUE(port_.ConfigPort(115200, 8, kNoParity, 2));
  EXPECT_FALSE(port_.ConfigPort(115200, 7, 2, kOneStopBit));  // the driver keeps 8 bits without parity
  EXPECT_FALSE(port_.ConfigPort(12345, 8, kNoParity, kOneStopBit));
  ASSERT_TRUE(line_.Write("still"));
  EXPECT_EQ(Drain(port_, 5), QByteArray("still"));
  port_.ClosePort();
  EXPECT_FALSE(port_.ConfigPort(9600, 8, kNoParity, kOneStopBit));
}

TEST_F(SerialPort, ResetEmptiesTheQueueAndPurgeKeepsIt) {
  ASSERT_TRUE(Open(port_));
  ASSERT_TRUE(line_.Write("abc"));
  ASSERT_TRUE(WaitFor([&] { return port_.IsExist() != 0; }));
  EXPECT_EQ(Drain(port_, 1), QByteArray("a"));

  port_.PurgeComDevice();
  EXPECT_TRUE(port_.IsExist());
  ASSERT_TRUE(line_.Write("d"));
  EXPECT_EQ(Drain(port_, 3), QByteArray("bcd"));

  ASSERT_TRUE(line_.Write("xyz"));
  ASSERT_TRUE(WaitFor([&] { return port_.IsExist() != 0; }));
  port_.ResetPort();
  EXPECT_FALSE(port_.IsExist());
  ASSERT_TRUE(line_.Write("fresh"));
  EXPECT_EQ(Drain(port_, 5), QByteArray("fresh"));
}

TEST_F(SerialPort, WritesOneByteAtATime) {
  const QByteArray bytes("\x02Q\x03", 3);
  EXPECT_FALSE(port_.WriteCharPort(Bytes(bytes), 3));
  ASSERT_TRUE(Open(port_));
  const auto start = Clock::now();
  EXPECT_TRUE(port_.WriteCharPort(Bytes(bytes), 3));
  EXPECT_GE(Clock::now() - start, 15ms);  // a 5 ms pause after each byte
  EXPECT_EQ(line_.Read(3), bytes);
  EXPECT_TRUE(port_.WriteCharPort(Bytes(bytes), 0));
  EXPECT_TRUE(port_.WriteCharPort(Bytes(bytes), -2));
  EXPECT_TRUE(port_.WritePort(Bytes(bytes), 0));
  EXPECT_FALSE(port_.WritePort(nullptr, 4));
  EXPECT_TRUE(line_.Read(1, 20ms).isEmpty());
}

TEST_F(SerialPort, ALongWriteIsCompletedWhileTheFarSideReads) {
  ASSERT_TRUE(Open(port_));
  // Far more than a pseudo-terminal buffers: the write must wait for room again and again.
  const QByteArray block = Counting(1 << 20);
  QByteArray arrived;
  std::thread reader([&] { arrived = line_.Read(block.size(), 30s); });
  EXPECT_TRUE(port_.WritePort(Bytes(block), block.size()));
  reader.join();
  EXPECT_EQ(arrived.size(), block.size());
  EXPECT_TRUE(arrived == block);
}

TEST_F(SerialPort, AWriteThatCannotFinishIsReported) {
  ASSERT_TRUE(Open(port_));
  const QByteArray block = Counting(1 << 20);
  // Nobody reads the far side, so the write waits for room; a close ends the wait.
  std::atomic<int> result{-1};
  std::thread writer([&] { result = port_.WritePort(Bytes(block), block.size()); });
  ASSERT_TRUE(WaitFor([&] {
    pollfd in{line_.MasterFd(), POLLIN, 0};
    return ::poll(&in, 1, 0) == 1;
  }));
  port_.ClosePort();
  writer.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(port_.IsOpen());

  // The same when the far side hangs up under a waiting write.
  ASSERT_TRUE(Open(port_));
  std::thread writer2([&] { result = port_.WritePort(Bytes(block), block.size()); });
  ASSERT_TRUE(WaitFor([&] {
    pollfd in{line_.MasterFd(), POLLIN, 0};
    return ::poll(&in, 1, 0) == 1;
  }));
  line_.HangUp();
  writer2.join();
  EXPECT_EQ(result.load(), 0);
}

// Processor time and voluntary waits of the whole process so far.
struct Usage {
  double cpuSeconds;
  long wakeUps;
};

Usage ProcessUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
          usage.ru_nvcsw};
}

TEST_F(SerialPort, AHungUpFarSideCostsNoProcessorTime) {
  ASSERT_TRUE(Open(port_));
  ASSERT_TRUE(line_.Write("last words"));
  ASSERT_TRUE(WaitFor([&] { return port_.IsExist() && line_.Unread() == 0; }));
  line_.HangUp();
  // What was queued before the hang-up is kept.
  EXPECT_EQ(Drain(port_, 10), QByteArray("last words"));
  EXPECT_TRUE(port_.IsOpen());
  EXPECT_FALSE(port_.WritePort(Bytes("?"), 1));

  // A dead line polls readable at once, for ever: a receive thread that went on
  // polling it would burn the window, or with its 1 ms pause wake some 500 times in it.
  // One that leaves the line alone wakes only for its 100 ms look at its flags.
  const Usage before = ProcessUsage();
  std::this_thread::sleep_for(500ms);
  const Usage after = ProcessUsage();
  EXPECT_LT(after.cpuSeconds - before.cpuSeconds, 0.1);
  EXPECT_LT(after.wakeUps - before.wakeUps, 50);

  port_.ClosePort();
  EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPort, ClosesWhileDataFlows) {
  std::atomic<bool> stop{false};
  std::thread far([&] {
    const QByteArray chunk = Counting(300);
    while (!stop) {
      if (::write(line_.MasterFd(), chunk.constData(), chunk.size()) < 0) {
        pollfd out{line_.MasterFd(), POLLOUT, 0};
        ::poll(&out, 1, 5);
      }
    }
  });
  for (int round = 0; round < 10; ++round) {
    auto port = std::make_unique<CMyComDLL>();
    ASSERT_TRUE(Open(*port)) << round;
    ASSERT_TRUE(WaitFor([&] { return port->IsExist() != 0; })) << round;
    if (round % 2) {
      port->ClosePort();
      EXPECT_FALSE(port->IsOpen());
      EXPECT_FALSE(port->IsExist());
    }
    port.reset();  // the other rounds close through the destructor
  }
  stop = true;
  far.join();
}

TEST_F(SerialPort, ManyOpensAndClosesLeaveNothingRunning) {
  auto cycle = [&](int round) {
    CMyComDLL port;
    ASSERT_TRUE(Open(port)) << round;
    ASSERT_TRUE(port.WritePort(Bytes("p"), 1));
    EXPECT_EQ(line_.Read(1), QByteArray("p"));
    ASSERT_TRUE(line_.Write("q"));
    EXPECT_EQ(Drain(port, 1), QByteArray("q")) << round;
    if (round % 3) port.ClosePort();
  };
  cycle(0);
  const auto threadsBefore = testsupport::ThreadIds();
  const qsizetype descriptors = CountEntries("/proc/self/fd");
  for (int round = 1; round <= 60; ++round) cycle(round);
  EXPECT_EQ(testsupport::WaitForThreadsToEnd(testsupport::StartedSince(threadsBefore), 0), 0u);
  EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
}

TEST_F(SerialPort, AReceiveThreadThatCannotStartFailsTheOpen) {
  std::unique_ptr<CMyComDLL> port;
  {
    ThreadStartFailure noThreads;
    ASSERT_TRUE(ThreadStartFailure::Works());
    port = std::make_unique<CMyComDLL>();
    EXPECT_FALSE(Open(*port));
    EXPECT_FALSE(port->IsOpen());
  }
  // The failed open held nothing, and the next one starts the thread it lacked.
  ASSERT_TRUE(Open(*port));
  ASSERT_TRUE(line_.Write("z"));
  EXPECT_EQ(Drain(*port, 1), QByteArray("z"));
}

}  // namespace
