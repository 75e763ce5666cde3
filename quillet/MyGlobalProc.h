#pragma once
// The sample worker: moves the samples that the library's receive threads leave in the
// live record into the current experiment, widens the auto ranges, ends the run at the
// stop count, steps a replay and raises host event code 1 for the frame's timer. It waits
// while the store is being rebuilt (the busy flag, through BusyFlag.h's pass mark).
//
// Each pass is Pass(); the thread sleeps between passes, never inside one: the 1 ms pause
// plainly, longer ones (idle, paused, a replay step) on a condition variable that Stop
// wakes, so a long replay step cannot hold a rebuild or a shut-down.
#include <QtGlobal>

#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tessaro/Records.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace quillet {

class CMyGlobal;

class CMyGlobalProc {
 public:
  // No compare run. A negative run read from a file is a run all the same: its records
  // lie before the arrays and are not touched.
  static constexpr int kNoRun = INT_MIN;
  // The replay dialog offers steps up to a minute; a larger word is cut there.
  static constexpr int kMaxReplayStep = 60000;

  explicit CMyGlobalProc(CMyGlobal& global);
  // Stops and joins a thread still running.
  virtual ~CMyGlobalProc();
  CMyGlobalProc(const CMyGlobalProc&) = delete;
  CMyGlobalProc& operator=(const CMyGlobalProc&) = delete;

  // Starts the thread; false when it cannot be started.
  virtual bool Start(QWidget* owner);
  // Clears the run flag and wakes a sleeping thread; the previous run flag.
  virtual int Stop();
  // Waits for the thread to end (no limit); true when it has ended.
  bool Wait();
  // Waits at most `limit`; false when the thread still runs.
  bool WaitFor(std::chrono::milliseconds limit);
  void SetPause(int value) { pauseFlag_.store(value); }
  int PauseFlag() const { return pauseFlag_.load(); }
  int RunFlag() const { return runFlag_.load(); }
  QWidget* Owner() const { return owner_.load(); }
  // Passes the thread has ended: a watcher waits for the worker to have looked again.
  std::uint64_t Passes() const { return passes_.load(); }

  // One pass of the loop; returns the milliseconds to wait before the next.
  int Pass();
  // Copies `count` values from `source` into sensor `sensor`'s array of experiment
  // `experiment`, from sample `first`, in compare run `run` (kNoRun: none).
  void CopySamples(int experiment, int sensor, int first, int count, const tessaro::SampleRecord* source, int run);
  void ClearExperimentData(int experiment, int run);
  // The sample counts of the active live channels and of the live record to 0.
  static void ClearLiveCounts(tessaro::LiveData& live);

 private:
  void Run();
  // Steps 6 and 7 over experiment `e` at index `cur`; whether samples were copied.
  bool CopyNew(tessaro::Experiment& e, int cur, int run, bool running);
  tessaro::Experiment* Current(int* index);

  CMyGlobal& global_;
  std::atomic<int> runFlag_{0};
  std::atomic<int> pauseFlag_{0};
  std::atomic<QWidget*> owner_{nullptr};
  std::atomic<std::uint64_t> passes_{0};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::mutex endMutex_;
  std::condition_variable ended_;
  bool running_ = false;  // under endMutex_
  std::thread thread_;
};

}  // namespace quillet
