#pragma once
// A few threads that take a share of one paint's curves, each curve's columns worked out
// by one thread: started once, asleep on a condition variable between paints. The thread
// that runs a batch takes tasks too and returns only when every task of it has ended, so
// the tasks read what that thread may read until then, no later.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillet {

class CurveWorkers {
 public:
  // `helpers` threads besides the caller's.
  explicit CurveWorkers(int helpers);
  ~CurveWorkers();
  CurveWorkers(const CurveWorkers&) = delete;
  CurveWorkers& operator=(const CurveWorkers&) = delete;

  // The helpers worth starting here: one less than the processors the process may run on,
  // at most `most`.
  static int HelpersFor(int most);

  int Helpers() const { return static_cast<int>(threads_.size()); }
  // task(0) .. task(count - 1), each once, on this thread and the helpers; returns when all
  // have ended.
  void Run(int count, const std::function<void(int)>& task) {
    Start(count, task);
    Finish();
  }
  // The same in two steps: the helpers begin at once, this thread goes on with other work
  // and then takes the tasks left in Finish, which returns when all have ended. `task`
  // stays until then; every Start is followed by its Finish before the next.
  void Start(int count, const std::function<void(int)>& task);
  void Finish();

 private:
  void Serve();
  // The next task of the current batch, or -1; under mutex_.
  int Claim();

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  unsigned batch_ = 0;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0, next_ = 0, ended_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillet
