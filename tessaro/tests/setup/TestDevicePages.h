#pragma once
// Device pages for the device manager's tests: each reports the device it is told to,
// hands over the settings the test sets, and logs what the device manager asks of it.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

#include "platform/SharedWord.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/DevicePage.h"

namespace tessaro::test {

// What every test page did, in order: "select 0 busy 1", "mode 0 0 1 busy 1", "collect".
inline QStringList& PageLog() {
  static QStringList log;
  return log;
}
inline int& LivePages() {
  static int count = 0;
  return count;
}

inline int BusyFlagNow() {
  LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? platform::LoadAcquire(b->BusyFlag) : -1;
}

class TestExperimentPage final : public ExperimentModePage {
 public:
  void SetMode(int slot, int type, int mode) override {
    PageLog() << QStringLiteral("mode %1 %2 %3 busy %4").arg(slot).arg(type).arg(mode).arg(BusyFlagNow());
    DeviceSlot = slot;
    DeviceType = type;
  }
};

class TestDevicePage final : public CDevicePage {
 public:
  static inline const platform::DialogTemplate kTemplate{
      9170,
      "",
      {0, 0, 392, 199},
      platform::WS_CHILD,
      {{-1, platform::ControlKind::GroupBox, {0, 0, 211, 198}, "Test page"}}};

  TestDevicePage(int index, CDeviceDlg* owner) : CDevicePage(kTemplate, owner), Index(index) { ++LivePages(); }
  ~TestDevicePage() override { --LivePages(); }

  const int Index;
  // The slot SelectDevice shows; -1 for a page that finds no device.
  bool Finds = true;
  // What GetSettings hands over, the kind taken from the experiment page's mode.
  DevicePageSettings Next;
  TestExperimentPage Experiment;

  void GetSettings() override {
    PageLog() << QStringLiteral("collect %1").arg(Index);
    if (Device == -1) return;
    Owner()->Changed = 1;
    Settings = Next;
    Settings.Kind = Experiment.Mode;
  }
  void SelectDevice(int slot) override {
    PageLog() << QStringLiteral("select %1 busy %2").arg(slot).arg(BusyFlagNow());
    Device = Finds ? slot : -1;
    // As a real page's SetMode leaves them.
    if (Device >= 0) {
      Experiment.DeviceSlot = slot;
      Experiment.DeviceType = Index == 0 ? kSerialInterface : kUsbSensors;
    }
  }
  ExperimentModePage* ExperimentPage() override { return &Experiment; }
  void ChangeLanguage() override { PageLog() << QStringLiteral("relabel %1").arg(Index); }
};

// Device managers made while it lives get test pages, found here by index.
class TestPages {
 public:
  TestPages()
      : maker_([this](int index, CDeviceDlg* owner) {
          auto* page = new TestDevicePage(index, owner);
          pages_[static_cast<std::size_t>(index)] = page;
          return page;
        }) {
    PageLog().clear();
  }
  TestDevicePage& operator[](int index) { return *pages_[static_cast<std::size_t>(index)]; }

 private:
  std::array<TestDevicePage*, 2> pages_{};
  ScopedDevicePageMaker maker_;
};

// Runs the event loop until `condition` holds or `ms` pass; whether it held.
template <typename Condition>
bool PumpUntil(Condition condition, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace tessaro::test
