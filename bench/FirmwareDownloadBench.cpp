// The bootstrap-loader engine writing firmware blocks to the emulated loader at the pace
// of a 9600-baud line: the engine's own processor time against the wall time (goal: under
// 5 %), since every wait blocks in poll.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/SerialPorts.h"
#include "tessaro/comm/MyMSP.h"
#include "tools/bsl-emulator/BslEmulator.h"
#include "tools/interface-emulator/UsbSerialPresenter.h"

namespace {

// Counts the calling thread only, so work done on other threads stays out of the figure.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A pseudo-terminal shown as a CP210x port under fake roots, the paced loader behind it.
struct Line {
  // Declared first and so destroyed last: the folder outlives the device and the port that use it.
  QTemporaryDir dir;
  std::unique_ptr<bslemu::BslEmulator> device;
  std::optional<emulator::PresentedPort> port;
  QString portName;
  QString firmware;

  // When no pseudo-terminal can be opened, `device` stays null and `portName` empty, which the
  // benchmark checks before its first round.
  Line() {
    const QString sysfs = dir.filePath("sys"), dev = dir.filePath("dev");
    QDir().mkpath(sysfs);
    QDir().mkpath(dev);
    qputenv("VELTRIN_SYSFS_ROOT", sysfs.toLocal8Bit());
    qputenv("VELTRIN_DEV_ROOT", dev.toLocal8Bit());
    // Raw mode keeps the terminal layer from echoing or translating bytes, which would corrupt a
    // binary protocol.
    termios raw{};
    cfmakeraw(&raw);
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) return;
    close(slave);
    port = emulator::PresentAsUsbSerial(sysfs.toStdString(), dev.toStdString(), name, emulator::UsbSerialDriver::kCp210x);
    bslemu::Config config;
    config.Pacing = true;
    device = std::make_unique<bslemu::BslEmulator>(master, config);
    // The name comes from the port listing, so the roots must be set and the port presented before
    // this. An empty listing leaves the name empty.
    for (const auto& p : platform::ListSerialPorts()) portName = QStringLiteral("COM%1").arg(p.Number);
    // Four blocks of 240 bytes at 0xC000.
    QByteArray text = "@C000\n";
    for (int line = 0; line < 60; ++line) {
      for (int b = 0; b < 16; ++b) text += QByteArray::number((line * 16 + b) & 0xFF, 16) + ' ';
      text += '\n';
    }
    text += "q\n";
    firmware = dir.filePath("firmware.txt");
    QFile file(firmware);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
  }
};

void BM_DownloadAt9600Baud(benchmark::State& state) {
  Line line;
  if (!line.device || line.portName.isEmpty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  double cpu = 0, wall = 0;
  // The line and its device serve all rounds, while each round opens the port with a new engine.
  for (auto _ : state) {
    tessaro::CMyMSP msp;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    // Each step runs only if the one before returned 0, and the port is closed either way, inside
    // the measured time.
    int status = msp.OpenPort(line.portName, 300, 4);
    if (status == 0) status = msp.Command(tessaro::kBslMassErase, 0xFF00, 0xA506, nullptr, nullptr);
    if (status == 0) status = msp.TxPassword();
    if (status == 0) status = msp.ProgramFile(line.firmware, tessaro::CMyMSP::kProgram);
    msp.ClosePort();
    cpu += ThreadCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      state.SkipWithError("the download failed");
      return;
    }
  }
  // With 0.2 s of processor time in 10 s of wall time the figure is 2, within the limit of 5.
  bench::ReportGoal(state, "engine's processor time, % of wall time", wall > 0 ? 100.0 * cpu / wall : 0,
                    bench::Goal::kAtMost, 5);
  state.counters["seconds_per_download"] = wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DownloadAt9600Baud)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
