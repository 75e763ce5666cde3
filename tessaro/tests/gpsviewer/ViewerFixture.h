#pragma once
// What the GPS viewer's tests share: the engine's settings (set before it starts), waits
// that pump events up to a deadline, scripts run in a page, a comma-decimal C locale,
// and the library started from the installation root.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/windows/Wnd.h"
#include "tools/testsupport/CommaLocale.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/WebDlg.h"
#include "tessaro/tests/gpsviewer/EngineModule.h"

namespace gpsviewer_test {

// CI runs as root, and the engine refuses root with its sandbox on. The attribute must
// be set before the application object exists.
inline const bool kEngineSettings = [] {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

// The result of `script` in the page; an invalid value when the page did not answer.
inline QVariant RunScript(QWebEnginePage* page, const QString& script) {
  if (page == nullptr) return {};
  auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  page->runJavaScript(script, [answer](const QVariant& v) { *answer = {true, v}; });
  WaitUntil([&] { return answer->first; }, std::chrono::seconds(30));
  return answer->second;
}

inline QString Resource(int id) {
  QFile file(QStringLiteral(":/tessaro/html/%1").arg(id));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

using testsupport::CommaLocale;

// The library started from the installation root, with the host's library buffer.
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  void TearDown() override {
    MyFreeParentWnd();
    MyFreeTessaro();
    MySetLibraryBuffer(nullptr);
  }

  // The GPS viewer among the top-level windows, or null.
  static tessaro::CWebDlg* Viewer() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* viewer = dynamic_cast<tessaro::CWebDlg*>(platform::CWnd::FromHandle(top))) return viewer;
    return nullptr;
  }

  tessaro::DeviceInfo& Gps() { return *buffer_.ExperimentStore->Devices[tessaro::kGpsSlot]; }

  tessaro::LibraryBuffer buffer_;
};

}  // namespace gpsviewer_test
