#pragma once
// The frame shared by the library's five receive threads: a polling loop governed by a
// run flag and an active flag, the window that owns what the thread shows, and the two
// hooks through which the core starts and stops a thread without knowing its kind.
//
// The active flag has a handshake. A pass that may touch the thread's port or device
// holds the pass lock (DevicePass); SetActive(0) clears the flag and then waits until the
// pass under way has ended, so that the caller may close, replace or free the port or
// device afterwards. A pass that waits for the GUI thread to answer a request counts as
// ended meanwhile; after the answer it goes on only when the thread is still active and
// nothing was changed under it.
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include "hobrin/MyUIThread.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace tessaro {

class CMyReceiveThread : public CMyUIThread {
 public:
  // For a controller that rewrites what passes store into (the live channel list): waits
  // for the pass under way and keeps the next one out while the returned lock is held. A
  // pass waiting for the GUI thread has let go, and goes on afterwards with what it held.
  std::unique_lock<std::mutex> HoldPasses();
  CMyReceiveThread() = default;

  // The loop: leaves when the run flag is found clear; while the active flag is clear it
  // sleeps 25 ms a pass; otherwise one pass of the receiver's own work.
  int Run() override;
  // Run flag := 1, then the suspended thread is let go; the resume result is kept.
  void MyInitialize() override;
  // Run flag := 0: the loop ends after its current pass.
  void MyFinalize() override;

  // Active := value. Clearing it returns once the pass under way has ended (at once when
  // called on the thread itself). Setting it twice is harmless.
  void SetActive(int value);
  int ResumeResult() const { return resumeResult_; }

  // 1 while the loop is to go on; 1 while the loop may touch its device.
  std::atomic<int> RunFlag{0};
  std::atomic<int> Active{0};
  // The window given to MySetParentWnd: the owner of the dialogs the thread opens.
  std::atomic<QWidget*> ParentWnd{nullptr};

 protected:
  // One pass while active; makes its own pauses.
  virtual void ActivePass() = 0;

  static void Pause(int milliseconds);

  // Held for the part of a pass that may use the port or device. False when the thread
  // is no longer active (or stopping): the pass then touches nothing.
  class DevicePass {
   public:
    explicit DevicePass(CMyReceiveThread& thread);
    ~DevicePass();
    DevicePass(const DevicePass&) = delete;
    DevicePass& operator=(const DevicePass&) = delete;

    explicit operator bool() const { return usable_; }
    // Runs `wait` (a request answered on the GUI thread) with the pass counted as ended.
    // True when the pass may go on afterwards; false when the thread was made inactive or
    // its ports or device were changed meanwhile, and then nothing it held may be used.
    template <typename Wait>
    bool Outside(Wait&& wait) {
      Leave();
      wait();
      return Reenter();
    }

   private:
    void Leave();
    bool Reenter();

    CMyReceiveThread& thread_;
    unsigned epoch_ = 0;
    bool locked_ = false;
    bool usable_ = false;
  };

  // For a controller that changes what passes use (the port list): waits for the pass
  // under way and keeps the next one out while the returned lock is held; a pass that was
  // waiting for the GUI thread will not go on with what it held.
  std::unique_lock<std::mutex> ExcludePasses();

  // Ends the thread before the derived object goes: the loop reads the derived fields.
  void StopBeforeDestruction();

 private:
  bool MayPass() const { return Active.load() != 0 && RunFlag.load() != 0; }

  std::mutex passLock_;
  // Grows whenever passes are made inactive or excluded: what a waiting pass held is stale.
  std::atomic<unsigned> epoch_{0};
  int resumeResult_ = -1;
};

}  // namespace tessaro
