// The five receive threads as the library starts and stops them, and the active-flag
// handshake that keeps a port from being changed under a running pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hobrin/tests/ThreadStartFailure.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/comm/MyReceiveGPS.h"
#include "tessaro/comm/MyReceiveSocket.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/comm/MyReceiveVI.h"
#include "tessaro/core/TessaroApp.h"
#include "tools/testsupport/ProcessThreads.h"

namespace {

using namespace std::chrono_literals;
using namespace tessaro;

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = 10s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Other libraries start and end threads of their own (image pools, the bus, a sanitizer's
// helper), so a test follows the ids that appeared across the call that starts the
// receivers rather than counting the whole process.
using testsupport::StartedSince;
using testsupport::ThreadIds;

TEST(ReceiveThreads, FiveStartOnceEachAtItsKindAndAllEndWithNothingLeftRunning) {
  const auto before = ThreadIds();
  MySetParentWnd(nullptr);
  const auto newThreads = StartedSince(before);
  auto& threads = TheApp().ReceiveThreads();
  ASSERT_EQ(threads.size(), 5u);
  EXPECT_NE(dynamic_cast<CMyReceiveCom*>(threads[0]->Thread), nullptr);
  EXPECT_NE(dynamic_cast<CMyReceiveUSB*>(threads[1]->Thread), nullptr);
  EXPECT_NE(dynamic_cast<CMyReceiveSocket*>(threads[2]->Thread), nullptr);
  EXPECT_NE(dynamic_cast<CMyReceiveGPS*>(threads[3]->Thread), nullptr);
  EXPECT_NE(dynamic_cast<CMyReceiveVI*>(threads[4]->Thread), nullptr);
  std::vector<CMyUIThread*> started;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(threads[k]->Type, k);
    auto* receiver = dynamic_cast<CMyReceiveThread*>(threads[k]->Thread);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->RunFlag.load(), 1);
    EXPECT_EQ(receiver->Active.load(), 1);
    EXPECT_EQ(receiver->ResumeResult(), 1) << "started suspended, then let go";
    started.push_back(threads[k]->Thread);
  }
  EXPECT_EQ(TheApp().ComThread()->GpsThread.load(), TheApp().GpsThread());
  ASSERT_GE(newThreads.size(), 5u);

  MySetParentWnd(nullptr);  // the host calls it again at every start of a measurement
  ASSERT_EQ(threads.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(threads[k]->Thread, started[k]);

  MyFreeParentWnd();
  EXPECT_TRUE(threads.empty());
  EXPECT_LE(testsupport::WaitForThreadsToEnd(newThreads, newThreads.size() - 5), newThreads.size() - 5) << "a receive thread still runs";
  MyFreeParentWnd();  // a second stop does nothing
}

TEST(ReceiveThreads, AnEndWithoutStoppingTheThreadsStopsThemBeforeFreeingTheRecords) {
  LibraryBuffer buffer;
  MySetLibraryBuffer(&buffer);
  ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  const auto before = ThreadIds();
  MySetParentWnd(nullptr);
  const auto started = StartedSince(before);
  ASSERT_GE(started.size(), 5u);
  MyFreeTessaro();
  EXPECT_TRUE(TheApp().ReceiveThreads().empty());
  EXPECT_LE(testsupport::WaitForThreadsToEnd(started, started.size() - 5), started.size() - 5) << "a receive thread still runs";
  EXPECT_EQ(buffer.ExperimentStore, nullptr);
}

TEST(ReceiveThreads, AThreadThatCannotStartKeepsItsPlaceAndItsDeviceCannotOpen) {
  LibraryBuffer buffer;
  MySetLibraryBuffer(&buffer);
  {
    ThreadStartFailure failure;
    if (!ThreadStartFailure::Works()) GTEST_SKIP() << "thread starts do not fail here";
    MySetParentWnd(nullptr);
  }
  auto& threads = TheApp().ReceiveThreads();
  ASSERT_EQ(threads.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(threads[k]->Type, k);
    EXPECT_EQ(threads[k]->Thread, nullptr);
  }
  EXPECT_EQ(MyOpenDevice(0, 0, 101, 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 0);
  MyStartAllDevice(1);
  MyFreeParentWnd();
  EXPECT_TRUE(threads.empty());
  MySetLibraryBuffer(nullptr);
}

// A receiver whose pass holds its device until the test lets it go.
class HeldReceiver final : public CMyReceiveThread {
 public:
  static CMyUIThread* CreateObject() { return new HeldReceiver; }
  ~HeldReceiver() override { StopBeforeDestruction(); }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  std::atomic<bool> waitOutside{false};  // wait as for a message box, outside the pass
  std::atomic<int> inPass{0};
  std::atomic<int> work{0};
  std::atomic<int> outsideResult{-1};
  std::atomic<bool> setterStarted{false};

 protected:
  void ActivePass() override {
    DevicePass pass(*this);
    if (!pass) return;
    ++inPass;
    if (waitOutside) {
      outsideResult = pass.Outside([&] { WaitForRelease(); }) ? 1 : 0;
      if (!pass) return;
    } else {
      WaitForRelease();
      // Long enough for a SetActive(0) that does not wait to come back first.
      if (setterStarted) std::this_thread::sleep_for(20ms);
    }
    ++work;
    Pause(1);
  }

 private:
  void WaitForRelease() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_; });
    released_ = false;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

std::unique_ptr<HeldReceiver> StartHeld() {
  std::unique_ptr<HeldReceiver> r(static_cast<HeldReceiver*>(CMyUIThread::BeginThread(&HeldReceiver::CreateObject)));
  r->MyInitialize();
  r->SetActive(1);
  return r;
}

void Stop(HeldReceiver& r) {
  r.MyFinalize();
  r.Release();
  r.WaitForEnd();
}

TEST(ActiveHandshake, ClearingTheActiveFlagWaitsForThePassUnderWay) {
  auto r = StartHeld();
  ASSERT_TRUE(WaitFor([&] { return r->inPass.load() == 1; }));
  std::atomic<int> workWhenReturned{-1};
  std::thread setter([&] {
    r->setterStarted = true;
    r->SetActive(0);
    workWhenReturned = r->work.load();
  });
  ASSERT_TRUE(WaitFor([&] { return r->setterStarted.load(); }));
  r->Release();
  setter.join();
  EXPECT_EQ(workWhenReturned.load(), 1) << "SetActive(0) came back while the pass still used the device";
  // Inactive, no pass touches the device; setting it twice is harmless.
  const int passes = r->inPass.load();
  r->SetActive(0);
  EXPECT_EQ(r->inPass.load(), passes);
  r->SetActive(1);
  r->SetActive(1);
  ASSERT_TRUE(WaitFor([&] { return r->inPass.load() == passes + 1; }));
  Stop(*r);
}

TEST(ActiveHandshake, APassWaitingForTheGuiThreadDoesNotHoldTheFlagAndGoesNoFurther) {
  auto r = StartHeld();
  r->waitOutside = true;
  ASSERT_TRUE(WaitFor([&] { return r->inPass.load() == 1; }));
  // Would wait for ever if the waiting pass still counted as under way.
  r->SetActive(0);
  r->SetActive(1);
  r->Release();
  ASSERT_TRUE(WaitFor([&] { return r->outsideResult.load() != -1; }));
  EXPECT_EQ(r->outsideResult.load(), 0) << "the port may have been changed meanwhile";
  EXPECT_EQ(r->work.load(), 0);
  // Unchanged meanwhile, the pass goes on.
  ASSERT_TRUE(WaitFor([&] { return r->inPass.load() == 2; }));
  r->Release();
  ASSERT_TRUE(WaitFor([&] { return r->work.load() == 1; }));
  EXPECT_EQ(r->outsideResult.load(), 1);
  Stop(*r);
}

TEST(ActiveHandshake, FinalizingAnInactiveReceiverEndsItsThread) {
  std::unique_ptr<CMyUIThread> vi(CMyUIThread::BeginThread(&CMyReceiveVI::CreateObject));
  vi->MyInitialize();
  vi->MyFinalize();
  EXPECT_EQ(vi->WaitForEnd(), 0);
}

}  // namespace
