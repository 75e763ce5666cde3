// firmware-download and bsl-emulator as programs: exit codes, status lines and the line
// file, against the emulator in this process or as a program of its own.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "tools/bsl-emulator/BslEmulator.h"
#include "tools/testsupport/ChildProcess.h"
#include "tools/testsupport/FakeSerialPort.h"

namespace {

using namespace std::chrono_literals;

const QString kTestData = QStringLiteral(VELTRIN_MSP430_TESTDATA);

QStringList Lines(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString& l : lines) l = l.trimmed();
  return lines;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ToolTest : public ::testing::Test {
 protected:
  bslemu::BslEmulator& Start(bslemu::Config config) {
    device_ = std::make_unique<bslemu::BslEmulator>(::dup(line_.MasterFd()), std::move(config));
    return *device_;
  }

  int Run(QStringList args) {
    testsupport::ChildProcess tool;
    EXPECT_TRUE(tool.Start(QStringLiteral(FIRMWARE_DOWNLOAD_PROGRAM), args));
    EXPECT_TRUE(tool.WaitForFinished(60s));
    out_ = Lines(tool.Output());
    return tool.ExitCode();
  }

  QStringList Args(const QString& firmware) const {
    return {QStringLiteral("--port"), QString::number(line_.PortNumber()), QStringLiteral("--firmware"),
            kTestData + QLatin1Char('/') + firmware, QStringLiteral("--patch"), kTestData + QStringLiteral("/ti_patch.txt")};
  }

  testsupport::FakeSerialRoots roots_;
  testsupport::FakeSerialPort line_{roots_, testsupport::FakeTtyKind::Cp210x()};
  std::unique_ptr<bslemu::BslEmulator> device_;
  QStringList out_;
  QTemporaryDir dir_;
};

TEST_F(ToolTest, CompletesAndWritesEveryLineChange) {
  bslemu::Config config;
  config.Start = bslemu::StartMode::kSwitchDownload;
  auto& device = Start(config);
  const QString lines = dir_.filePath(QStringLiteral("lines.txt"));
  EXPECT_EQ(Run(Args(QStringLiteral("udl_blinky.txt")) << QStringLiteral("--lines") << lines), 0);
  EXPECT_EQ(out_, (QStringList{"Interface upgrade start...", "Program download file preparing",
                               "Program pathch downloading", "Program memory deleting", "Program downloading...",
                               "Program verifing", "Program download completed"}));
  // Open: DTR and RTS on; the entry; the reset at the end.
  EXPECT_EQ(Lines(ReadFile(lines)),
            (QStringList{"RST 1", "TEST 1",                                                          // open
                         "RST 1", "TEST 1", "RST 0", "TEST 1", "TEST 0", "TEST 1", "TEST 0", "RST 1", "TEST 1",  // entry
                         "RST 1", "TEST 1", "RST 0", "RST 1"}));                                     // reset
  EXPECT_EQ(device.Memory(0xC000, 2), (std::vector<std::uint8_t>{0x21, 0x83}));
}

TEST_F(ToolTest, ExitCodes) {
  const struct {
    const char* what;
    bslemu::StartMode start;
    bslemu::Faults faults;
    int exit;
    const char* lastLine;
  } cases[] = {
      {"switch error", bslemu::StartMode::kSwitchNormal, {}, 2, "Program download failed!!!"},
      {"refused block", bslemu::StartMode::kSwitchDownload, {.NakWriteBlock = 1}, 3, "Program download failed!!!"},
  };
  for (const auto& c : cases) {
    bslemu::Config config;
    config.Start = c.start;
    config.Fault = c.faults;
    Start(config);
    EXPECT_EQ(Run(Args(QStringLiteral("udl_blinky.txt"))), c.exit) << c.what;
    ASSERT_FALSE(out_.isEmpty()) << c.what;
    EXPECT_EQ(out_.back(), QString::fromLatin1(c.lastLine)) << c.what;
  }
  EXPECT_EQ(Run({QStringLiteral("--port"), QStringLiteral("999"), QStringLiteral("--firmware"), QStringLiteral("x")}), 3);
  EXPECT_TRUE(out_.contains(QStringLiteral("COM port error!!!")));
  EXPECT_EQ(Run({QStringLiteral("--bogus")}), 3);
}

// The two programs together, the lines passed through a file, as a person would try them.
TEST(ToolAndEmulatorPrograms, TheEmulatorFollowsTheLineFile) {
  testsupport::FakeSerialRoots roots;
  QTemporaryDir dir;
  const QString lines = dir.filePath(QStringLiteral("lines.txt"));
  const QString dump = dir.filePath(QStringLiteral("memory.bin"));
  QFile(lines).open(QIODevice::WriteOnly);
  testsupport::ChildProcess device;
  ASSERT_TRUE(device.Start(QStringLiteral(BSL_EMULATOR_PROGRAM),
                           {QStringLiteral("--start"), QStringLiteral("entry"), QStringLiteral("--lines"), lines,
                            QStringLiteral("--dump"), dump}));
  // The slave's path, then the tty name and its link.
  device.WaitForOutputLines(2, 10s);
  const QByteArray printed = device.Output();
  const QStringList words = QString::fromUtf8(printed).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  ASSERT_EQ(words.size(), 3) << printed.toStdString();
  int port = 0;
  for (const auto& p : platform::ListSerialPorts(roots.Roots())) {
    if (p.TtyName == words[1]) port = p.Number;
  }
  ASSERT_GT(port, 0);

  QByteArray toolOutput;
  EXPECT_EQ(testsupport::RunProgram(QStringLiteral(FIRMWARE_DOWNLOAD_PROGRAM),
                                    {QStringLiteral("--port"), QString::number(port), QStringLiteral("--firmware"),
                                     kTestData + QStringLiteral("/udl_blinky.txt"), QStringLiteral("--lines"), lines},
                                    60s, &toolOutput),
            0)
      << toolOutput.toStdString();

  device.Kill(SIGTERM);
  ASSERT_TRUE(device.WaitForFinished(10s));
  EXPECT_EQ(device.ExitCode(), 0);
  const QByteArray memory = ReadFile(dump);
  ASSERT_EQ(memory.size(), 0x10000);
  EXPECT_EQ(memory.mid(0xC000, 4), QByteArray("\x21\x83\xB2\x40", 4));
  EXPECT_EQ(memory.mid(0xFFFE, 2), QByteArray("\x28\xC0", 2));
}

}  // namespace
