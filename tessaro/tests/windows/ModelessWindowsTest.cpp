// Real windows offscreen: the three modeless windows made through the factory seam as
// test windows, their life from MySetParentWnd to MyFreeParentWnd, and the message
// dialog and the add-data refusal answered through the modal hook.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/windows/Dialog.h"
#include "tessaro/Tessaro.h"
#include "tessaro/controls/MyMsgDlg.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/DialogFactory.h"
#include "tessaro/dialogs/ModelessDialog.h"

namespace tessaro::test {
namespace {

using namespace platform;

QStringList g_log;  // what the test windows did, in order
int g_liveWindows = 0;
int g_ticksAfterDestroy = 0;
int g_nextKind = 0;  // the kind the factory is making

// A modeless library window as the real ones are: a layer dialog with a 250 ms timer
// that deletes itself once its window is gone.
class CTestWindow : public CDialog {
 public:
  static const DialogTemplate kTemplate;
  explicit CTestWindow(CWnd* parent) : CDialog(kTemplate, parent), Kind(g_nextKind) { ++g_liveWindows; }
  ~CTestWindow() override { --g_liveWindows; }

  int Kind;
  int PageIndex = 0;

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(1, 250);
    return true;
  }
  void OnTimer(int) override {
    if (destroying_) ++g_ticksAfterDestroy;
  }
  void SelectPage(int page) { g_log << QStringLiteral("page %1 index %2").arg(page).arg(PageIndex); }
  void ChangeLanguage() { g_log << QStringLiteral("relabel %1").arg(Kind); }
  bool DestroyWindow() override {
    // The receive threads are still there: the windows go first.
    g_log << QStringLiteral("destroy %1 threads %2").arg(Kind).arg(TheApp().ReceiveThreads().size());
    KillTimer(1);
    destroying_ = true;
    return CDialog::DestroyWindow();
  }
  void PostNcDestroy() override { delete this; }

 private:
  bool destroying_ = false;
};

const DialogTemplate CTestWindow::kTemplate{
    9100,
    "Test window",
    {0, 0, 120, 60},
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {{IDOK, ControlKind::DefPushButton, {35, 40, 50, 14}, "OK"}}};

class TestWindowFactory final : public CDialogFactory {
 public:
  TestWindowFactory() { SetDialogFactory(this); }
  ~TestWindowFactory() override { SetDialogFactory(nullptr); }

  std::unique_ptr<ModelessWindow> CreateModeless(int kind, QWidget* owner) override {
    g_nextKind = kind;
    auto window = ModelessDialog<CTestWindow>::Create(OwnerWindow(owner));
    if (window != nullptr) g_log << QStringLiteral("create %1").arg(kind);
    return window;
  }
};

void ProcessEventsFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool AnyTestWindowVisible() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (dynamic_cast<CTestWindow*>(CWnd::FromHandle(top)) != nullptr && top->isVisible()) return true;
  return false;
}

class ModelessWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_ticksAfterDestroy = 0;
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  void TearDown() override {
    MyFreeParentWnd();
    MyFreeTessaro();
    EXPECT_EQ(g_liveWindows, 0);
  }

  LibraryBuffer buffer_;
};

TEST_F(ModelessWindowsTest, LiveFromSetParentWndToFreeParentWnd) {
  TestWindowFactory factory;
  QWidget host;
  host.show();
  MySetParentWnd(&host);
  MySetParentWnd(&host);  // adds nothing
  ASSERT_EQ(g_log, QStringList({"create 0", "create 1", "create 2"}));
  EXPECT_EQ(g_liveWindows, 3);
  EXPECT_FALSE(AnyTestWindowVisible());  // created hidden

  EXPECT_EQ(MyConnectDevice(2), 0);
  EXPECT_EQ(MyConnectDevice(0), 1);
  EXPECT_EQ(MyDataManager(), 0);
  EXPECT_EQ(MyConnectGPS(), 0);
  EXPECT_EQ(MyConnectGPS(), 1);
  EXPECT_TRUE(AnyTestWindowVisible());
  EXPECT_TRUE(g_log.contains(QStringLiteral("page 1 index 1")));

  // A language change relabels the GPS viewer, the data manager, the device manager.
  g_log.clear();
  for (const int kind : {2, 1, 0}) TheApp().ModelessWindowOf(kind)->ChangeLanguage();
  EXPECT_EQ(g_log, QStringList({"relabel 2", "relabel 1", "relabel 0"}));

  ProcessEventsFor(300);  // the timers run
  g_log.clear();
  MyFreeParentWnd();
  EXPECT_EQ(g_log, QStringList({"destroy 0 threads 5", "destroy 1 threads 5", "destroy 2 threads 5"}));
  EXPECT_EQ(g_liveWindows, 0);
  ProcessEventsFor(300);
  EXPECT_EQ(g_ticksAfterDestroy, 0);
  EXPECT_EQ(MyConnectDevice(0), 0);
}

TEST_F(ModelessWindowsTest, WindowsThatWentWithTheirOwnerReadAsNone) {
  TestWindowFactory factory;
  auto host = std::make_unique<QWidget>();
  MySetParentWnd(host.get());
  ASSERT_EQ(g_liveWindows, 3);
  host.reset();  // the host's window goes first and takes the library's with it
  EXPECT_EQ(g_liveWindows, 0);
  EXPECT_EQ(MyConnectDevice(1), 0);
  EXPECT_EQ(MyDataManager(), 0);
  EXPECT_EQ(MyConnectGPS(), 0);
  g_log.clear();
  MyFreeParentWnd();
  EXPECT_TRUE(g_log.isEmpty());
  EXPECT_TRUE(TheApp().ReceiveThreads().empty());
}

TEST_F(ModelessWindowsTest, TheMessageDialogShowsItsLines) {
  MySetParentWnd(nullptr);  // installs the library's own factory
  QStringList lines;
  {
    const ScopedModalHook hook([&](CDialog& dialog) {
      auto* box = dynamic_cast<CMyMsgDlg*>(&dialog);
      ASSERT_NE(box, nullptr);
      lines << box->Line1 << box->Line2 << box->Line3;
      dialog.EndDialog(IDOK);
    });
    MyMessageDialog(nullptr, 1, 2, QStringLiteral("Saved"), QStringLiteral("to"), QStringLiteral("disk"));
  }
  EXPECT_EQ(lines, QStringList({"Saved", "to", "disk"}));
  MyFreeParentWnd();
  // Without the host's window the library's factory is gone again.
  EXPECT_EQ(InstalledDialogFactory(), nullptr);
}

TEST_F(ModelessWindowsTest, TheAddDataRefusalIsAMessageBox) {
  QString caption;
  int boxes = 0;
  {
    const ScopedModalHook hook([&](CDialog& dialog) {
      ++boxes;
      caption = dialog.GetWindowText();
      dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(MyAddData(nullptr), 0);
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, QStringLiteral("Tessaro"));
}

}  // namespace
}  // namespace tessaro::test
