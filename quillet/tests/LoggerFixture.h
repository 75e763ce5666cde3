/*
 * A test derives from LoggerFixture, which builds the folders and environment, and drives the
 * logger on its own thread. Calls that the logger makes through global_ reach ScriptedLibrary,
 * which notes many of them as text and hands them on to the linked library unless a result is
 * scripted. The order is MakeApp, then InitInstance, then End; Start does the first two, and
 * TearDown calls End when the test has not. WaitFor keeps the event loop turning while a test
 * waits.
 */
#pragma once
// The whole logger in the test's process: the real library on an installation root of
// the test's own (its program folder empty, its configuration the build's), a registry
// and a lock folder of the test's own, and the library's dialogs scripted by the test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletApp.h"
#include "quillet/TessaroExports.h"

namespace quillet_test {

using namespace quillet;
using namespace std::chrono_literals;

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = 15s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    // The time is looked at after the condition has failed, so a condition that already holds
    // succeeds even with a deadline of zero.
    if (std::chrono::steady_clock::now() >= end) return false;
    // The logger shares this thread, so a plain sleep here would leave its queued events unhandled
    // and the condition might never come true.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The real library, every call the logger makes written down; the device connection
// dialog, the start's result and the save's result as the test says.
class ScriptedLibrary : public LinkedTessaroExports {
 public:
  std::vector<std::string> calls;
  int initialResult = -2;                 // -2: the library's own
  std::function<int()> openDeviceManager = [] { return -1; };
  // Fails loads as well as saves, since MyFileExperiment does not look at its save argument before
  // returning 0.
  bool saveFails = false;
  int saveChoice = -2;                    // the start's save choice; -2: the library's dialog
  int saveChoicesAsked = 0;
  int relabels = 0;                       // requests of the homepage caption: a relabelling

  void Log(const QString& call) { calls.push_back(call.toStdString()); }
  // Empties the record, so the next Take returns just the calls made after this one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  void MySetLibraryBuffer(tessaro::LibraryBuffer* b) override {
    Log(QStringLiteral("SetLibraryBuffer"));
    LinkedTessaroExports::MySetLibraryBuffer(b);
  }
  int MyInitialTessaro(QString root, int language) override {
    Log(QStringLiteral("InitialTessaro %1").arg(language));
    // The call is logged first, so a scripted result still shows in the record although the real
    // library is not started.
    if (initialResult != -2) return initialResult;
    return LinkedTessaroExports::MyInitialTessaro(root, language);
  }
  void MyFreeTessaro() override {
    Log(QStringLiteral("FreeTessaro"));
    LinkedTessaroExports::MyFreeTessaro();
  }
  void MySetParentWnd(QWidget* w) override {
    Log(QStringLiteral("SetParentWnd"));
    LinkedTessaroExports::MySetParentWnd(w);
  }
  void MyFreeParentWnd() override {
    Log(QStringLiteral("FreeParentWnd"));
    LinkedTessaroExports::MyFreeParentWnd();
  }
  int MyGetResourceString(QString* out, int kind, int section, int item, QString text) override {
    if (kind == 1 && section == 5 && item == 17) ++relabels;
    return LinkedTessaroExports::MyGetResourceString(out, kind, section, item, text);
  }
  int MyFileExperiment(int mode, QString path, int save, int variant) override {
    // The folder is dropped so that expectations do not depend on the temporary path: mode 0,
    // good.vxk in the test's folder, save 0 and variant 2 give "FileExperiment 0 good.vxk 0 2".
    Log(QStringLiteral("FileExperiment %1 %2 %3 %4").arg(mode).arg(QFileInfo(path).fileName()).arg(save).arg(variant));
    if (saveFails) return 0;
    return LinkedTessaroExports::MyFileExperiment(mode, path, save, variant);
  }
  void MyCloseDevice(int kind, int slot) override {
    Log(QStringLiteral("CloseDevice %1 %2").arg(kind).arg(slot));
    LinkedTessaroExports::MyCloseDevice(kind, slot);
  }
  int MyAddExperiment(int stop, QString name) override {
    Log(QStringLiteral("AddExperiment %1 %2").arg(stop).arg(name));
    return LinkedTessaroExports::MyAddExperiment(stop, name);
  }
  void MyClearExperiment() override {
    Log(QStringLiteral("ClearExperiment"));
    LinkedTessaroExports::MyClearExperiment();
  }
  int MySetSaveFlag(QWidget* parent) override {
    ++saveChoicesAsked;
    return saveChoice != -2 ? saveChoice : LinkedTessaroExports::MySetSaveFlag(parent);
  }
  void MyStopAllDevice(int flag) override {
    Log(QStringLiteral("StopAllDevice %1").arg(flag));
    LinkedTessaroExports::MyStopAllDevice(flag);
  }
  // The real dialog is not opened, as it would wait for a user; the default answer is -1.
  int MyOpenDeviceManager(QWidget*, int kind) override {
    Log(QStringLiteral("OpenDeviceManager %1").arg(kind));
    return openDeviceManager();
  }
};

class LoggerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    program_ = dir_.filePath(QStringLiteral("Program"));
    ASSERT_TRUE(QDir().mkpath(program_));
    ASSERT_TRUE(QDir().mkpath(LockFolder()));
    // A link, so a test can remove it from its own root without touching the build's
    // configuration.
    ASSERT_TRUE(QFile::link(QStringLiteral(VELTRIN_ROOT_DIR "/Config"), dir_.filePath(QStringLiteral("Config"))));
    // The environment belongs to the whole process, so the old value is kept for TearDown to put
    // back.
    oldRegistry_ = qgetenv("VELTRIN_REGISTRY");
    qputenv("VELTRIN_REGISTRY", RegistryPath().toUtf8());
  }
  void TearDown() override {
    // Ends the logger before the variable is restored, so its shutdown still sees the test's
    // registry path.
    if (app_ != nullptr) End();
    if (oldRegistry_.isNull()) qunsetenv("VELTRIN_REGISTRY"); else qputenv("VELTRIN_REGISTRY", oldRegistry_);
  }

  QString Root() const { return dir_.path(); }
  QString RegistryPath() const { return dir_.filePath(QStringLiteral("config/Veltrin/registry.ini")); }
  QString LockFolder() const { return dir_.filePath(QStringLiteral("run")); }

  // Creates the logger without starting it, so a test can replace LockFolder or RunProgram before
  // InitInstance. The fixed locale keeps results independent of the machine's language.
  CQuilletApp& MakeApp() {
    app_ = std::make_unique<CQuilletApp>(global_, program_);
    app_->LockFolder = LockFolder();
    app_->SystemLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    return *app_;
  }
  // Starts the logger with the connection dialog cancelled (unless the test scripted it).
  CMainFrame& Start() {
    MakeApp();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns a reference.
    EXPECT_TRUE(app_->InitInstance());
    EXPECT_NE(app_->MainFrame(), nullptr);
    return *app_->MainFrame();
  }
  // Needs an existing app_. A frame the test already destroyed is not destroyed again, and pending
  // events are handled while app_ still exists. The reset leaves app_ null, which tells TearDown
  // that nothing is left to end.
  void End() {
    if (app_->MainFrame() != nullptr && !app_->MainFrame()->Destroyed()) app_->MainFrame()->DestroyWindow();
    app_->ExitInstance();
    QCoreApplication::processEvents();
    app_.reset();
  }
  tessaro::LibraryBuffer& B() { return global_.Buffer; }

  // Declaration order matters: global_ is built on library_, and app_ on global_. Destruction runs
  // in reverse, so the logger goes first and the temporary folder last.
  QTemporaryDir dir_;
  QString program_;
  QByteArray oldRegistry_;
  ScriptedLibrary library_;
  CMyGlobal global_{library_};
  std::unique_ptr<CQuilletApp> app_;
};

}  // namespace quillet_test
