#pragma once
// Waits that pump events up to a deadline, and whether the web engine's module is in the
// process: shared by the tests that link the engine and those that must not.
#include <QApplication>
#include <QElapsedTimer>

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace gpsviewer_test {

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > deadline.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool EngineLoaded() {
  void* engine = dlopen("libQt6WebEngineCore.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (engine != nullptr) dlclose(engine);
  return engine != nullptr;
}

}  // namespace gpsviewer_test
