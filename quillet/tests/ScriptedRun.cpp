// The logger after a measurement, for pictures taken by quillet-screenshot (set
// QUILLET_PROGRAM to this program): the real library with the interface emulator on a
// pseudo-terminal presented as a USB serial port, the connection dialog answered by the
// program itself, Start clicked, the run taken to its stop count, then the display that
// QUILLET_SCRIPTED_VIEW names (graph, meter, digital, table, or zoom for a zoom box drawn
// over the graph) chosen by clicks on the buttons. The window stays off the screen until
// then, so that a picture taken as soon as it shows shows that state. SIGTERM ends it as
// it ends the logger; every question on the way out is answered No.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "platform/SharedWord.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
#include "quillet/TessaroExports.h"
#include "tessaro/Tessaro.h"
#include "tools/interface-emulator/InterfaceEmulator.h"
#include "tools/testsupport/FakeSerialPort.h"

namespace {

using namespace std::chrono_literals;
using namespace quillet;

constexpr int kStop = 200;
constexpr float kInterval = 0.05f;
constexpr double kPi = 3.14159265358979;

// Two waves inside the sensors' ranges (volts within 10, amperes within 1).
double Wave(int channel, long long sample) {
  if (channel == 0) return 7.5 * std::sin(2 * kPi * static_cast<double>(sample) / 80.0);
  return 0.6 * std::cos(2 * kPi * static_cast<double>(sample) / 50.0) + 0.2;
}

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

// The library, with the device connection dialog played by this program: the emulated
// interface opened, the run set up, the live record and the first experiment's sensors
// built from it. The frame's window is put off the screen meanwhile.
class ConnectingLibrary : public LinkedTessaroExports {
 public:
  explicit ConnectingLibrary(int port) : port_(port) {}
  // The shared state's buffer, once that exists.
  tessaro::LibraryBuffer* Buffer = nullptr;

  int MyOpenDeviceManager(QWidget* parent, int) override {
    if (parent != nullptr) parent->move(-4 * parent->width(), -4 * parent->height());
    if (Buffer == nullptr) return -1;
    tessaro::LibraryBuffer& b = *Buffer;
    if (MyOpenDevice(0, 0, port_, 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f) != 1) return -1;
    tessaro::DeviceInfo& d = *b.ExperimentStore->Devices[0];
    if (!WaitFor([&] { return platform::LoadAcquire(d.Channels[1]->SensorId) == 2; }, 15s)) return -1;
    platform::StoreRelease(d.Settings.Interval, kInterval);
    platform::StoreRelease(d.Settings.StopCount, kStop);
    platform::StoreRelease(b.DeviceManagerState, 1);
    MySetCurrentExperiment(nullptr, 0, 0);
    tessaro::LiveData& live = *b.LiveData;
    platform::StoreRelease(live.StopCount, kStop);
    platform::StoreRelease(live.Interval, kInterval);
    const int cur = b.CurrentExperiment;
    MyAddExperimentInfo(cur);
    MyModifyExperimentInfo(cur, 0, kStop);
    for (int k = 0; k < live.ActiveChannelCount; ++k) {
      MyAddSensor(cur, kStop);
      MyModifySensor(cur, k, kStop);
    }
    return 1;
  }

 private:
  int port_;
};

int Fail(const char* what) {
  std::fprintf(stderr, "quillet-scripted-run: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const QString shown = qEnvironmentVariable("QUILLET_SCRIPTED_VIEW", QStringLiteral("graph"));
  const int modeButton = shown == QStringLiteral("meter")     ? 17
                         : shown == QStringLiteral("digital") ? 18
                         : shown == QStringLiteral("table")   ? 19
                                                              : 16;
  // An installation root of its own: an empty program folder and the build's configuration.
  QTemporaryDir root;
  if (!root.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("Program"))) ||
      !QFile::link(QStringLiteral(VELTRIN_ROOT_DIR "/Config"), root.filePath(QStringLiteral("Config"))))
    return Fail("no installation root");

  testsupport::FakeSerialRoots roots;
  testsupport::FakeSerialPort port(roots, testsupport::FakeTtyKind::Cp210x(0));
  if (!port.IsValid()) return Fail("no pseudo-terminal");
  emulator::EmulatorConfig config;
  config.Model = emulator::kMirel;
  config.SensorIds = {1, 2, 0, 0};
  config.Generator = Wave;
  config.Speed = 10.0;
  const int far = ::dup(port.MasterFd());
  port.HangUp();
  emulator::InterfaceEmulator device(far, config);

  ConnectingLibrary library(port.PortNumber());
  CMyGlobal global(library);
  library.Buffer = &global.Buffer;
  tessaro::LibraryBuffer& b = global.Buffer;
  // Whatever asks on the way (the save question at the end): No.
  const platform::ScopedModalHook no([](platform::CDialog& d) {
    if (auto* box = dynamic_cast<platform::CMessageBox*>(&d)) {
      box->Answer(box->Buttons().size() == 1 ? platform::IDOK : platform::IDNO);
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
  QWidget* window = frame->Widget();
  const QSize size = app.primaryScreen() != nullptr ? app.primaryScreen()->size() : QSize(1024, 768);
  window->resize(size);
  QCoreApplication::processEvents();
  CQuilletView& view = *frame->View();
  QWindow* handle = window->windowHandle();
  const auto centre = [&](int index) {
    return CQuilletView::ScaleRect(CQuilletView::kHotRects[index], view.Widget()->size()).center();
  };
  const auto plotPoint = [&](double fx, double fy) {
    const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(view.Widget()->size()));
    return QPoint(p.left() + static_cast<int>(p.width() * fx), p.top() + static_cast<int>(p.height() * fy));
  };

  // The run, by the Start button, to the stop count and the stopped look.
  QTest::mouseClick(handle, Qt::LeftButton, {}, centre(20));
  const auto count = [&] {
    const int cur = b.CurrentExperiment;
    return cur >= 0 && cur < platform::LoadAcquire(b.ExperimentCount)
               ? platform::LoadAcquire(b.ExperimentStore->Experiments[static_cast<std::size_t>(cur)]->DataCount)
               : 0;
  };
  if (!WaitFor([&] { return count() == kStop && platform::LoadAcquire(b.RunState) == 0; }, 60s))
    return Fail("the run did not reach its stop count");
  // The stopped look by the view's timer, and the frame's refresh of interval and window.
  const int interval = static_cast<int>(static_cast<double>(kInterval) * 10000.0 + 0.00001);
  if (!WaitFor([&] {
        return view.ButtonCaption[0] == QStringLiteral("Start") && view.ViewInterval == interval &&
               view.WindowCount == kStop;
      }, 10s))
    return Fail("the view did not take the end of the run");

  QTest::mouseClick(handle, Qt::LeftButton, {}, centre(modeButton));
  if (shown == QStringLiteral("zoom")) {
    QTest::mouseClick(handle, Qt::LeftButton, {}, centre(8));
    QTest::mousePress(handle, Qt::LeftButton, {}, plotPoint(0.2, 0.1));
    QTest::mouseMove(handle, plotPoint(0.4, 0.5));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, plotPoint(0.6, 0.9));
  }
  // The mouse rests over the title, away from every button.
  QTest::mouseMove(handle, centre(6) - QPoint(view.Widget()->width() / 3, -view.Widget()->height() / 10));
  window->move(0, 0);
  view.Invalidate(false);

  // The end, as the logger's own.
  frame->OnDestroyed = [] { QCoreApplication::quit(); };
  const std::unique_ptr<QSocketNotifier> termination = quillet::OnTerminationSignals([frame] {
    if (!frame->Destroyed() && frame->Widget() != nullptr) frame->Widget()->close();
  });
  const int result = app.exec();
  logger.ExitInstance();
  return result;
}
