// The logger started and ended in the test's process over the real library: the start's
// order and choices, the shut-down's calls in order whatever closes the window, the
// frame's timer and its relabelling, and the BMP writing of the picture save.
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtEndian>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "platform/Registry.h"
#include "platform/SharedWord.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/PopupMenu.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"

namespace quillet_test {
namespace {

using platform::CDialog;
using platform::CMessageBox;
using Calls = std::vector<std::string>;

// Starts and ends the whole program against a recording library, and compares the calls it logs
// with exact lists. Start() or MakeApp() with InitInstance() runs the start, and End() or
// ExitInstance() the end. library_.Take() hands over the calls since the last Take(), so a test
// drops the calls it does not compare by taking them first. B() is the buffer shared with the
// library, where the tests plant state before an action and read it afterwards. The later fixtures
// add scripted dialogs and direct timer ticks to the same scheme.
class StartTest : public LoggerFixture {};

TEST_F(StartTest, StartsInOrderWithTheFirstExperimentBeforeTheConnectionDialog) {
  // Begins at -1, so a hook that never ran cannot be mistaken for one that saw no experiment.
  int experimentsSeen = -1;
  // The hook runs inside OpenDeviceManager, so it samples the experiment count at that very
  // moment. Its return value becomes DeviceManagerState, -1 meaning that the dialog was cancelled.
  library_.openDeviceManager = [&] {
    experimentsSeen = B().ExperimentCount;
    return -1;
  };
  CMainFrame& frame = Start();
  // Comparing the whole list also catches a call too many, not just a missing or misplaced one.
  EXPECT_EQ(library_.Take(), (Calls{"SetLibraryBuffer", "InitialTessaro 1033", "SetParentWnd",
                                    "AddExperiment 100 Experiment", "OpenDeviceManager 0"}));
  EXPECT_EQ(experimentsSeen, 1);
  EXPECT_EQ(B().CurrentExperiment, 0);
  EXPECT_EQ(B().ParentWndSet, 1);
  // Cancelled: the window opens all the same, with no device.
  EXPECT_EQ(B().DeviceManagerState, -1);
  EXPECT_TRUE(frame.Widget()->isVisible());
  EXPECT_EQ(frame.Widget()->windowTitle(), QStringLiteral("Veltrin Quillet"));
  EXPECT_EQ(frame.Widget()->size(), QSize(799, 599));
  EXPECT_EQ(frame.View()->Widget()->size(), QSize(799, 599));
  EXPECT_TRUE(frame.IsTimerRunning(CMainFrame::kEventTimer));
  ASSERT_NE(frame.Worker(), nullptr);
  EXPECT_EQ(frame.Worker()->RunFlag(), 1);
  // The menus, relabelled by command.
  ASSERT_NE(frame.PopupMenu(0), nullptr);
  // Both menus are flattened into one list with "-" for a separator, so a single comparison covers
  // texts, order and separators.
  QStringList texts;
  for (int m = 0; m < 2; ++m) {
    for (QAction* a : frame.PopupMenu(m)->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  }
  EXPECT_EQ(texts, (QStringList{"Option", "-", "Excel Automation", "Camera Manager", "VXK Format...", "CSV Format..."}));
  // The resized frame keeps its view filling it.
  frame.Widget()->resize(1000, 700);
  EXPECT_EQ(frame.View()->Widget()->size(), QSize(1000, 700));
  // The installed-version record.
  platform::Registry registry(RegistryPath());
  EXPECT_EQ(registry.ReadString(QString::fromUtf16(CQuilletApp::kVersionKey), QStringLiteral("Quillet")),
            QStringLiteral("3.0|0.9"));
}

TEST_F(StartTest, AConnectedDeviceStartsWithEmptyDataCounts) {
  // The experiment already exists when the device dialog opens, so the hook can plant 7 old
  // samples in it. Returning 1 reports a connected device, and the start must then bring that
  // count back to 0.
  library_.openDeviceManager = [&] {
    auto* e = B().ExperimentStore->Experiments[0];
    e->DataCount = 7;
    return 1;
  };
  Start();
  EXPECT_EQ(B().DeviceManagerState, 1);
  EXPECT_EQ(B().ExperimentStore->Experiments[0]->DataCount, 0);
}

TEST_F(StartTest, LanguageFromTheRegistryOrTheSystem) {
  struct Case {
    const char* stored;  // the registry line's value, null for none
    QLocale locale;
    int language;
    bool relabelled;
  };
  // A well-formed stored number wins over the locale: 1041 holds even on a Korean system. Without
  // one, Korean with South Korea gives 1042 and the other locales here give 1033, so Korean with
  // North Korea shows that the territory counts as well as the language. Relabelling is expected
  // for the languages other than 1033.
  const Case cases[] = {
      {nullptr, QLocale(QLocale::English, QLocale::UnitedStates), 1033, false},
      {nullptr, QLocale(QLocale::Korean, QLocale::SouthKorea), 1042, true},
      {nullptr, QLocale(QLocale::Korean, QLocale::NorthKorea), 1033, false},
      {nullptr, QLocale(QLocale::Japanese, QLocale::Japan), 1033, false},
      {"dword:1041", QLocale(QLocale::Korean, QLocale::SouthKorea), 1041, true},
      {"dword:1033", QLocale(QLocale::Korean, QLocale::SouthKorea), 1033, false},
      {"dword:10x41", QLocale(QLocale::Korean, QLocale::SouthKorea), 1042, true},  // malformed: absent
      {"\"1041\"", QLocale(QLocale::English, QLocale::UnitedStates), 1033, false},  // a text: absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "none");
    // The file outlives a pass of the loop, so a language stored by the case before would
    // otherwise decide this one.
    QFile::remove(RegistryPath());
    if (c.stored != nullptr) {
      // Opening a QFile for writing does not create missing folders.
      QDir().mkpath(QFileInfo(RegistryPath()).absolutePath());
      QFile file(RegistryPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // Written as raw text so that malformed values can be stored too. The file object goes out
      // of scope at the end of this block, which flushes and closes it before InitInstance() reads
      // the registry.
      file.write(QByteArray("[Software\\Palvern\\Quillet]\nLanguage=") + c.stored + "\n");
    }
    library_.relabels = 0;
    // The locale has to be set between MakeApp() and InitInstance(), because the language is
    // chosen during the latter.
    MakeApp().SystemLocale = c.locale;
    ASSERT_TRUE(app_->InitInstance());
    const Calls calls = library_.Take();
    // Index 1, because SetLibraryBuffer is logged first.
    EXPECT_EQ(calls[1], "InitialTessaro " + std::to_string(c.language));
    EXPECT_EQ(B().LanguageId, c.language);
    EXPECT_EQ(library_.relabels > 0, c.relabelled);
    // Ends this case's program before the next MakeApp(). The Take() after it drops the calls of
    // that end, so they do not shift the indexes of the next case.
    End();
    library_.Take();
  }
  EXPECT_EQ(CQuilletApp::ChooseLanguage(1041, QLocale(QLocale::Korean, QLocale::SouthKorea)), 1041);
}

TEST_F(StartTest, InstallationRootIsTheProgramFoldersParent) {
  // The file name is dropped, then its folder: /opt/Veltrin/Program/quillet gives /opt/Veltrin. A
  // program folder directly under the root gives an empty text rather than "/", and so do relative
  // paths.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/Veltrin/Program/quillet", "/opt/Veltrin"},
      {"/home/lab/Apps/Veltrin/Program/quillet", "/home/lab/Apps/Veltrin"},
      {"/Program/quillet", ""},
      {"quillet", ""},
      {"Program/quillet", ""},
  };
  for (const auto& [file, root] : cases) EXPECT_EQ(CQuilletApp::InstallationRoot(file), QString::fromUtf8(root)) << file;
}

TEST_F(StartTest, AFailedLibraryStartEndsWithAnErrorStatus) {
  // A result of 0 from InitialTessaro is the failure; it must be in place before InitInstance()
  // makes the call.
  library_.initialResult = 0;
  MakeApp();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app_->InitInstance());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app_->ExitCode, 1);
  EXPECT_NE(err.find("the library could not be started"), std::string::npos) << err;
  // One newline means that the user gets a single line of message.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(app_->MainFrame(), nullptr);
  // The end is run even after a failed start. As neither a parent window nor an experiment was set
  // up, FreeTessaro is the only call it adds.
  app_->ExitInstance();
  EXPECT_EQ(library_.Take(), (Calls{"SetLibraryBuffer", "InitialTessaro 1033", "FreeTessaro"}));
  app_.reset();
}

// Fails at its start without creating a thread. The inherited constructors let the MakeWorker
// factory build it like the real worker.
class FailingWorker : public CMyGlobalProc {
 public:
  using CMyGlobalProc::CMyGlobalProc;
  bool Start(QWidget*) override { return false; }
};

TEST_F(StartTest, AWorkerThatCannotStartEndsThroughTheShutDown) {
  // The factory is replaced before InitInstance(), which is where the worker is made.
  MakeApp().MakeWorker = [](CMyGlobal& g) { return std::make_unique<FailingWorker>(g); };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app_->InitInstance());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app_->ExitCode, 1);
  EXPECT_NE(err.find("worker"), std::string::npos) << err;
  app_->ExitInstance();
  // The worker starts after the device dialog, so more has to be undone than after a failed
  // library start: the experiments go first, then the parent window, then the library itself.
  EXPECT_EQ(library_.Take(), (Calls{"SetLibraryBuffer", "InitialTessaro 1033", "SetParentWnd",
                                    "AddExperiment 100 Experiment", "OpenDeviceManager 0", "ClearExperiment",
                                    "FreeParentWnd", "FreeTessaro"}));
  EXPECT_EQ(B().ExperimentCount, 0);
  app_.reset();
}

// ---- Shut-down.

class ShutDownTest : public LoggerFixture {
 protected:
  // Message boxes and the file dialog, answered in turn and written down. The questions
  // are answered No and the dialogs cancelled once the test's answers have run out.
  void Answer(std::vector<int> questions, std::vector<const char*> files) {
    // Kept as members because the hooks run long after Answer() has returned and use the lists up
    // through the captured this.
    questions_ = std::move(questions);
    files_ = std::move(files);
    // Assigning builds the new hook before the old one is destroyed, so tests with several cases
    // call Unhook() before they call Answer() again.
    boxHook_ = std::make_unique<platform::ScopedModalHook>([this](CDialog& d) {
      // A cast to a reference throws for a dialog of another type, so an unexpected dialog fails
      // the test instead of going unanswered.
      auto& box = dynamic_cast<CMessageBox&>(d);
      library_.Log(QStringLiteral("box ") + box.Text());
      // A box with one button is a notice. It is answered with OK and uses up no entry, so the
      // list holds answers to real questions only.
      if (box.Buttons().size() == 1) {
        box.Answer(platform::IDOK);
        return;
      }
      box.Answer(questions_.empty() ? platform::IDNO : questions_.front());
      if (!questions_.empty()) questions_.erase(questions_.begin());
    });
    fileHook_ = std::make_unique<platform::ScopedFileDialogHook>([this](platform::CFileDialog& d) {
      library_.Log(QStringLiteral("file dialog ") + d.InitialName());
      // A null entry cancels the dialog and is used up like a name, so a cancel can be placed at a
      // chosen point of a sequence.
      const char* file = files_.empty() ? nullptr : files_.front();
      if (!files_.empty()) files_.erase(files_.begin());
      if (file == nullptr) {
        d.Cancel();
      } else {
        // File names are relative to the temporary folder; the log takes the dialog's initial name
        // instead, which does not change from run to run.
        d.Answer(dir_.filePath(QString::fromUtf8(file)));
      }
    });
  }
  void Unhook() {
    boxHook_.reset();
    fileHook_.reset();
  }
  std::vector<int> questions_;
  std::vector<const char*> files_;
  std::unique_ptr<platform::ScopedModalHook> boxHook_;
  std::unique_ptr<platform::ScopedFileDialogHook> fileHook_;
};

TEST_F(ShutDownTest, CallsInOrder) {
  struct Case {
    const char* what;
    int unsaved;
    int answer;
    const char* file;
    bool saveFails;
    int deviceState;
    int runState;
    Calls expected;
  };
  // The failed save is given one answer, Yes: its box after the failure finds the list empty and
  // gets No, which lets the end go on. With USB sensors running, the device is closed before the
  // run is stopped, and in the rows with a question that question comes before either.
  const Case cases[] = {
      {"nothing to save", 0, 0, nullptr, false, -1, 0, {"ClearExperiment", "FreeParentWnd"}},
      {"unsaved, No", 1, platform::IDNO, nullptr, false, -1, 0,
       {"box It saves a data?", "ClearExperiment", "FreeParentWnd"}},
      {"unsaved, Yes, cancelled", 1, platform::IDYES, nullptr, false, -1, 0,
       {"box It saves a data?", "file dialog *.vxk", "ClearExperiment", "FreeParentWnd"}},
      {"unsaved, Yes, saved", 1, platform::IDYES, "run.vxk", false, -1, 0,
       {"box It saves a data?", "file dialog *.vxk", "FileExperiment 0 run.vxk 1 2", "ClearExperiment",
        "FreeParentWnd"}},
      {"unsaved, Yes, failed save, then No", 1, platform::IDYES, "fail.vxk", true, -1, 0,
       {"box It saves a data?", "file dialog *.vxk", "FileExperiment 0 fail.vxk 1 2",
        "box Logger file saving is failed!!!", "box It saves a data?", "ClearExperiment", "FreeParentWnd"}},
      {"running", 0, 0, nullptr, false, 1, 1, {"StopAllDevice 0", "ClearExperiment", "FreeParentWnd"}},
      {"USB sensors", 0, 0, nullptr, false, 2, 0, {"CloseDevice 1 0", "ClearExperiment", "FreeParentWnd"}},
      {"USB sensors running, unsaved, No", 1, platform::IDNO, nullptr, false, 2, 1,
       {"box It saves a data?", "CloseDevice 1 0", "StopAllDevice 0", "ClearExperiment", "FreeParentWnd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library_.saveFails = c.saveFails;
    CMainFrame& frame = Start();
    // Drops the calls of the start, so that the comparison below begins at the close.
    library_.Take();
    // The state is planted after Start(), which sets DeviceManagerState itself from the dialog's
    // result, and before the close that acts on it.
    frame.UnsavedData = c.unsaved;
    platform::StoreRelease(B().DeviceManagerState, c.deviceState);
    platform::StoreRelease(B().RunState, c.runState);
    platform::StoreRelease(B().ExperimentStore->Devices[tessaro::kUsbSlot]->SampleCount, 9);
    Answer({c.answer}, {c.file});
    frame.Widget()->close();  // as the window manager closes it
    // Taken before End(), which would add FreeTessaro to the list.
    EXPECT_EQ(library_.Take(), c.expected);
    EXPECT_TRUE(frame.Destroyed());
    EXPECT_EQ(frame.Worker(), nullptr);
    EXPECT_EQ(B().ExperimentCount, 0);
    EXPECT_EQ(B().BusyFlag, 0);
    EXPECT_FALSE(frame.IsTimerRunning(CMainFrame::kEventTimer));
    // The 9 samples planted in the USB slot must be gone once that device was closed.
    if (c.deviceState == 2) {
      EXPECT_EQ(B().ExperimentStore->Devices[tessaro::kUsbSlot]->SampleCount, 0);
    }
    if (c.file != nullptr && !c.saveFails) {
      EXPECT_TRUE(QFile::exists(dir_.filePath(QString::fromUtf8(c.file))));
    }
    Unhook();
    End();
    library_.Take();
  }
}

// A save at the end that the library cannot write (a folder under a regular file, a
// folder that is not there: refused whoever runs the test) is reported and offered again,
// until it is written, declined or its dialog cancelled; then the end goes on.
TEST_F(ShutDownTest, AFailedSaveAtTheEndIsOfferedAgain) {
  QFile plain(dir_.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const Calls ask{"box It saves a data?", "file dialog *.vxk"};
  const Calls end{"ClearExperiment", "FreeParentWnd"};
  // The log carries the base name alone: plain/first.vxk appears as first.vxk.
  const auto failed = [](const char* name) {
    return Calls{"FileExperiment 0 " + std::string(name) + " 1 2", "box Logger file saving is failed!!!"};
  };
  // Puts the repeated groups of calls end to end, so that a row reads as the sequence of attempts.
  const auto join = [](std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<int> questions;
    std::vector<const char*> files;
    Calls expected;
    bool written;
  };
  // In the last row, three Yes answers meet three files: two that cannot be written and run.vxk,
  // which can. So the question appears three times and the failure box twice. In the middle row
  // the null entry cancels the second dialog, and no third question follows.
  const Case cases[] = {
      {"under a regular file, then No", {platform::IDYES, platform::IDNO}, {"plain/first.vxk"},
       join({ask, failed("first.vxk"), {"box It saves a data?"}, end}), false},
      {"a missing folder, then the dialog cancelled", {platform::IDYES, platform::IDYES},
       {"missing/second.vxk", nullptr}, join({ask, failed("second.vxk"), ask, end}), false},
      {"two failures, then written", {platform::IDYES, platform::IDYES, platform::IDYES},
       {"plain/first.vxk", "missing/second.vxk", "run.vxk"},
       join({ask, failed("first.vxk"), ask, failed("second.vxk"), ask, {"FileExperiment 0 run.vxk 1 2"}, end}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last check looks at this file, so one left by another case must not be there.
    QFile::remove(dir_.filePath(QStringLiteral("run.vxk")));
    CMainFrame& frame = Start();
    library_.Take();
    frame.UnsavedData = 1;
    Answer(c.questions, c.files);
    frame.Widget()->close();
    EXPECT_EQ(library_.Take(), c.expected);
    // The hooks fall back to No and to a cancel once the lists are empty, so an entry left over is
    // the sign that the sequence ended too early.
    EXPECT_TRUE(questions_.empty()) << "every answer was asked for";
    EXPECT_TRUE(files_.empty());
    EXPECT_TRUE(frame.Destroyed());
    EXPECT_EQ(B().ExperimentCount, 0);
    // QFileInfo gives a size of 0 for a file that is not there, so one comparison covers a missing
    // file and an empty one.
    EXPECT_EQ(QFileInfo(dir_.filePath(QStringLiteral("run.vxk"))).size() > 0, c.written);
    Unhook();
    End();
    library_.Take();
  }
}

// However the window is closed, the shut-down runs once.
TEST_F(ShutDownTest, RunsOnceWhateverCloses) {
  const char* ways[] = {"window manager", "exit request", "destroy", "application quits"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    CMainFrame& frame = Start();
    library_.Take();
    // A waiting event code shows whether the exit tick took it along.
    platform::StoreRelease(B().HostEventCode, 1);
    const std::string w = way;
    if (w == "window manager") {
      frame.Widget()->close();
    } else if (w == "exit request") {
      frame.ExitRequest = 1;
      // The tick is called directly, so what holds right after it can be checked before the event
      // loop runs again.
      frame.OnTimer(CMainFrame::kEventTimer);
      // The close comes on the loop after the tick, which took no event code.
      EXPECT_EQ(B().HostEventCode, 1);
      EXPECT_FALSE(frame.Destroyed());
      ASSERT_TRUE(WaitFor([&] { return frame.Destroyed(); }));
    } else if (w == "destroy") {
      frame.DestroyWindow();
    } else {
      // What the program connects to the application's end.
      frame.DestroyWindow();
    }
    // A second destroy and a second close must add no calls. The widget can be gone by now, hence
    // the null check.
    frame.DestroyWindow();
    if (frame.Widget() != nullptr) frame.Widget()->close();
    // Lets events still queued run before the calls are counted, so that a late second shut-down
    // would be seen.
    QCoreApplication::processEvents();
    const Calls calls = library_.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FreeParentWnd"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ClearExperiment"), 1);
    End();
    // The library itself is freed by the program's end, not by the window's, so FreeTessaro
    // arrives only now.
    EXPECT_EQ(library_.Take(), Calls{"FreeTessaro"});
  }
}

// A termination signal while a click's handler waits in a box: the frame stays until the
// box is answered and the handler has ended, and only then goes (with the view the
// handler runs in).
TEST_F(ShutDownTest, ACloseDuringAClicksBoxWaitsForTheClickToEnd) {
  CMainFrame& frame = Start();
  ASSERT_NE(platform::LoadAcquire(B().ExperimentCount), 0);
  // Unsaved data is what makes Clear open the box that the poll below waits for.
  frame.UnsavedData = 1;
  bool answered = false;
  bool closed = false;
  // Once the box is open (however long the click takes to get there on a loaded
  // machine): the close first, the answer at a later tick.
  QTimer poll;
  poll.setInterval(50);
  // This runs inside the box's own event loop, because the click does not return before the box is
  // answered. One tick asks for the close and a later one answers, which leaves at least 50 ms in
  // which a frame destroyed too early would show.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // The active modal widget may be none or another dialog; both give null here, and the poll
    // tries again.
    auto* box = modal != nullptr ? dynamic_cast<CMessageBox*>(platform::CWnd::FromHandle(modal)) : nullptr;
    if (box == nullptr) return;
    if (!closed) {
      frame.CloseWhenIdle();
      closed = true;
      return;
    }
    // Stopped before the answer, so that no further tick looks for a box that is already closing.
    poll.stop();
    EXPECT_FALSE(frame.Destroyed());
    answered = box->Answer(platform::IDNO);
  });
  poll.start();
  frame.View()->OnHotRectClick(21, QPoint());  // Clear asks whether to save, in a real box
  EXPECT_TRUE(answered);
  EXPECT_FALSE(frame.Destroyed()) << "the frame outlives the handler";
  // The postponed close needs the event loop, which the handler's return alone does not run.
  ASSERT_TRUE(WaitFor([&] { return frame.Destroyed(); }));
}

// The window manager's close while a menu of the view is open: a menu does not block the
// window, so the close arrives at once. The menu is dismissed, and the frame (with the
// view the click runs in) goes only once the click has ended.
TEST_F(ShutDownTest, ACloseWhileAMenuIsOpenDismissesItAndWaitsForTheClickToEnd) {
  CMainFrame& frame = Start();
  int menus = 0;
  // Begins as true, so the check below also fails if the hook never ran.
  bool destroyedInMenu = true;
  // The hook closes the window from inside the open menu and notes at once whether the frame went
  // with it.
  const platform::ScopedPopupMenuHook hook([&](platform::PopupMenuRun&) {
    ++menus;
    frame.Widget()->close();
    destroyedInMenu = frame.Destroyed();
  });
  frame.View()->OnHotRectClick(3, QPoint());  // the options menu
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(destroyedInMenu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu was dismissed";
  EXPECT_FALSE(frame.Destroyed()) << "the frame outlives the click";
  ASSERT_TRUE(WaitFor([&] { return frame.Destroyed(); }));
}

// ---- The frame's timer.

class FrameTest : public LoggerFixture {};

TEST_F(FrameTest, EventCodesAreTakenOnSixTicksOfSeven) {
  CMainFrame& frame = Start();
  CQuilletView& view = *frame.View();
  tessaro::LiveData& live = *B().LiveData;
  struct Case {
    int code;
    int viewInterval;  // after the tick that takes it
    int memoryMode;
  };
  // The refreshing codes take the interval from the live record: 0.05 * 10000 gives 500. Codes 3
  // and 5 leave the view's 2000 as it was. Code 2 also switches the memory mode to 1.
  const Case cases[] = {{1, 500, 0}, {4, 500, 0}, {2, 500, 1}, {3, 2000, 0}, {5, 2000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Differs from the 500 that a refresh gives, so that a tick which refreshed can be told from
    // one which did not.
    view.ViewInterval = 2000;
    live.Interval = 0.05f;
    live.MemoryMode = 0;
    live.MemoryDone = 0;
    // Counting starts at 0, so the six ticks below bring it to the tick that takes nothing, and
    // that one sets it back to 0.
    frame.TickCount = 0;
    for (int tick = 0; tick < 6; ++tick) frame.OnTimer(1);
    // The seventh tick takes nothing: a code written now waits for the next.
    platform::StoreRelease(B().HostEventCode, c.code);
    frame.OnTimer(1);
    EXPECT_EQ(B().HostEventCode, c.code);
    EXPECT_EQ(frame.TickCount, 0);
    // The first tick of the next round takes the waiting code: it clears the shared word and keeps
    // the value in LastEventCode.
    frame.OnTimer(1);
    EXPECT_EQ(B().HostEventCode, 0);
    EXPECT_EQ(frame.LastEventCode, c.code);
    EXPECT_EQ(view.ViewInterval, c.viewInterval);
    EXPECT_EQ(live.MemoryMode, c.memoryMode);
  }
  // A memory step with a transfer under way moves the mode from 1 to 2.
  live.MemoryDone = 3;
  live.MemoryMode = 1;
  frame.RefreshState(6);
  EXPECT_EQ(live.MemoryMode, 2);
}

TEST_F(FrameTest, RefreshShowsTheWideButtonsForTheExperimentKind) {
  CMainFrame& frame = Start();
  CQuilletView& view = *frame.View();
  tessaro::LiveData& live = *B().LiveData;
  struct Case {
    int kind;
    float interval;
    const char* third;
    const char* fourth;
    int shownThird, shownFourth;
  };
  // An interval of 0.004 turns the captions to Load and Pause, while 0.2 gives Collect and Replay.
  // The third button is hidden for kind 0 at 0.2 but shown for kind 2 at the same interval, so
  // both values decide.
  const Case cases[] = {
      {0, 0.004f, "Load", "Pause", 1, 1},
      {0, 0.2f, "Collect", "Replay", 0, 1},
      {2, 0.2f, "Collect", "Replay", 1, 1},
      {1, 0.004f, "Collect", "Replay", 0, 1},
  };
  for (const Case& c : cases) {
    // A text that no refresh produces, which shows that the caption was really rewritten. Captions
    // 2 and 3 belong to button states 22 and 23.
    view.ButtonCaption[2] = QStringLiteral("x");
    view.ButtonCaption[3] = QStringLiteral("Replay");
    view.ButtonState[22] = 1;
    view.ButtonState[23] = 1;
    live.ExperimentKind = c.kind;
    live.Interval = c.interval;
    live.StopCount = 250;
    frame.RefreshState(0);
    // The third button is hidden in the row of kind 1, so its caption is not compared there.
    if (c.kind != 1) {
      EXPECT_EQ(view.ButtonCaption[2], QString::fromUtf8(c.third)) << c.kind << " " << c.interval;
    }
    EXPECT_EQ(view.ButtonCaption[3], QString::fromUtf8(c.fourth));
    EXPECT_EQ(view.ButtonState[22], c.shownThird);
    EXPECT_EQ(view.ButtonState[23], c.shownFourth);
    EXPECT_EQ(view.WindowCount, 250);
    // 0.004 gives 40 and 0.2 gives 2000. The small addend keeps a product just under a whole
    // number from being cut to the number below.
    EXPECT_EQ(view.ViewInterval, static_cast<int>(c.interval * 10000.0 + 0.00001));
  }
  // The zoom box keeps its window.
  view.GraphTool = 1;
  // The 250 left by the last pass must stay although the live record now says 400.
  live.StopCount = 400;
  frame.RefreshState(0);
  EXPECT_EQ(view.WindowCount, 250);
}

TEST_F(FrameTest, WorkerWithoutDeviceLeavesTheExperimentAlone) {
  Start();
  auto* e = B().ExperimentStore->Experiments[0];
  // Ten live samples are waiting, which a pass with a connected device could copy. Start() left no
  // device, so Pass() must return 1 and copy none.
  platform::StoreRelease(B().LiveData->SampleCount, 10);
  EXPECT_EQ(app_->MainFrame()->Worker()->Pass(), 1);
  EXPECT_EQ(e->DataCount, 0);
  platform::StoreRelease(B().LiveData->SampleCount, 0);
}

// ---- BMP files of the picture save.

TEST(DibTest, BitsFollowTheHeaderAndColourTable) {
  QTemporaryDir dir;
  // Three pixels of 24 bits make 9 bytes, which a BMP row pads to 12, so a width of 3 exercises
  // the padding.
  QImage rgb(3, 2, QImage::Format_RGB32);
  rgb.fill(qRgb(10, 20, 30));
  // A single odd pixel in the top left corner reveals rows written in the wrong order, as BMP
  // stores them from the bottom up, and its three different values reveal swapped colour channels.
  rgb.setPixel(0, 0, qRgb(200, 100, 50));
  // Two colours fit a table of 256 entries, so the indexed picture loses nothing and can be
  // compared exactly.
  QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
  struct Case {
    QImage image;
    int offset;
    int bits;
  };
  // 54 is the 14-byte file header plus the 40-byte information header. The indexed picture adds
  // 256 table entries of 4 bytes, so its pixels begin at 1078.
  for (const Case& c : {Case{rgb, 54, 24}, Case{indexed, 54 + 1024, 8}}) {
    const QByteArray dib = CMainFrame::MakeDib(c.image, CMainFrame::kBiRgb);
    const QString path = dir.filePath(QStringLiteral("shot%1.bmp").arg(c.bits));
    ASSERT_TRUE(CMainFrame::SaveDibFile(path, dib));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    // BMP fields are little-endian whatever the machine: the file size is at byte 2, the start of
    // the pixels at 10 and the bits per pixel at 28.
    auto le32 = [&](int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    EXPECT_EQ(le32(2), bytes.size());
    EXPECT_EQ(le32(10), c.offset);
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData() + 28), c.bits);
    // Read back as a picture, the same pixels.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), rgb);
  }
  // Another compression than kBiRgb gives an empty result, and SaveDibFile() refuses an empty one,
  // so the two calls can be chained without a check between them.
  EXPECT_TRUE(CMainFrame::MakeDib(rgb, CMainFrame::kBiBitfields).isEmpty());
  EXPECT_FALSE(CMainFrame::SaveDibFile(dir.filePath(QStringLiteral("empty.bmp")), QByteArray()));
}

TEST(DibTest, AFailedWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.bmp"));
  QImage small(2, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(CMainFrame::SaveDibFile(path, CMainFrame::MakeDib(small, CMainFrame::kBiRgb)));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  // 200 * 200 * 3 bytes is 120000, far over the 4096 allowed below, so the write fails partway and
  // not at the opening of the file.
  QImage large(200, 200, QImage::Format_RGB32);
  large.fill(Qt::blue);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write return an error instead, so this must come before the limit is lowered.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
  // again without privileges.
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is kept and checked after the limit is lifted, since a report written to a file
  // would be under the same limit.
  const bool saved = CMainFrame::SaveDibFile(path, CMainFrame::MakeDib(large, CMainFrame::kBiRgb));
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Put back after the limit, so the default action is never in force while the limit is low.
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  // A folder that cannot hold the file.
  EXPECT_FALSE(CMainFrame::SaveDibFile(path + QStringLiteral("/inside.bmp"), CMainFrame::MakeDib(small, 0)));
}

}  // namespace
}  // namespace quillet_test
