#pragma once
// The steps of a firmware download, run on a worker thread of their own, without a
// window: port, loader entry and mass erase, password, loader version, the loader patch
// where the version needs it, the firmware, and the reset into the new program. The
// download dialog starts and stops it, shows its status lines and progress, and acts on
// its result.
//
// What the dialog reads while the worker runs: the result (published after the run's last
// status line), the status lines (through a locked queue), and the lines read by the
// loader and the range of the file being prepared (atomic words that outlive the loader).
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaro {

class CMyMSP;

class ProgramDownloadWorker {
 public:
  enum Result : int { kRunning = 0, kCompleted = 1, kSwitchError = 2, kFailed = 3 };

  ProgramDownloadWorker();
  // Stops the worker first.
  ~ProgramDownloadWorker();
  ProgramDownloadWorker(const ProgramDownloadWorker&) = delete;
  ProgramDownloadWorker& operator=(const ProgramDownloadWorker&) = delete;

  // Set before Start.
  int LatchFlag = 0;
  QString PortName;
  QString FirmwareFile;
  QString PatchFile;

  // Starts a run from step 0 with result 0; a run still going is stopped first.
  void Start();
  // Clears the run flag and waits, without limit, for the worker's end.
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }

  int Result() const { return result_.load(std::memory_order_acquire); }
  int Step() const { return step_.load(std::memory_order_relaxed); }
  // Status lines appended since the last call, in order.
  QStringList TakeStatusLines();
  // Whether a loader exists, and the file lines it has read in this run.
  bool LoaderExists() const { return loaderExists_.load(std::memory_order_acquire); }
  int LoaderLines() const { return loaderLines_.load(std::memory_order_relaxed); }
  // The line count of the file prepared last, and how many files were prepared: the
  // progress range follows each preparation.
  int LineCount() const { return lineCount_.load(std::memory_order_relaxed); }
  int Preparations() const { return preparations_.load(std::memory_order_acquire); }

  // Counts the lines of a firmware file as the loader will read them; the progress range
  // becomes 0 to the count. A file that cannot be opened changes nothing.
  void PrepareFile(const QString& path);

  // The status text of `item` (kind 1, section 2 of the language table).
  static QString StatusText(int item);

 private:
  void Run();
  void Perform(int step);
  void AddStatus(int item);
  void DeleteLoader();

  std::thread thread_;
  std::atomic<bool> run_{false};
  std::atomic<int> step_{0};
  std::atomic<int> result_{0};
  std::atomic<bool> loaderExists_{false};
  std::atomic<int> loaderLines_{0};
  std::atomic<int> lineCount_{0};
  std::atomic<int> preparations_{0};
  std::mutex linesMutex_;
  QStringList lines_;
  // Worker thread only.
  std::unique_ptr<CMyMSP> loader_;
  bool switchError_ = false;
  bool patchNeeded_ = false;
};

}  // namespace tessaro
