// The logger through one full run, for the memory benchmark (BM_ResidentAfterFullRun in
// LoggerProcessBench.cpp). The program's own start (CQuilletApp on the program's shared
// state, the library bound as the program binds it) runs in this process, with the
// interface emulator on a pseudo-terminal presented as a USB serial port. The connection
// dialog is answered with OK, as a person takes the port it offers; the device manager's
// timer then builds the live record and the experiment from the four identified sensors.
// What the device manager would apply is written into the records: the interval 0.005 s,
// the fastest at which an interface streams all its channels live (the Ostra III model,
// in blocks of nine sample sets), and a stop count of 65,529, the arrays' length as far as
// blocks of nine fill it, beyond the 50,000 that the device manager's page offers. Then
// Start is clicked. The emulator's clock runs 50 times faster, so the five minutes of the
// run arrive in about seven seconds, as fast as the receive thread takes them (one frame
// a pass); every sample still takes the receive thread, the worker and the view as it
// would.
//
// Once the run has reached its stop count and the view has drawn it, one line goes to
// standard output: "ran <sample sets> <channels> <bytes of a sample record>"; the program
// then idles in its event loop until SIGTERM ends it as the logger ends (every question
// answered No). Exit code 1, with a line on standard error, when any step fails.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
#include "tools/interface-emulator/InterfaceEmulator.h"
#include "tools/interface-emulator/UsbSerialPresenter.h"

namespace {

using namespace std::chrono_literals;
using namespace quillet;

// As close to the arrays' 65,536 records as blocks of nine sets come: the library takes no
// block that starts beyond record 65,523.
constexpr int kStop = 9 * 7281;
constexpr float kInterval = 0.005f;
constexpr int kSensors = 4;
constexpr int kStartButton = 20;

// Waits in the event loop, which sleeps until the window system or a timer wakes it, as
// the program's own loop does.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QEventLoop loop;
    QTimer::singleShot(5ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A press and a release of the left button, as the window system delivers them.
void Click(QWidget* widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

int Fail(const char* what) {
  std::fprintf(stderr, "logger-full-run: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // An installation root of its own (an empty program folder beside the build's
  // configuration) and serial roots that hold only the emulated port.
  QTemporaryDir root;
  if (!root.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("Program"))) ||
      !QDir().mkpath(root.filePath(QStringLiteral("sys"))) || !QDir().mkpath(root.filePath(QStringLiteral("dev"))) ||
      !QFile::link(QStringLiteral(VELTRIN_ROOT_DIR "/Config"), root.filePath(QStringLiteral("Config"))))
    return Fail("no installation root");
  const std::string sysfs = QFile::encodeName(root.filePath(QStringLiteral("sys"))).toStdString();
  const std::string dev = QFile::encodeName(root.filePath(QStringLiteral("dev"))).toStdString();
  ::setenv("VELTRIN_SYSFS_ROOT", sysfs.c_str(), 1);
  ::setenv("VELTRIN_DEV_ROOT", dev.c_str(), 1);

  int master = -1, slave = -1;
  char slaveName[256] = {};
  if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) return Fail("no pseudo-terminal");
  ::close(slave);
  const std::optional<emulator::PresentedPort> port =
      emulator::PresentAsUsbSerial(sysfs, dev, slaveName, emulator::UsbSerialDriver::kCp210x);
  if (!port) return Fail("the pseudo-terminal could not be presented as a USB serial port");
  emulator::EmulatorConfig config;
  config.Model = emulator::kOstraIII;
  config.SensorIds = {1, 2, 3, 4};
  config.Speed = 50.0;
  emulator::InterfaceEmulator device(master, config);

  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  CMyGlobal& global = Global();
  tessaro::LibraryBuffer& b = global.Buffer;
  // The connection dialog: OK on the port it offers. Whatever asks later (the save
  // question at the end): No.
  const platform::ScopedModalHook answer([](platform::CDialog& d) {
    if (auto* box = dynamic_cast<platform::CMessageBox*>(&d)) {
      box->Answer(box->Buttons().size() == 1 ? platform::IDOK : platform::IDNO);
    } else if (auto* ok = d.GetDlgItem<platform::CButton>(platform::IDOK)) {
      ok->Click();
    } else {
      d.EndDialog(platform::IDCANCEL);
    }
  });

  CQuilletApp logger(global, root.filePath(QStringLiteral("Program")));
  logger.LockFolder = root.path();
  if (!logger.InitInstance()) {
    logger.ExitInstance();
    return Fail("the logger did not start");
  }
  CMainFrame* frame = logger.MainFrame();
  if (platform::LoadAcquire(b.DeviceManagerState) != 1) return Fail("the emulated interface did not connect");
  const auto current = [&]() -> tessaro::Experiment* {
    const int cur = platform::LoadAcquire(b.CurrentExperiment);
    return cur >= 0 && cur < platform::LoadAcquire(b.ExperimentCount)
               ? b.ExperimentStore->Experiments[static_cast<std::size_t>(cur)]
               : nullptr;
  };
  // The device manager's timer takes the open's and the identification's codes.
  if (!WaitFor([&] {
        tessaro::Experiment* e = current();
        return e != nullptr && platform::LoadAcquire(e->SensorCount) == kSensors &&
               platform::LoadAcquire(b.LiveData->ActiveChannelCount) == kSensors &&
               platform::LoadAcquire(b.EventCode) == 0;
      }, 30s))
    return Fail("the device manager did not build the experiment from the sensors");

  // The device manager's settings of the run.
  tessaro::DeviceInfo& interface = *b.ExperimentStore->Devices[tessaro::kInterfaceSlot0];
  tessaro::LiveData& live = *b.LiveData;
  platform::StoreRelease(interface.Settings.Interval, kInterval);
  platform::StoreRelease(interface.Settings.StopCount, kStop);
  platform::StoreRelease(live.Interval, kInterval);
  platform::StoreRelease(live.StopCount, kStop);
  const int cur = platform::LoadAcquire(b.CurrentExperiment);
  global.MyModifyExperimentInfo(cur, 0, kStop);
  for (int k = 0; k < kSensors; ++k) global.MyModifySensor(cur, k, kStop);

  CQuilletView& view = *frame->View();
  Click(view.Widget(), CQuilletView::ScaleRect(CQuilletView::kHotRects[kStartButton], view.Widget()->size()).center());
  if (!WaitFor([&] {
        tessaro::Experiment* e = current();
        return e != nullptr && platform::LoadAcquire(e->DataCount) == kStop && platform::LoadAcquire(b.RunState) == 0;
      }, 120s)) {
    std::fprintf(stderr, "logger-full-run: %d samples of %d\n",
                 current() != nullptr ? platform::LoadAcquire(current()->DataCount) : 0, kStop);
    return Fail("the run did not reach its stop count");
  }
  // The frame takes the worker's last code and the view draws the whole run.
  if (!WaitFor([&] { return view.WindowCount == kStop && view.ButtonCaption[0] == QStringLiteral("Start"); }, 10s))
    return Fail("the view did not take the end of the run");
  view.Invalidate(false);
  WaitFor([] { return false; }, 500ms);

  std::printf("ran %d %d %zu\n", platform::LoadAcquire(current()->DataCount),
              platform::LoadAcquire(current()->SensorCount), sizeof(tessaro::SampleRecord));
  std::fflush(stdout);

  // The end, as the logger's own.
  frame->OnDestroyed = [] { QCoreApplication::quit(); };
  const std::unique_ptr<QSocketNotifier> termination = quillet::OnTerminationSignals([frame] {
    frame->CloseWhenIdle();
  });
  const int result = app.exec();
  logger.ExitInstance();
  emulator::WithdrawUsbSerial(*port);
  return result;
}
