// What the browser tests run as a child process, so that the web engine's refusal to start
// under root ends this program and not the test. It prints what it saw, one line a fact,
// and exits 0; ended by the engine it exits 1 with the engine's complaint.
//
//   tessaro_browser_root_child viewer   the GPS viewer offscreen shows the map page, a
//                                       second page and a language change
//   tessaro_browser_root_child engine   prints the sandbox rule's answer for this process,
//                                       then starts the engine whatever the rule says and
//                                       shows a page
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include "platform/windows/Button.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/ConnectionState.h"
#include "tessaro/dialogs/EngineSandbox.h"
#include "tessaro/dialogs/SimpleBrowser.h"
#include "tessaro/dialogs/WebDlg.h"
#include "tessaro/tests/gpsviewer/EngineModule.h"

namespace {

using namespace tessaro;
using namespace platform;
using gpsviewer_test::EngineLoaded;
using gpsviewer_test::WaitUntil;

void Say(const QString& line) {
  std::printf("%s\n", qUtf8Printable(line));
  std::fflush(stdout);
}

CWebDlg* Viewer() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* viewer = dynamic_cast<CWebDlg*>(CWnd::FromHandle(top))) return viewer;
  return nullptr;
}

int RunViewer() {
  LibraryBuffer buffer;
  MySetLibraryBuffer(&buffer);
  if (MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033) != 1) return 2;
  ScopedConnectionState connected([] { return true; });
  QWidget host;
  host.show();
  MySetParentWnd(&host);
  CWebDlg* viewer = Viewer();
  if (viewer == nullptr) return 2;
  viewer->KillTimer(CWebDlg::kTimerId);
  MyConnectGPS();
  auto tick = [&] { viewer->OnTimer(CWebDlg::kTimerId); };
  auto press = [&](int id) { viewer->GetDlgItem<CButton>(id)->Click(); };
  auto state = [&](const char* when) {
    const QLabel* label = viewer->Browser.UnavailableLabel();
    Say(QStringLiteral("%1: page %2, view %3, shown: %4")
            .arg(QLatin1String(when))
            .arg(viewer->Browser.GetDocument() == viewer->PageText ? QLatin1String("held") : QLatin1String("not held"))
            .arg(viewer->Browser.View() != nullptr ? QLatin1String("made") : QLatin1String("none"))
            .arg(label != nullptr && label->isVisible() ? label->text() : QStringLiteral("nothing")));
  };

  press(CWebDlg::IDC_REFRESH);
  tick();
  state("map page");
  // A second page: the position moves and a marker is placed, then Refresh again.
  auto& gps = *buffer.ExperimentStore->Devices[kGpsSlot];
  gps.GpsFix[kGpsLatitude] = 37.5f;
  gps.GpsFix[kGpsLongitude] = 127.0f;
  gps.Connected = 1;
  tick();
  tick();
  viewer->SetDlgItemText(CWebDlg::IDC_MARKER_LATITUDE, QStringLiteral("37.6"));
  viewer->SetDlgItemText(CWebDlg::IDC_MARKER_LONGITUDE, QStringLiteral("127.1"));
  press(CWebDlg::IDC_MARKER);
  tick();
  state("moved and marked");
  press(CWebDlg::IDC_REFRESH);
  tick();
  state("refreshed");
  if (TheApp().LoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), 1042) != 1) return 2;
  viewer->ChangeLanguage();
  tick();
  state("relabelled");
  Say(QStringLiteral("position: %1 %2, markers %3")
          .arg(viewer->GetDlgItemText(CWebDlg::IDC_LATITUDE), viewer->GetDlgItemText(CWebDlg::IDC_LONGITUDE))
          .arg(viewer->Markers.size()));
  Say(QStringLiteral("engine loaded: %1").arg(EngineLoaded() ? QLatin1String("yes") : QLatin1String("no")));
  MyFreeParentWnd();
  MyFreeTessaro();
  MySetLibraryBuffer(nullptr);
  return 0;
}

class Parent : public CWnd {
 public:
  Parent() { Create(nullptr, CRect(0, 0, 520, 360), 0, WS_POPUP); }
  std::intptr_t OnNotify(int, int code, void*) override {
    if (code == kBrowserDocumentComplete) ++completed;
    return 0;
  }
  int completed = 0;
};

int RunEngine() {
  Say(QStringLiteral("rule: %1").arg(EngineRefusesToStart() ? QLatin1String("refuses") : QLatin1String("starts")));
  ScopedEngineRefusal startAnyway(false);
  Parent parent;
  SimpleBrowser browser;
  if (!browser.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 510, 350), &parent, 4002)) return 2;
  browser.Write(QStringLiteral("<html><body>x</body></html>"));
  if (!WaitUntil([&] { return parent.completed > 0; })) return 3;
  Say(QStringLiteral("engine: started"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "viewer") == 0) return RunViewer();
  if (argc > 1 && std::strcmp(argv[1], "engine") == 0) return RunEngine();
  std::fprintf(stderr, "usage: %s viewer|engine [arguments]\n", argv[0]);
  return 2;
}
