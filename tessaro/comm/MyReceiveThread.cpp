#include "tessaro/comm/MyReceiveThread.h"

#include <chrono>
#include <thread>

namespace tessaro {

namespace {
constexpr int kInactivePauseMs = 25;
}  // namespace

int CMyReceiveThread::Run() {
  while (RunFlag.load() != 0) {
    if (Active.load() == 0) {
      Pause(kInactivePauseMs);
      continue;
    }
    ActivePass();
  }
  return 0;
}

void CMyReceiveThread::MyInitialize() {
  RunFlag.exchange(1);
  resumeResult_ = ResumeThread();
}

void CMyReceiveThread::MyFinalize() { RunFlag.exchange(0); }

void CMyReceiveThread::SetActive(int value) {
  if (value != 0) {
    Active.store(value);
    return;
  }
  epoch_.fetch_add(1);
  Active.store(0);
  if (!IsCurrentThread()) {
    std::lock_guard<std::mutex> waitForPass(passLock_);
  }
}

void CMyReceiveThread::Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::unique_lock<std::mutex> CMyReceiveThread::ExcludePasses() {
  epoch_.fetch_add(1);
  if (IsCurrentThread()) return {};
  return std::unique_lock<std::mutex>(passLock_);
}

std::unique_lock<std::mutex> CMyReceiveThread::HoldPasses() {
  if (IsCurrentThread()) return {};
  return std::unique_lock<std::mutex>(passLock_);
}

void CMyReceiveThread::StopBeforeDestruction() {
  if (!HasThread() || IsCurrentThread()) return;
  MyFinalize();
  // A thread never resumed is let go by the base without running anything.
  if (resumeResult_ >= 0) WaitForEnd();
}

CMyReceiveThread::DevicePass::DevicePass(CMyReceiveThread& thread) : thread_(thread) {
  thread_.passLock_.lock();
  locked_ = true;
  epoch_ = thread_.epoch_.load();
  usable_ = thread_.MayPass();
}

CMyReceiveThread::DevicePass::~DevicePass() {
  if (locked_) thread_.passLock_.unlock();
}

void CMyReceiveThread::DevicePass::Leave() {
  if (locked_) thread_.passLock_.unlock();
  locked_ = false;
}

bool CMyReceiveThread::DevicePass::Reenter() {
  thread_.passLock_.lock();
  locked_ = true;
  usable_ = usable_ && thread_.MayPass() && thread_.epoch_.load() == epoch_;
  return usable_;
}

}  // namespace tessaro
