#include "quillet/CurveWorkers.h"

#include <sched.h>

#include <algorithm>

namespace quillet {

CurveWorkers::CurveWorkers(int helpers) {
  for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Serve(); });
}

CurveWorkers::~CurveWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int CurveWorkers::HelpersFor(int most) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::clamp(processors - 1, 0, most);
}

int CurveWorkers::Claim() { return next_ < count_ ? next_++ : -1; }

void CurveWorkers::Start(int count, const std::function<void(int)>& task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++batch_;
    task_ = &task;
    count_ = count;
    next_ = ended_ = 0;
  }
  if (!threads_.empty() && count > 0) wake_.notify_all();
}

void CurveWorkers::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (int i; (i = Claim()) >= 0;) {
    const std::function<void(int)>& task = *task_;
    lock.unlock();
    task(i);
    lock.lock();
    ++ended_;
  }
  finished_.wait(lock, [&] { return ended_ == count_; });
  task_ = nullptr;
  count_ = next_ = ended_ = 0;
}

void CurveWorkers::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  // From the batch before the first: a helper that starts late still takes its share.
  unsigned seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || batch_ != seen; });
    if (stop_) return;
    seen = batch_;
    // The task is read with the claim: a helper that comes late may take a task of a
    // later batch.
    for (int i; (i = Claim()) >= 0;) {
      const std::function<void(int)>& task = *task_;
      lock.unlock();
      task(i);
      lock.lock();
      if (++ended_ == count_) finished_.notify_one();
    }
  }
}

}  // namespace quillet
