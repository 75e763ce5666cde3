#pragma once
// Turns a hung GUI thread into a failed test: a thread of its own watches the GUI
// thread's heartbeat (a timer of the event loop, and every Doing call), and when the GUI
// thread has not come back for longer than the limit it says what the GUI thread was
// doing and ends the test program with a failure status, long before CTest's time-out.
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace tessaro::test {

class GuiWatchdog {
 public:
  // Made on the GUI thread.
  explicit GuiWatchdog(std::chrono::milliseconds limit) : limit_(limit) {
    Beat();
    QObject::connect(&beat_, &QTimer::timeout, [this] { Beat(); });
    beat_.start(50);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~GuiWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    watcher_.join();
  }
  GuiWatchdog(const GuiWatchdog&) = delete;
  GuiWatchdog& operator=(const GuiWatchdog&) = delete;

  // The GUI thread is about to do `what`.
  void Doing(std::string what) {
    {
      std::lock_guard lock(mutex_);
      doing_ = std::move(what);
    }
    Beat();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Beat() { lastBeat_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
      const Clock::time_point beat{Clock::duration(lastBeat_.load(std::memory_order_relaxed))};
      if (Clock::now() - beat <= limit_) continue;
      std::fprintf(stderr,
                   "\nFAILED: the GUI thread did not come back within %lld ms; it was doing: %s\n"
                   "The test program ends here with a failure.\n",
                   static_cast<long long>(limit_.count()), doing_.c_str());
      std::fflush(stderr);
      std::fflush(stdout);
      _exit(3);
    }
  }

  const std::chrono::milliseconds limit_;
  std::atomic<Clock::rep> lastBeat_{0};
  QTimer beat_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string doing_ = "nothing yet";
  std::thread watcher_;
};

}  // namespace tessaro::test
