// The shared serial engine's options, against the far side of a pseudo-terminal.
#include "platform/SerialPortEngine.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tools/testsupport/FakeSerialPort.h"
#include "tools/testsupport/ProcessMemory.h"

namespace {

using namespace std::chrono_literals;
using platform::SerialPortEngine;

// Looks without taking, so that the queue stays as the receive thread left it.
bool WaitForQueued(SerialPortEngine& engine) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < end) {
    if (engine.HasBytes()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

QByteArray Drain(SerialPortEngine& engine, int count) {
  QByteArray got;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    bool taken = false;
    const unsigned char byte = engine.TakeByte(taken);
    if (taken) {
      got.append(static_cast<char>(byte));
    } else {
      std::this_thread::sleep_for(2ms);
    }
  }
  return got;
}

// How many bytes of `sent` the engine gives in order before a mismatch or the deadline.
qsizetype DrainMatching(SerialPortEngine& engine, const QByteArray& sent) {
  qsizetype matched = 0;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (matched < sent.size() && std::chrono::steady_clock::now() < end) {
    bool taken = false;
    const unsigned char byte = engine.TakeByte(taken);
    if (!taken) {
      std::this_thread::sleep_for(2ms);
    } else if (byte == static_cast<unsigned char>(sent[matched])) {
      ++matched;
    } else {
      break;
    }
  }
  return matched;
}

// An engine of the given options on a fake line of its own.
struct OpenLine {
  explicit OpenLine(SerialPortEngine::Options options) : Engine(options) {}
  bool Open() { return Line.IsValid() && Engine.Open(Line.PortNumber(), 115200, 8, 0, 0); }

  testsupport::FakeSerialRoots Roots;
  testsupport::FakeSerialPort Line{Roots, testsupport::FakeTtyKind::Cp210x()};
  SerialPortEngine Engine;
};

// A reader that lags while megabytes arrive gets every byte in order, and once it has
// taken them the queue they waited in no longer holds the process's memory.
TEST(SerialPortEngine, ALaggingReaderGetsEveryByteAndTheQueueGivesItsMemoryBack) {
  const struct {
    const char* name;
    SerialPortEngine::Options options;
  } cases[] = {
      {"128-byte reads, queue cleared", {128, true}},
      {"256-byte reads, queue kept", {256, false}},
  };
  constexpr int kBytes = 4 << 20;
  QByteArray sent(kBytes, Qt::Uninitialized);
  for (int i = 0; i < kBytes; ++i) sent[i] = static_cast<char>(i * 31 + i / 4093);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLine opened(c.options);
    ASSERT_TRUE(opened.Open());
    testsupport::FakeSerialPort& line = opened.Line;
    SerialPortEngine& engine = opened.Engine;
    // Nothing is taken while the bytes arrive: the line's buffer is far smaller, so
    // nearly all of them wait in the queue once the write is done.
    ASSERT_TRUE(line.Write(sent, 20s));
    const long queued = testsupport::ResidentKiB();
    EXPECT_EQ(DrainMatching(engine, sent), sent.size());
    EXPECT_FALSE(engine.HasBytes());
    const long drained = testsupport::ResidentKiB();
    EXPECT_LT(drained, queued - 3 * 1024) << "resident " << queued << " kB queued, " << drained << " kB drained";
  }
}

TEST(SerialPortEngine, OptionsDecideChunkingAndWhetherCloseKeepsTheQueue) {
  const struct {
    const char* name;
    SerialPortEngine::Options options;
    int burst;
    bool queueKeptOverClose;
  } cases[] = {
      {"one-byte reads, queue cleared", {1, true}, 300, false},
      {"128-byte reads, queue cleared", {128, true}, 1000, false},
      {"256-byte reads, queue kept", {256, false}, 1000, true},
      {"odd reads, queue kept", {7, false}, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLine opened(c.options);
    ASSERT_TRUE(opened.Open());
    testsupport::FakeSerialPort& line = opened.Line;
    SerialPortEngine& engine = opened.Engine;
    EXPECT_FALSE(engine.Open(line.PortNumber(), 115200, 8, 0, 0));

    QByteArray sent;
    for (int i = 0; i < c.burst; ++i) sent.append(static_cast<char>(i * 13 + i / 256));
    ASSERT_TRUE(line.Write(sent));
    EXPECT_EQ(Drain(engine, c.burst), sent);

    ASSERT_TRUE(line.Write(QByteArray("xyz")));
    ASSERT_TRUE(WaitForQueued(engine));
    std::this_thread::sleep_for(50ms);  // lets all three arrive
    engine.Close();
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(engine.HasBytes(), c.queueKeptOverClose);
    ASSERT_TRUE(engine.Open(line.PortNumber(), 115200, 8, 0, 0));
    EXPECT_EQ(engine.HasBytes(), c.queueKeptOverClose);
    if (c.queueKeptOverClose) {
      EXPECT_EQ(Drain(engine, 3), QByteArray("xyz"));
    }
  }
}

}  // namespace
