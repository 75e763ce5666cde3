// The logger as processes: a second start brings the first forward and ends touching
// nothing, a killed logger's lock blocks nothing, a lock folder that cannot be used fails
// nothing, the announcer is the one in the program folder and its launch is not waited
// for, it outlives the logger and is not left unreaped, and a start that cannot start the
// library ends with an error status.

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include "platform/windows/MessageBox.h"
#include "quillet/tests/LoggerFixture.h"
#include "tools/testsupport/ChildProcess.h"

namespace quillet_test {
namespace {

const QString kProgram = QStringLiteral(VELTRIN_ROOT_DIR "/Program");

class InstanceTest : public LoggerFixture {
 protected:
  // The logger program in this test's program folder, beside links to the libraries, so
  // that it takes this test's root (and finds no announcer there).
  QString InstallProgram() {
    const QString copy = program_ + QStringLiteral("/quillet");
    if (!QFile::exists(copy)) {
      EXPECT_TRUE(QFile::copy(kProgram + QStringLiteral("/quillet"), copy));
      for (const char* lib : {"libtessaro.so", "libhobrin.so", "libardenwick.so"}) {
        EXPECT_TRUE(QFile::link(kProgram + QLatin1Char('/') + QLatin1String(lib), program_ + QLatin1Char('/') + QLatin1String(lib)));
      }
    }
    return copy;
  }
  // Environment of a child logger: this test's lock folder, and a registry of its own.
  QStringList Environment(const QString& registry) {
    return {QStringLiteral("XDG_RUNTIME_DIR=") + LockFolder(), QStringLiteral("VELTRIN_REGISTRY=") + registry,
            QStringLiteral("QT_QPA_PLATFORM=offscreen")};
  }
};

TEST_F(InstanceTest, ASecondStartBringsTheFirstForwardAndEnds) {
  CMainFrame& frame = Start();
  struct Case {
    const char* title;
    bool forward;
  };
  // A window whose title was translated is not found.
  const Case cases[] = {{"Veltrin Quillet", true}, {"Übersetzter Titel", false}};
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    frame.Widget()->setWindowTitle(QString::fromUtf8(c.title));
    frame.Widget()->showMinimized();
    ASSERT_TRUE(frame.Widget()->isMinimized());
    testsupport::ChildProcess second;
    const QString registry = dir_.filePath(QStringLiteral("second/registry.ini"));
    ASSERT_TRUE(second.Start(kProgram + QStringLiteral("/quillet"), {}, Environment(registry)));
    // The first answers the second's request on this thread's event loop.
    ASSERT_TRUE(WaitFor([&] { return !second.Running(); }, 30s));
    ASSERT_TRUE(second.WaitForFinished(1s));
    EXPECT_EQ(second.ExitCode(), 0) << second.Error().constData();
    EXPECT_FALSE(QFile::exists(registry)) << "the second start wrote nothing";
    ++requests;
    ASSERT_TRUE(WaitFor([&] { return app_->ForwardRequests == requests; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Widget()->isMinimized(), !c.forward);
  }
}

TEST_F(InstanceTest, AKilledLoggersLockBlocksNothing) {
  const QString program = InstallProgram();
  testsupport::ChildProcess first;
  ASSERT_TRUE(first.Start(program, {}, Environment(dir_.filePath(QStringLiteral("first/registry.ini")))));
  // Running: its lock is set and its version record written.
  ASSERT_TRUE(WaitFor([&] {
    return QFile::exists(LockFolder() + QStringLiteral("/Veltrin Quillet.lock")) &&
           QFile::exists(dir_.filePath(QStringLiteral("first/registry.ini")));
  }, 30s));
  ASSERT_TRUE(first.Running());
  first.Kill(SIGKILL);
  ASSERT_TRUE(first.WaitForFinished(10s));
  CMainFrame& frame = Start();
  EXPECT_TRUE(frame.Widget()->isVisible());
  EXPECT_EQ(app_->SecondInstance, 0);
}

TEST_F(InstanceTest, ALockFolderThatCannotBeUsedFailsNothing) {
  QFile blocker(dir_.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QStringList shown;
  platform::ScopedModalHook hook([&](platform::CDialog& d) {
    auto& box = dynamic_cast<platform::CMessageBox&>(d);
    shown << box.Caption() + QStringLiteral(": ") + box.Text();
    box.Answer(platform::IDOK);
  });
  MakeApp().LockFolder = dir_.filePath(QStringLiteral("blocker/run"));
  ASSERT_TRUE(app_->InitInstance());
  EXPECT_EQ(shown, QStringList{QStringLiteral("Veltrin Quillet: Mutex function incorrect!!!")});
  EXPECT_TRUE(app_->MainFrame()->Widget()->isVisible());
}

TEST_F(InstanceTest, TheAnnouncerIsTheProgramFoldersOwn) {
  const QString marks = dir_.filePath(QStringLiteral("marks"));
  ASSERT_TRUE(QDir().mkpath(marks));
  // Same-named scripts first on the search path and in the current folder.
  auto script = [&](const QString& folder, const char* mark) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/zozurudez"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("#!/bin/sh\ntouch \"") + marks.toUtf8() + "/" + mark + "\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  script(program_, "program");
  script(dir_.filePath(QStringLiteral("path")), "path");
  script(dir_.filePath(QStringLiteral("cwd")), "cwd");
  const QByteArray oldPath = qgetenv("PATH");
  const QString oldCwd = QDir::currentPath();
  qputenv("PATH", dir_.filePath(QStringLiteral("path")).toUtf8() + ":.:" + oldPath);
  QDir::setCurrent(dir_.filePath(QStringLiteral("cwd")));
  Start();
  qputenv("PATH", oldPath);
  QDir::setCurrent(oldCwd);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(marks + QStringLiteral("/program")); }));
  EXPECT_FALSE(QFile::exists(marks + QStringLiteral("/path")));
  EXPECT_FALSE(QFile::exists(marks + QStringLiteral("/cwd")));
}

TEST_F(InstanceTest, TheStartGoesOnWhileTheAnnouncerIsLaunched) {
  // A launch that takes until the test lets it go; shared with its thread, which may
  // outlive the test's frame by a moment.
  struct Launch {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    QString program;
    std::atomic<bool> done{false};
  };
  const auto launch = std::make_shared<Launch>();
  MakeApp().RunProgram = [launch](const QString& program, const QStringList&) {
    std::unique_lock<std::mutex> hold(launch->lock);
    launch->released.wait_for(hold, 20s, [&] { return launch->release; });
    launch->program = program;
    launch->done = true;
  };
  ASSERT_TRUE(app_->InitInstance());
  EXPECT_FALSE(launch->done) << "the start waited for the announcer's launch";
  EXPECT_TRUE(app_->MainFrame()->Widget()->isVisible());
  {
    const std::lock_guard<std::mutex> hold(launch->lock);
    launch->release = true;
  }
  launch->released.notify_all();
  ASSERT_TRUE(WaitFor([&] { return launch->done.load(); }));
  const std::lock_guard<std::mutex> hold(launch->lock);
  EXPECT_EQ(launch->program, program_ + QStringLiteral("/zozurudez"));
}

// The state letter of a process ('Z' once it ended and was not reaped), 0 when there is none.
char ProcessState(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// The announcer lives as one started from the desktop: the logger's end does not end it,
// and once it ends it is not left behind unreaped.
TEST_F(InstanceTest, TheAnnouncerOutlivesTheLoggerAndLeavesNothingBehind) {
  const QString pidFile = dir_.filePath(QStringLiteral("announcer.pid"));
  QFile script(program_ + QStringLiteral("/zozurudez"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho $$ > \"" + pidFile.toUtf8() + ".new\" && mv \"" + pidFile.toUtf8() + ".new\" \"" +
               pidFile.toUtf8() + "\"\nexec sleep 60\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  pid_t pid = 0;
  Start();
  ASSERT_TRUE(WaitFor([&] {
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) && (pid = file.readAll().trimmed().toInt()) > 0;
  }));
  End();
  const char state = ProcessState(pid);
  EXPECT_TRUE(state != 0 && state != 'Z') << "the announcer ended with the logger: " << state;
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return ProcessState(pid) == 0; })) << "left as " << ProcessState(pid);
}

TEST_F(InstanceTest, AProgramThatCannotStartTheLibraryEndsWithAnErrorLine) {
  const QString program = InstallProgram();
  QFile::remove(dir_.filePath(QStringLiteral("Config")));  // no configuration folder
  testsupport::ChildProcess logger;
  ASSERT_TRUE(logger.Start(program, {}, Environment(dir_.filePath(QStringLiteral("alone/registry.ini")))));
  ASSERT_TRUE(logger.WaitForFinished(30s));
  EXPECT_EQ(logger.ExitCode(), 1);
  const QByteArray err = logger.Error();
  const QList<QByteArray> lines = err.trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.back().startsWith("quillet: the library could not be started")) << err.constData();
}

}  // namespace
}  // namespace quillet_test
