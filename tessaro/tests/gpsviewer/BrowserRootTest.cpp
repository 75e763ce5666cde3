// The web engine run by root: with its sandbox on it ends the program as it starts, so the
// browser asks the sandbox rule first. The rule case by case; the rule against the engine
// itself in child processes; and the GPS viewer in a child run by root without the
// sandbox switches, which shows its text in place of the map and goes on working. The
// children need root (tests here and in CI run as root); elsewhere they are skipped.
#include <QProcessEnvironment>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tessaro/dialogs/EngineSandbox.h"
#include "tools/testsupport/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

struct SandboxCase {
  const char* what;
  QStringList environment;  // "NAME=value"
  QStringList arguments;    // after the program
  bool refuses;
};

// Each case as the engine took it when tried by hand.
const SandboxCase kCases[] = {
    {"nothing", {}, {}, true},
    {"the variable", {"QTWEBENGINE_DISABLE_SANDBOX=1"}, {}, false},
    {"the variable set empty", {"QTWEBENGINE_DISABLE_SANDBOX="}, {}, false},
    {"the variable set to 0", {"QTWEBENGINE_DISABLE_SANDBOX=0"}, {}, false},
    {"flags", {"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox"}, {}, false},
    {"flags among others", {"QTWEBENGINE_CHROMIUM_FLAGS=--foo --no-sandbox"}, {}, false},
    {"flags quoted", {"QTWEBENGINE_CHROMIUM_FLAGS=\"--no-sandbox\""}, {}, false},
    {"flags quoted into one", {"QTWEBENGINE_CHROMIUM_FLAGS=\"--foo --no-sandbox\""}, {}, true},
    {"flags apart by a tab", {"QTWEBENGINE_CHROMIUM_FLAGS=--foo\t--no-sandbox"}, {}, true},
    {"arguments", {}, {"--webEngineArgs", "--no-sandbox"}, false},
    {"arguments with one dash", {}, {"--webEngineArgs", "-no-sandbox"}, false},
    {"arguments with a value", {}, {"--webEngineArgs", "--no-sandbox=0"}, false},
    {"arguments among others", {}, {"--webEngineArgs", "--foo", "--no-sandbox"}, false},
    {"arguments not for the engine", {}, {"--no-sandbox"}, true},
    {"arguments before the marker", {}, {"--no-sandbox", "--webEngineArgs"}, true},
    {"the marker in capitals", {}, {"--WEBENGINEARGS", "--no-sandbox"}, true},
    {"the switch in capitals", {}, {"--webEngineArgs", "--NO-SANDBOX"}, true},
    {"arguments after the end of switches", {}, {"--webEngineArgs", "--", "--no-sandbox"}, true},
    {"flags hide the arguments", {"QTWEBENGINE_CHROMIUM_FLAGS=--foo"}, {"--webEngineArgs", "--no-sandbox"}, true},
    {"empty flags hide the arguments", {"QTWEBENGINE_CHROMIUM_FLAGS="}, {"--webEngineArgs", "--no-sandbox"}, true},
};

QProcessEnvironment Environment(const QStringList& settings) {
  QProcessEnvironment environment;
  for (const QString& s : settings) environment.insert(s.section(u'=', 0, 0), s.section(u'=', 1));
  return environment;
}

QStringList Arguments(const QStringList& after) { return QStringList{QStringLiteral("quillet")} + after; }

TEST(EngineSandboxRule, RefusesRootOnlyWithTheSandboxOn) {
  for (const SandboxCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tessaro::EngineRefusesToStart(true, Environment(c.environment), Arguments(c.arguments)), c.refuses);
    EXPECT_FALSE(tessaro::EngineRefusesToStart(false, Environment(c.environment), Arguments(c.arguments)));
  }
}

// The child with the sandbox switches of this process removed, and `settings` on top.
QStringList ChildEnvironment(const QStringList& settings) {
  return QStringList{QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                     QStringLiteral("QT_QPA_PLATFORM=offscreen")} +
         settings;
}

TEST(EngineSandboxRule, AgreesWithTheEngineRunByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "the engine refuses only root";
  for (const SandboxCase& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral(BROWSER_ROOT_CHILD), QStringList{QStringLiteral("engine")} + c.arguments,
                            ChildEnvironment(c.environment)));
    ASSERT_TRUE(child.WaitForFinished(90s));
    const QString said = QString::fromUtf8(child.Output());
    const QString error = QString::fromUtf8(child.Error());
    EXPECT_TRUE(said.startsWith(c.refuses ? QLatin1String("rule: refuses\n") : QLatin1String("rule: starts\n")))
        << said.toStdString();
    if (c.refuses) {
      EXPECT_EQ(child.ExitCode(), 1);
      EXPECT_TRUE(error.contains(QLatin1String("Running as root without --no-sandbox"))) << error.toStdString();
    } else {
      EXPECT_EQ(child.ExitCode(), 0) << error.toStdString();
      EXPECT_TRUE(said.contains(QLatin1String("engine: started"))) << said.toStdString();
    }
  }
}

TEST(RootViewer, ShowsItsTextInPlaceOfTheMapAndGoesOnWorking) {
  if (geteuid() != 0) GTEST_SKIP() << "the engine refuses only root";
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start(QStringLiteral(BROWSER_ROOT_CHILD), {QStringLiteral("viewer")}, ChildEnvironment({})));
  ASSERT_TRUE(child.WaitForFinished(90s));
  const QString error = QString::fromUtf8(child.Error());
  ASSERT_EQ(child.ExitCode(), 0) << error.toStdString();
  const QString english = QStringLiteral("The map cannot be shown while the program runs as root.");
  const QString korean = QString::fromUtf8("프로그램이 root 권한으로 실행 중이어서 지도를 표시할 수 없습니다.");
  const QStringList expected = {
      QStringLiteral("map page: page held, view none, shown: ") + english,
      QStringLiteral("moved and marked: page held, view none, shown: ") + english,
      QStringLiteral("refreshed: page held, view none, shown: ") + english,
      QStringLiteral("relabelled: page held, view none, shown: ") + korean,
      QStringLiteral("position: Lat.:37.500000 Long.:127.000000, markers 1"),
      QStringLiteral("engine loaded: no"),
  };
  EXPECT_EQ(QString::fromUtf8(child.Output()).split(u'\n', Qt::SkipEmptyParts), expected);
  // Said once on the error stream, for whoever started the program from a terminal.
  EXPECT_EQ(error.count(QLatin1String("the browser engine does not start as root")), 1) << error.toStdString();
}

}  // namespace
