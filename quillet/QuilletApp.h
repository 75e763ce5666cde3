#pragma once
// The logger's start and end: one instance a user, the installed-version record for the
// update announcer, the announcer started from the program folder, the installation root
// and the language, the library started on the shared buffer, the frame created and
// shown; at the end the library freed (not by a second instance).
#include <QLocale>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/Registry.h"
#include "quillet/MainFrame.h"
#include "quillet/SingleInstance.h"

namespace quillet {

class CMyGlobal;

class CQuilletApp {
 public:
  static constexpr char16_t kProfileKey[] = u"Software\\Palvern\\Quillet";
  static constexpr char16_t kVersionKey[] = u"Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion";
  static constexpr char16_t kAnnouncer[] = u"zozurudez";

  // `programFolder` holds the program and the announcer; its parent is the root.
  CQuilletApp(CMyGlobal& global, QString programFolder);
  ~CQuilletApp();

  // False ends the program; ExitCode then says with what.
  bool InitInstance();
  int ExitInstance();
  int ExitCode = 0;
  int SecondInstance = 0;

  int GetSettingInt(int inSettings, const QString& entry) const;
  bool WriteSettingInt(int inSettings, const QString& entry, int value);

  // The parent of the program folder, from the program file's path; empty for a path
  // with fewer than two separators.
  static QString InstallationRoot(const QString& programFile);
  // The stored id, else 1042 for a Korean (South Korea) system, else 1033.
  static int ChooseLanguage(std::optional<int> stored, const QLocale& system);

  CMainFrame* MainFrame() const { return frame_.get(); }
  // Later starts that asked this one to come forward.
  int ForwardRequests = 0;
  // Tests replace what would be system-wide.
  CMainFrame::WorkerFactory MakeWorker;
  QString LockFolder = SingleInstance::DefaultFolder();
  QLocale SystemLocale = QLocale::system();
  // Launches a program with the given environment; called on a thread of its own.
  using ProgramRun = std::function<void(const QString& program, const QStringList& environment)>;
  ProgramRun RunProgram = LaunchAndReap;

  // Starts the program and returns once it has ended, without ever ending it itself; a
  // program that cannot be started is ignored.
  static void LaunchAndReap(const QString& program, const QStringList& environment);

 private:
  CMyGlobal& global_;
  QString programFolder_;
  platform::Registry registry_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CMainFrame> frame_;
};

// The program: application, start, message loop, end. Any close of the frame (its Exit
// button, the window manager, the end of the session, SIGTERM) ends it the same way.
int RunLogger(int argc, char** argv);

// SIGTERM, SIGINT and SIGHUP call `close` on the event loop's thread while the returned
// notifier lives; null when no pipe could be made (the signals then end the process).
std::unique_ptr<QSocketNotifier> OnTerminationSignals(std::function<void()> close);

}  // namespace quillet
