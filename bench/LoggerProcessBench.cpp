// The logger as a person starts it: the installed program with the real library and no
// device, on a virtual X server of its own, with its own registry and lock folder. Each
// figure is taken beside the same figure of a bare program, alternately, so that the load
// of a shared machine meets both alike; the goal holds the median of the pairs' ratios.
//
// BM_IdleLoggerAgainstBareLoops: once its window runs (the device connection dialog
// answered with Escape), the logger's processor time over a stretch of idling against
// bare loops beside it that only sleep the pauses of its threads, one loop a thread.
// Goal: at most 1.2 times the loops'.
//
// BM_FirstWindowAgainstBareQtProgram: the time from the start of the program to its
// first mapped window. The logger's first window is its device connection dialog, shown
// after its library has started, its frame has been built, the library's threads and
// hidden windows have started, the first experiment has been added and 100 ms have been
// waited; the floor beside it is a bare program that links the same Qt modules and
// libraries, waits the same 100 ms and then maps a dialog (BareQtWindow.cpp). Goal: at
// most 1.25 times the bare dialog's time, the median of nine pairs.
//
// BM_ResidentAfterFullRun: the logger's resident memory after a full run (four sensors x
// 65,529 samples at 0.005 s, the fastest interval at which an interface streams all its
// channels live; an interface carries four sensors, and the USB modules, one value set a
// polling pass of over 25 ms, would take half an hour to fill the arrays) against a bare
// Qt program that links the same libraries and shows an empty window of the logger's size,
// plus the sample records the run wrote: each sample is held three times, in the
// interface's channel buffer, in the live array and in the experiment's array. Goal: at
// most 1.25 times that, the median of three pairs. The run is driven in a process of its
// own that starts the logger as the program does and answers its connection dialog
// (LoggerFullRun.cpp): no device of the system fills the arrays through the windows a
// person can drive, as the device manager's page stops at 50,000 samples, so the driver
// sets the run as the device manager would and clicks Start. The driver also holds the
// interface emulator's thread, a few hundred kilobytes.
//
// Without a virtual X server (Xvfb) or the built programs each reports an error and ends.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Descendants.h"
#include "bench/Goal.h"
#include "bench/VirtualDisplay.h"

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using testsupport::ChildProcess;
constexpr auto kQuiet = ChildProcess::Streams::Quiet;

// Folders of the run's own: the registry file in the temporary folder, as in a home
// folder on disk; the lock folder in memory when the system has it there, as a session's
// runtime folder is.
class Scratch {
 public:
  Scratch() : path_(MakeFolder(std::filesystem::temp_directory_path())) {
    const std::filesystem::path memory("/dev/shm");
    std::error_code error;
    run_ = std::filesystem::is_directory(memory, error) ? MakeFolder(memory) : std::filesystem::path();
    if (run_.empty() && !path_.empty()) {
      run_ = path_ / "run";
      if (::mkdir(run_.c_str(), 0700) != 0) run_.clear();
    }
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    if (!run_.empty()) std::filesystem::remove_all(run_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // As the screenshot tool runs the logger: a registry and a lock folder of its own, so a
  // logger of the user's is neither disturbed nor brought forward; the C locale, so the
  // language is the same on every machine. A session bus address where no bus listens:
  // without any, the bus library of each program forks a launcher for one from inside the
  // program (its copy of the program's page tables costs a large program most), which a
  // desktop session, whose bus is there, never does; with it, every program goes on at
  // once and alike on every machine.
  QStringList Environment(const std::string& display) const {
    return {QStringLiteral("DISPLAY=") + QString::fromStdString(display),
            QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("WAYLAND_DISPLAY"),
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + QString::fromStdString((run_ / "no-bus").string()),
            QStringLiteral("VELTRIN_REGISTRY=") + QString::fromStdString((path_ / "registry.ini").string()),
            QStringLiteral("XDG_RUNTIME_DIR=") + QString::fromStdString(run_.string()),
            QStringLiteral("LC_ALL=C.UTF-8"),
            QStringLiteral("LANG=C.UTF-8"),
            QStringLiteral("LANGUAGE")};
  }
  bool Ok() const { return !path_.empty() && !run_.empty(); }

 private:
  // A new folder of mode 700 under `parent`, empty on failure.
  static std::filesystem::path MakeFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "veltrin-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
  }

  std::filesystem::path path_;
  std::filesystem::path run_;
};

bool Executable(const char* path) { return ::access(path, X_OK) == 0; }

// Starts the logger and answers what shows before its window (the device connection
// dialog) with Escape until the main window is mapped.
bool ShowLoggerWindow(ChildProcess& logger, bench::WindowWatch& watch, const Scratch& scratch,
                      const std::string& display) {
  watch.Drain();
  if (!logger.Start(QStringLiteral(QUILLET_PROGRAM), {}, scratch.Environment(display), kQuiet)) return false;
  const auto deadline = Clock::now() + 90s;
  xcb_window_t dialog = 0;
  while (Clock::now() < deadline && logger.Running()) {
    const auto map = watch.NextMap(logger.Pid(), std::min(deadline, Clock::now() + 1s));
    if (map && watch.Title(map->Window) == "Veltrin Quillet") return true;
    if (map) dialog = map->Window;
    // Again while no window follows: a key that came before the dialog took it is lost.
    watch.PressEscape(dialog);
  }
  return false;
}

// The programs' stage: a virtual X server of the benchmark's own and a watch of its
// windows; descendants left behind by a program are this process's to reap.
struct Stage {
  // False, with the benchmark's error set, when a program is not built or no server ran.
  bool Ready(benchmark::State& state, std::initializer_list<const char*> programs) {
    for (const char* program : programs) {
      if (!Executable(program)) {
        state.SkipWithError((std::string(program) + " is not built").c_str());
        return false;
      }
    }
    if (!Watch.Ok()) {
      state.SkipWithError("no virtual X server (Xvfb)");
      return false;
    }
    return true;
  }

  const bool Reaper = (bench::BecomeReaperOfDescendants(), true);
  const bench::VirtualDisplay Display;
  bench::WindowWatch Watch{Display.Name()};
};

// The logger's threads while it idles without a device, each with the pause of its
// pass: the worker (1 ms, an experiment exists) and the serial-interface (no port), USB,
// network-logger, GPS (no port) and virtual-input receive threads.
constexpr int kThreadPausesMs[] = {1, 25, 1, 25, 25, 5};
// Its user-interface thread wakes for the frame's timer and for the timers of the
// library's three hidden modeless windows.
constexpr int kGuiTimersMs[] = {200, 250, 250, 250};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the bare loops for `window` and returns their processor time in ms.
double BareLoops(std::chrono::milliseconds window) {
  std::atomic<bool> run{true};
  std::atomic<double> total{0};
  auto add = [&total](double ms) {
    double old = total.load();
    while (!total.compare_exchange_weak(old, old + ms)) {
    }
  };
  std::vector<std::thread> loops;
  for (const int pause : kThreadPausesMs) {
    loops.emplace_back([&run, &add, pause] {
      const double start = ThreadCpuMs();
      while (run.load()) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      add(ThreadCpuMs() - start);
    });
  }
  loops.emplace_back([&run, &add] {
    const double start = ThreadCpuMs();
    std::vector<Clock::time_point> due;
    for (const int period : kGuiTimersMs) due.push_back(Clock::now() + std::chrono::milliseconds(period));
    while (run.load()) {
      const auto next = std::min_element(due.begin(), due.end());
      std::this_thread::sleep_until(*next);
      *next += std::chrono::milliseconds(kGuiTimersMs[next - due.begin()]);
    }
    add(ThreadCpuMs() - start);
  });
  std::this_thread::sleep_for(window);
  run = false;
  for (auto& t : loops) t.join();
  return total.load();
}

void BM_IdleLoggerAgainstBareLoops(benchmark::State& state) {
  Stage stage;
  if (!stage.Ready(state, {QUILLET_PROGRAM})) return;
  const bench::VirtualDisplay& display = stage.Display;
  bench::WindowWatch& watch = stage.Watch;
  const auto window = std::chrono::milliseconds(state.range(0));
  const int pairs = static_cast<int>(state.range(1));
  // Each window's pair runs at the same time, so a moment of other work on the machine
  // slows both; the median of the pairs' ratios leaves out a window it slowed unevenly.
  std::vector<double> logger, bare;
  bool failed = false;
  for (auto _ : state) {
    const Scratch scratch;
    ChildProcess program;
    if (!scratch.Ok() || !ShowLoggerWindow(program, watch, scratch, display.Name())) {
      failed = true;
      break;
    }
    // The first paint, the announcer's start and what follows the window's show are
    // the start's, not the idle's.
    std::this_thread::sleep_for(2s);
    for (int i = 0; i < pairs && !failed; ++i) {
      const double before = bench::ProcessCpuMs(program.Pid());
      bare.push_back(BareLoops(window));
      const double after = bench::ProcessCpuMs(program.Pid());
      failed = before < 0 || after < 0;
      logger.push_back(after - before);
    }
    program.Stop(30s);
    bench::EndOrphans({display.Pid()});
    if (failed) break;
  }
  bench::EndOrphans({display.Pid()});
  if (failed) {
    state.SkipWithError("the logger's window did not show, or its processor time could not be read");
    return;
  }
  const double wall = static_cast<double>(window.count());
  state.counters["logger_cpu_pct"] = 100.0 * bench::Median(logger) / wall;
  state.counters["bare_cpu_pct"] = 100.0 * bench::Median(bare) / wall;
  bench::ReportGoal(state, "idle logger's processor time / bare loops'", bench::MedianRatio(logger, bare),
                    bench::Goal::kAtMost, 1.2);
}
BENCHMARK(BM_IdleLoggerAgainstBareLoops)->Args({4000, 5})->Iterations(1)->Unit(benchmark::kSecond);

// Milliseconds from the start of `program` to its first mapped window; negative when
// none showed within the limit. The program is ended at once after.
double MsToFirstWindow(const char* program, const QStringList& args, const Scratch& scratch,
                       bench::WindowWatch& watch, const std::string& display, const std::vector<pid_t>& keep) {
  ChildProcess child;
  watch.Drain();
  const auto start = Clock::now();
  if (!child.Start(QString::fromUtf8(program), args, scratch.Environment(display), kQuiet)) return -1;
  const auto map = watch.NextMap(child.Pid(), start + 60s);
  child.Stop(10s);
  bench::EndOrphans(keep);
  if (!map) return -1;
  return std::chrono::duration<double, std::milli>(map->When - start).count();
}

// The bare program's first window: a dialog after the logger's 100 ms wait.
const QStringList kBareDialog{QStringLiteral("--dialog-after"), QStringLiteral("100")};

void BM_FirstWindowAgainstBareQtProgram(benchmark::State& state) {
  Stage stage;
  if (!stage.Ready(state, {QUILLET_PROGRAM, BARE_QT_WINDOW})) return;
  const bench::VirtualDisplay& display = stage.Display;
  bench::WindowWatch& watch = stage.Watch;
  const std::vector<pid_t> keep{display.Pid()};
  const int starts = static_cast<int>(state.range(0));
  // One registry for all starts, as a user's: the first start writes the installed
  // version, later ones find it.
  const Scratch scratch;
  if (!scratch.Ok()) {
    state.SkipWithError("no folder for the registry and the lock");
    return;
  }
  std::vector<double> logger, bare;
  bool failed = false;
  for (auto _ : state) {
    // One start each first, so that both find their files in the page cache.
    failed = MsToFirstWindow(QUILLET_PROGRAM, {}, scratch, watch, display.Name(), keep) < 0 ||
             MsToFirstWindow(BARE_QT_WINDOW, kBareDialog, scratch, watch, display.Name(), keep) < 0;
    for (int i = 0; i < starts && !failed; ++i) {
      logger.push_back(MsToFirstWindow(QUILLET_PROGRAM, {}, scratch, watch, display.Name(), keep));
      bare.push_back(MsToFirstWindow(BARE_QT_WINDOW, kBareDialog, scratch, watch, display.Name(), keep));
      failed = logger.back() < 0 || bare.back() < 0;
    }
  }
  if (failed) {
    state.SkipWithError("a program's window did not show");
    return;
  }
  state.counters["logger_ms"] = bench::Median(logger);
  state.counters["bare_ms"] = bench::Median(bare);
  bench::ReportGoal(state, "first window / bare dialog's after 100 ms", bench::MedianRatio(logger, bare),
                    bench::Goal::kAtMost, 1.25);
}
BENCHMARK(BM_FirstWindowAgainstBareQtProgram)->Arg(9)->Iterations(1)->Unit(benchmark::kSecond);

// Resident bytes of a running process; negative when they cannot be read.
double ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return 1024.0 * std::stod(line.substr(6));
  }
  return -1;
}

// Memory of both settles before it is read: the last paint and what follows it.
constexpr auto kSettle = 1s;

// The logger's resident bytes after its full run and the bytes of sample records the run
// wrote (three copies of each sample: channel buffer, live array, experiment array).
bool LoggerAfterFullRun(const Scratch& scratch, const std::string& display, double* resident, double* samples) {
  ChildProcess driver;
  if (!driver.Start(QStringLiteral(LOGGER_FULL_RUN), {}, scratch.Environment(display))) return false;
  if (!driver.WaitForOutputLines(1, 180s)) return false;
  std::istringstream line(driver.Output().toStdString());
  std::string word;
  long long sets = 0, channels = 0, recordBytes = 0;
  if (!(line >> word >> sets >> channels >> recordBytes) || word != "ran") return false;
  std::this_thread::sleep_for(kSettle);
  *resident = ResidentBytes(driver.Pid());
  *samples = 3.0 * static_cast<double>(sets * channels * recordBytes);
  driver.Stop(30s);
  return *resident > 0;
}

double BareResident(const Scratch& scratch, bench::WindowWatch& watch, const std::string& display) {
  ChildProcess bare;
  watch.Drain();
  if (!bare.Start(QStringLiteral(BARE_QT_WINDOW), {}, scratch.Environment(display), kQuiet)) return -1;
  if (!watch.NextMap(bare.Pid(), Clock::now() + 60s)) return -1;
  std::this_thread::sleep_for(kSettle);
  const double resident = ResidentBytes(bare.Pid());
  bare.Stop(10s);
  return resident;
}

void BM_ResidentAfterFullRun(benchmark::State& state) {
  Stage stage;
  if (!stage.Ready(state, {LOGGER_FULL_RUN, BARE_QT_WINDOW})) return;
  const std::vector<pid_t> keep{stage.Display.Pid()};
  const int pairs = static_cast<int>(state.range(0));
  std::vector<double> logger, floor, loggerMb, bareMb;
  double samplesMb = 0;
  bool failed = false;
  for (auto _ : state) {
    for (int i = 0; i < pairs && !failed; ++i) {
      const Scratch scratch;
      double resident = 0, samples = 0;
      failed = !scratch.Ok() || !LoggerAfterFullRun(scratch, stage.Display.Name(), &resident, &samples);
      bench::EndOrphans(keep);
      const double bare = failed ? -1 : BareResident(scratch, stage.Watch, stage.Display.Name());
      bench::EndOrphans(keep);
      failed = failed || bare < 0;
      if (failed) break;
      logger.push_back(resident);
      floor.push_back(bare + samples);
      loggerMb.push_back(resident / 1e6);
      bareMb.push_back(bare / 1e6);
      samplesMb = samples / 1e6;
    }
  }
  if (failed) {
    state.SkipWithError("the full run or the bare program failed, or their memory could not be read");
    return;
  }
  state.counters["logger_MB"] = bench::Median(loggerMb);
  state.counters["bare_MB"] = bench::Median(bareMb);
  state.counters["samples_MB"] = samplesMb;
  bench::ReportGoal(state, "resident after a full run / bare program's + samples", bench::MedianRatio(logger, floor),
                    bench::Goal::kAtMost, 1.25);
}
BENCHMARK(BM_ResidentAfterFullRun)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
