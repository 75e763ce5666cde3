#include "quillet/QuilletApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/windows/MessageBox.h"
#include "quillet/MyGlobal.h"

namespace quillet {

namespace {

QString Key(const char16_t* key) { return QString::fromUtf16(key); }

QString SettingsKey(int inSettings) {
  return inSettings == 1 ? Key(CQuilletApp::kProfileKey) + QStringLiteral("\\Settings") : Key(CQuilletApp::kProfileKey);
}

}  // namespace

CQuilletApp::CQuilletApp(CMyGlobal& global, QString programFolder)
    : global_(global), programFolder_(std::move(programFolder)) {}

CQuilletApp::~CQuilletApp() = default;

QString CQuilletApp::InstallationRoot(const QString& programFile) {
  QString path = programFile;
  for (int cut = 0; cut < 2; ++cut) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    path.truncate(slash);
  }
  return path;
}

int CQuilletApp::ChooseLanguage(std::optional<int> stored, const QLocale& system) {
  if (stored) return *stored;
  return system.language() == QLocale::Korean && system.territory() == QLocale::SouthKorea ? 1042 : 1033;
}

int CQuilletApp::GetSettingInt(int inSettings, const QString& entry) const {
  return registry_.ReadInt(SettingsKey(inSettings), entry).value_or(-1);
}

bool CQuilletApp::WriteSettingInt(int inSettings, const QString& entry, int value) {
  return registry_.WriteInt(SettingsKey(inSettings), entry, value);
}

void CQuilletApp::LaunchAndReap(const QString& program, const QStringList& environment) {
  // A started (not detached) process shares the logger's memory until it runs its
  // program, so the launch copies none of the logger's page tables and the window being
  // built meanwhile is not slowed by faults on its own pages. This thread then waits to
  // reap it; at the logger's end the thread ends with the process and the announcer,
  // never killed by this object, goes on as a program started from the desktop would.
  QProcess process;
  process.setProgram(program);
  process.setEnvironment(environment);
#if defined(__SANITIZE_THREAD__)
  // The thread checker takes such a start for a fork of this very process and stops it at
  // its next thread; under it the announcer is started detached, as a copy of the process.
  process.startDetached();
  return;
#endif
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start();
  process.waitForFinished(-1);
}

bool CQuilletApp::InitInstance() {
  // Single instance. A second start touches neither the buffer nor the library.
  instance_ = std::make_unique<SingleInstance>(LockFolder);
  switch (instance_->Acquire()) {
    case SingleInstance::Result::kSecond:
      SecondInstance = 1;
      instance_.reset();
      ExitCode = 0;
      return false;
    case SingleInstance::Result::kFailed:
      platform::MessageBox(nullptr, QStringLiteral("Mutex function incorrect!!!"), QStringLiteral("Veltrin Quillet"),
                           platform::MB_OK);
      break;
    case SingleInstance::Result::kFirst:
      instance_->OnBringForward([this] {
        ++ForwardRequests;
        // Only a window still titled as the logger's is found.
        if (frame_ != nullptr && frame_->HasWindow() &&
            frame_->Widget()->windowTitle() == QStringLiteral("Veltrin Quillet")) {
          frame_->BringForward();
        }
      });
      break;
  }
  // The installed-version record, read by the update announcer; failures are ignored.
  if (!registry_.KeyExists(Key(kVersionKey))) registry_.CreateKey(Key(kVersionKey));
  registry_.WriteString(Key(kVersionKey), QStringLiteral("Quillet"), QString::fromUtf16(global_.VersionText));
  // The announcer, by its absolute path: never a same-named program elsewhere on the
  // search path or in the current folder. Launched from a thread of its own: the start goes
  // on at once and never waits for the launch or the announcer's end.
  try {
    std::thread(RunProgram, programFolder_ + QLatin1Char('/') + Key(kAnnouncer),
                QProcessEnvironment::systemEnvironment().toStringList())
        .detach();
  } catch (const std::system_error&) {
    // No thread, no announcer: its start fails silently.
  }
  const QString root = InstallationRoot(programFolder_ + QStringLiteral("/quillet"));
  const int stored = GetSettingInt(0, QStringLiteral("Language"));
  const int language = ChooseLanguage(stored == -1 ? std::nullopt : std::optional<int>(stored), SystemLocale);
  global_.MySetLibraryBuffer(&global_.Buffer);
  if (global_.MyInitialTessaro(root, language) == 0) {
    std::fprintf(stderr, "quillet: the library could not be started from %s\n", qUtf8Printable(root));
    ExitCode = 1;
    return false;
  }
  frame_ = std::make_unique<CMainFrame>(global_, MakeWorker);
  if (!frame_->Create()) {
    ExitCode = 1;
    return false;
  }
  frame_->ShowWindow(platform::SW_SHOW);
  frame_->UpdateWindow();
  frame_->SetWindowText(global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet")));
  if (global_.Buffer.LanguageId != 1033) frame_->ChangeViewLanguage();
  return true;
}

int CQuilletApp::ExitInstance() {
  frame_.reset();
  if (SecondInstance == 0) global_.MyFreeTessaro();
  instance_.reset();
  return ExitCode;
}

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

std::unique_ptr<QSocketNotifier> OnTerminationSignals(std::function<void()> close) {
  // The handler only writes a byte; the close runs on the event loop's thread.
  if (::pipe(g_signalPipe) != 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [close = std::move(close)] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
    close();
  });
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGHUP, OnSignal);
  return notifier;
}

int RunLogger(int argc, char** argv) {
  QApplication app(argc, argv);
  // The library's dialogs come and go before the frame shows: only the frame ends the loop.
  app.setQuitOnLastWindowClosed(false);
  CQuilletApp logger(Global(), QCoreApplication::applicationDirPath());
  if (!logger.InitInstance()) {
    logger.ExitInstance();
    return logger.ExitCode;
  }
  CMainFrame* frame = logger.MainFrame();
  frame->OnDestroyed = [] { QCoreApplication::quit(); };
  // The end of the session and termination signals close the frame like its Exit button.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [frame] {
    if (!frame->Destroyed()) frame->DestroyWindow();
  });
  const std::unique_ptr<QSocketNotifier> termination = OnTerminationSignals([frame] { frame->CloseWhenIdle(); });
  const int result = app.exec();
  logger.ExitInstance();
  return result != 0 ? result : logger.ExitCode;
}

}  // namespace quillet
