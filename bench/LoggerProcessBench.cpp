// The logger as a person starts it: the installed program with the real library and no
// device, on a virtual X server of its own, with its own registry and lock folder.
//
// BM_IdleLoggerAgainstBareLoops: once its window runs (the device connection dialog
// answered with Escape), the logger's processor time over a stretch of idling against
// bare loops beside it that only sleep the pauses of its threads, one loop a thread.
//
// BM_FirstWindowAgainstBareQtProgram: the time from the start of the program to its
// first mapped window, the median of five starts, against the same for a bare Qt
// Widgets program that maps one empty window.
//
// Without a virtual X server (Xvfb) or the built programs both report an error and end.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "bench/Descendants.h"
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
  // language is the same on every machine.
  QStringList Environment(const std::string& display) const {
    return {QStringLiteral("DISPLAY=") + QString::fromStdString(display),
            QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("WAYLAND_DISPLAY"),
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
  double logger = 0, bare = 0;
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
    const double before = bench::ProcessCpuMs(program.Pid());
    bare += BareLoops(window);
    const double after = bench::ProcessCpuMs(program.Pid());
    if (before < 0 || after < 0) {
      failed = true;
      break;
    }
    logger += after - before;
    program.Stop(30s);
    bench::EndOrphans({display.Pid()});
  }
  bench::EndOrphans({display.Pid()});
  if (failed) {
    state.SkipWithError("the logger's window did not show, or its processor time could not be read");
    return;
  }
  const double wall = static_cast<double>(window.count()) * static_cast<double>(state.iterations());
  state.counters["logger_cpu_pct"] = 100.0 * logger / wall;
  state.counters["bare_cpu_pct"] = 100.0 * bare / wall;
  state.counters["ratio"] = bare > 0 ? logger / bare : 0.0;
}
BENCHMARK(BM_IdleLoggerAgainstBareLoops)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

// Milliseconds from the start of `program` to its first mapped window; negative when
// none showed within the limit. The program is ended at once after.
double MsToFirstWindow(const char* program, const Scratch& scratch, bench::WindowWatch& watch,
                       const std::string& display, const std::vector<pid_t>& keep) {
  ChildProcess child;
  watch.Drain();
  const auto start = Clock::now();
  if (!child.Start(QString::fromUtf8(program), {}, scratch.Environment(display), kQuiet)) return -1;
  const auto map = watch.NextMap(child.Pid(), start + 60s);
  child.Stop(10s);
  bench::EndOrphans(keep);
  if (!map) return -1;
  return std::chrono::duration<double, std::milli>(map->When - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
    failed = MsToFirstWindow(QUILLET_PROGRAM, scratch, watch, display.Name(), keep) < 0 ||
             MsToFirstWindow(BARE_QT_WINDOW, scratch, watch, display.Name(), keep) < 0;
    // Alternated, so that a change of the machine's load meets both alike.
    for (int i = 0; i < starts && !failed; ++i) {
      logger.push_back(MsToFirstWindow(QUILLET_PROGRAM, scratch, watch, display.Name(), keep));
      bare.push_back(MsToFirstWindow(BARE_QT_WINDOW, scratch, watch, display.Name(), keep));
      failed = logger.back() < 0 || bare.back() < 0;
    }
  }
  if (failed) {
    state.SkipWithError("a program's window did not show");
    return;
  }
  const double loggerMs = Median(logger);
  const double bareMs = Median(bare);
  state.counters["logger_ms"] = loggerMs;
  state.counters["bare_ms"] = bareMs;
  state.counters["ratio"] = bareMs > 0 ? loggerMs / bareMs : 0.0;
}
BENCHMARK(BM_FirstWindowAgainstBareQtProgram)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
