// The library's receive threads and modeless windows: started for the host's window,
// stopped and removed at its end.
#include <atomic>
#include <iterator>

#include "tessaro/comm/MyReceiveCom.h"
#include "tessaro/comm/MyReceiveGPS.h"
#include "tessaro/comm/MyReceiveSocket.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/comm/MyReceiveVI.h"
#include "tessaro/core/MessageService.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/core/WindowsHalf.h"

namespace tessaro {

namespace {

using ThreadFactory = CMyUIThread* (*)();

// By device kind, which is also the position in the receive-thread list.
constexpr ThreadFactory kThreadFactories[] = {
    &CMyReceiveCom::CreateObject, &CMyReceiveUSB::CreateObject, &CMyReceiveSocket::CreateObject,
    &CMyReceiveGPS::CreateObject, &CMyReceiveVI::CreateObject,
};
constexpr int kThreadKinds = static_cast<int>(std::size(kThreadFactories));

template <typename Receiver>
Receiver* ThreadOfKind(const std::vector<std::unique_ptr<ReceiveThreadEntry>>& threads, int kind) {
  if (kind < 0 || static_cast<std::size_t>(kind) >= threads.size()) return nullptr;
  const ReceiveThreadEntry& entry = *threads[static_cast<std::size_t>(kind)];
  return entry.Type == kind ? dynamic_cast<Receiver*>(entry.Thread) : nullptr;
}

}  // namespace

CMyReceiveCom* CTessaroApp::ComThread() const { return ThreadOfKind<CMyReceiveCom>(receiveThreads_, kSerialInterface); }
CMyReceiveUSB* CTessaroApp::UsbThread() const { return ThreadOfKind<CMyReceiveUSB>(receiveThreads_, kUsbSensors); }
CMyReceiveGPS* CTessaroApp::GpsThread() const { return ThreadOfKind<CMyReceiveGPS>(receiveThreads_, kGps); }

void CTessaroApp::SetParentWnd(QWidget* owner) {
  if (!receiveThreads_.empty()) return;
  receiveThreads_.reserve(kThreadKinds);
  for (int kind = 0; kind < kThreadKinds; ++kind) {
    auto entry = std::make_unique<ReceiveThreadEntry>();
    entry->Type = kind;
    // A thread that cannot start leaves its entry without one, so that every kind keeps
    // its position; the operations that need it then do nothing.
    if (CMyUIThread* thread = CMyUIThread::BeginThread(kThreadFactories[kind])) {
      thread->MyInitialize();
      if (auto* receiver = dynamic_cast<CMyReceiveThread*>(thread)) {
        receiver->ParentWnd.store(owner);
        receiver->SetActive(1);
      }
      entry->Thread = thread;
    }
    receiveThreads_.push_back(std::move(entry));
  }
  CMyReceiveCom* com = ComThread();
  if (CMyReceiveGPS* gps = GpsThread(); com != nullptr && gps != nullptr) com->GpsThread.store(gps);
  // The dialogs come with the host's window; a factory a test installed stays.
  if (InstalledDialogFactory() == nullptr) {
    if (WindowsHalf* half = RegisteredWindowsHalf()) {
      if (DialogFactory* factory = half->DialogFactoryForProcess()) {
        SetDialogFactory(factory);
        ownFactory_ = factory;
      }
    }
  }
  for (int kind = 0; kind < kModelessKinds; ++kind) {
    auto entry = std::make_unique<ModelessWindowEntry>();
    entry->Kind = kind;
    if (DialogFactory* factory = InstalledDialogFactory()) entry->Window = factory->CreateModeless(kind, owner);
    modelessWindows_.push_back(std::move(entry));
  }
}

std::vector<std::unique_lock<std::mutex>> CTessaroApp::HoldReceivePasses() const {
  std::vector<std::unique_lock<std::mutex>> held;
  for (const auto& entry : receiveThreads_) {
    if (auto* receiver = dynamic_cast<CMyReceiveThread*>(entry->Thread)) held.push_back(receiver->HoldPasses());
  }
  return held;
}

ModelessWindow* CTessaroApp::ModelessWindowOf(int kind) const {
  if (kind < 0 || static_cast<std::size_t>(kind) >= modelessWindows_.size()) return nullptr;
  ModelessWindow* window = modelessWindows_[static_cast<std::size_t>(kind)]->Window.get();
  return window != nullptr && window->Exists() ? window : nullptr;
}

void CTessaroApp::FreeParentWnd() {
  // The windows go before the threads, so that none of their timers acts on a device
  // being closed.
  for (const auto& entry : modelessWindows_) {
    if (entry->Window != nullptr) entry->Window->Destroy();
  }
  modelessWindows_.clear();
  if (ownFactory_ != nullptr && InstalledDialogFactory() == ownFactory_) SetDialogFactory(nullptr);
  ownFactory_ = nullptr;
  if (receiveThreads_.empty()) return;
  if (CMyReceiveCom* com = ComThread()) com->GpsThread.store(nullptr);
  // A thread waiting for a message box would wait for this very thread: it is answered
  // as cancelled, and it then leaves its pass.
  Messages().StopRequests();
  for (const auto& entry : receiveThreads_) {
    auto* receiver = dynamic_cast<CMyReceiveThread*>(entry->Thread);
    if (receiver == nullptr) continue;
    receiver->SetActive(0);
    if (entry->Type == kUsbSensors) {
      if (auto* usb = dynamic_cast<CMyReceiveUSB*>(receiver)) usb->CloseDevice();
    } else if (entry->Type == kSerialInterface) {
      if (auto* com = dynamic_cast<CMyReceiveCom*>(receiver)) com->CloseAllPorts();
    }
  }
  for (const auto& entry : receiveThreads_) {
    if (entry->Thread == nullptr) continue;
    entry->Thread->MyFinalize();
    entry->Thread->WaitForEnd();
    delete entry->Thread;
    entry->Thread = nullptr;
  }
  receiveThreads_.clear();
  Messages().ResumeRequests();
}

}  // namespace tessaro
