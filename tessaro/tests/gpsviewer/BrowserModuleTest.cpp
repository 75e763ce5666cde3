// The browser in a program that does not link the web engine, as the logger does not:
// nothing of the engine is loaded until the first page, then its module is, the engine is
// set up late without a complaint, and the page loads and reports to the parent.
#include <QApplication>
#include <QOpenGLContext>

#include <mutex>

#include <gtest/gtest.h>

#include "tessaro/dialogs/SimpleBrowser.h"
#include "tessaro/tests/gpsviewer/EngineModule.h"

namespace {

using namespace tessaro;
using namespace platform;
using gpsviewer_test::EngineLoaded;
using gpsviewer_test::WaitUntil;

// CI runs as root, and the engine refuses root with its sandbox on.
const bool kNoSandbox = [] {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  return true;
}();

// The engine's threads log too.
std::mutex g_warningsMutex;
QStringList g_warnings;

class Parent : public CWnd {
 public:
  Parent() { Create(nullptr, CRect(0, 0, 520, 360), 0, WS_POPUP); }
  std::intptr_t OnNotify(int, int code, void* record) override {
    const auto* n = static_cast<const BrowserNotification*>(record);
    if (code == kBrowserTitleChange) title = n->Text;
    if (code == kBrowserDocumentComplete) ++completed;
    return 0;
  }
  QString title;
  int completed = 0;
};

TEST(BrowserModuleTest, TheEngineIsLoadedAndSetUpAtTheFirstPage) {
  struct Recording {
    Recording() {
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        std::lock_guard lock(g_warningsMutex);
        if (type == QtWarningMsg || type == QtCriticalMsg) g_warnings << text;
      });
    }
    ~Recording() { qInstallMessageHandler(nullptr); }
  } recording;
  Parent parent;
  SimpleBrowser browser;
  ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 510, 350), &parent, 4002));
  browser.Clear();
  EXPECT_FALSE(EngineLoaded());
  EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);

  browser.Write(QStringLiteral("<html><head><title>late</title></head><body>x</body></html>"));
  ASSERT_NE(browser.View(), nullptr);
  EXPECT_TRUE(EngineLoaded());
  EXPECT_NE(browser.GetDlgItem(SimpleBrowser::kBrowserChildId), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return parent.completed > 0 && parent.title == QStringLiteral("late"); }));
  // Set up as in a program that links the engine: the shared context exists, and the
  // engine's complaint about being loaded late was not passed on.
  EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
  std::lock_guard lock(g_warningsMutex);
  for (const QString& w : g_warnings) EXPECT_FALSE(w.contains(QStringLiteral("initialized from a plugin"))) << w.toStdString();
}

}  // namespace
