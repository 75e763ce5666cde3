// The built program: without a server, or with one it cannot reach, it ends at once,
// silently and with status 0, without a display.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "zozurudez/AnnouncerSettings.h"
#include "zozurudez/tests/FtpFixture.h"

namespace zozurudez_test {
namespace {

struct ProgramRun {
  int status = -1;
  QProcess::ExitStatus exit = QProcess::CrashExit;
  QByteArray output;
};

ProgramRun RunProgram(const QString& registryPath, const QString& workFolder) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELTRIN_REGISTRY", registryPath);
  // A window would need the display, which this one refuses: with nothing to show the
  // program must never ask for it.
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(workFolder);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QStringLiteral(VELTRIN_ROOT_DIR "/Program/zozurudez"), {});
  ProgramRun run;
  if (!program.waitForFinished(30000)) {
    program.kill();
    program.waitForFinished(3000);
    return run;
  }
  run.status = program.exitCode();
  run.exit = program.exitStatus();
  run.output = program.readAll();
  return run;
}

TEST(AnnouncerProgram, EndsAtOnceWithoutAServerAndWithoutTheDisplay) {
  QTemporaryDir dir;
  platform::Registry registry(dir.filePath("registry.ini"));
  registry.WriteString(zozurudez::kInstalledVersionsKey, "Quillet", "3.0|0.9");

  // No host: nothing is contacted.
  ProgramRun run = RunProgram(registry.Path(), dir.path());
  EXPECT_EQ(run.exit, QProcess::NormalExit);
  EXPECT_EQ(run.status, 0) << run.output.toStdString();

  // A host where nothing listens: the failed connection ends it silently.
  registry.WriteString(zozurudez::kSettingsKey, "UpdateServerHost", QStringLiteral("127.0.0.1:%1").arg(UnusedPort()));
  run = RunProgram(registry.Path(), dir.path());
  EXPECT_EQ(run.exit, QProcess::NormalExit);
  EXPECT_EQ(run.status, 0) << run.output.toStdString();

  // Nothing left behind in the working folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"registry.ini"});
}

}  // namespace
}  // namespace zozurudez_test
