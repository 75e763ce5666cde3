#pragma once
// The busy flag, made safe. The flag alone is a timed hint: a worker pass that read it
// clear just before a setter raised it would run on into a store being rebuilt. So the
// worker marks its pass before it reads the flag, and a setter raises the flag before it
// waits for a marked pass to end; both sides use sequentially consistent accesses, so
// at least one of them sees the other. Holds nest (a modal dialog holding the flag can
// run a timer that holds it again): the flag clears with the last hold.
//
//   GUI thread, around any rebuild of the store:   tessaro::BusyHold hold(buffer);
//   host worker, around each pass over the store:  tessaro::WorkerPass pass(buffer);
//                                                  if (!pass.Entered()) { wait; continue; }
#include <atomic>
#include <chrono>
#include <thread>

#include "tessaro/Records.h"

namespace tessaro {

class BusyHold {
 public:
  // The customary waits around the work; the device open takes none before it.
  static constexpr std::chrono::milliseconds kSettle{25};

  explicit BusyHold(LibraryBuffer* buffer, std::chrono::milliseconds before = kSettle,
                    std::chrono::milliseconds after = kSettle)
      : buffer_(buffer), after_(after) {
    if (buffer_ == nullptr) return;
    std::atomic_ref<std::int32_t>(buffer_->BusyHolds).fetch_add(1);
    std::atomic_ref<std::int32_t>(buffer_->BusyFlag).store(1);
    // The pass that saw the flag clear ends soon: it only copies samples.
    while (std::atomic_ref<std::int32_t>(buffer_->WorkerPass).load() != 0) std::this_thread::yield();
    if (before.count() > 0) std::this_thread::sleep_for(before);
  }
  ~BusyHold() {
    if (buffer_ == nullptr) return;
    if (after_.count() > 0) std::this_thread::sleep_for(after_);
    if (std::atomic_ref<std::int32_t>(buffer_->BusyHolds).fetch_sub(1) == 1)
      std::atomic_ref<std::int32_t>(buffer_->BusyFlag).store(0);
  }
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;

 private:
  LibraryBuffer* buffer_;
  std::chrono::milliseconds after_;
};

class WorkerPass {
 public:
  explicit WorkerPass(LibraryBuffer& buffer) : buffer_(buffer) {
    std::atomic_ref<std::int32_t>(buffer_.WorkerPass).store(1);
    entered_ = std::atomic_ref<std::int32_t>(buffer_.BusyFlag).load() == 0;
    if (!entered_) std::atomic_ref<std::int32_t>(buffer_.WorkerPass).store(0);
  }
  ~WorkerPass() {
    if (entered_) std::atomic_ref<std::int32_t>(buffer_.WorkerPass).store(0);
  }
  WorkerPass(const WorkerPass&) = delete;
  WorkerPass& operator=(const WorkerPass&) = delete;

  // False while the store is being rebuilt: the pass must not touch it.
  bool Entered() const { return entered_; }

 private:
  LibraryBuffer& buffer_;
  bool entered_ = false;
};

}  // namespace tessaro
