// The end of a run as the view sees it: the time text and dial by table, the blink and
// the end of a run by driving the view's timer, Stop with compare runs, the stopped look.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/Registry.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/FileDialog.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

// The interval picks the form, not the length of the run: above 2000 hours, minutes and seconds,
// at 2000 and 100 minutes with hundredths, at 10 and 5 seconds with four decimals. Mode 0 gives
// the bare count.
TEST(RunTextTest, TimeTextByIntervalBand) {
  struct Case {
    // The interval counts tenths of a millisecond: 5000 x 7323 is 36,615,000 of them, or 3661.5 s,
    // shown as 01:01:01 with the half second dropped.
    int mode, interval, count;
    const char* text;
  };
  // The largest unit of a form does not roll over: 2000 x 65535 is 13107 s and reads 218 minutes,
  // not 3 hours. The last case has a product of about 3.9e13, which needs more than 32 bits.
  const Case cases[] = {
      {1, 5000, 7323, "01:01:01"}, {1, 100, 6150, "01:01.50"}, {1, 5, 3, "00.0015"},
      {0, 5000, 7323, "7323"},     {1, 2001, 0, "00:00:00"},   {1, 2000, 65535, "218:27.00"},
      {1, 10, 65535, "65.5350"},   {1, 600000000, 65535, "1092250:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQuilletView::FormatRunTime(c.mode, c.interval, c.count), QString::fromLatin1(c.text))
        << c.interval << " x " << c.count;
  }
}

TEST(RunTextTest, DialBySevenths) {
  // Stop count 70: q = 10.
  struct Case {
    // shown is the frame on the dial before the call, and the answer wherever the count does not
    // move the dial.
    int shown, count, frame;
  };
  // With q = 10, counts 1 to 10 give frame 1, 21 to 30 frame 2, 31 starts frame 3 and 61 to 70
  // give frame 6. From 11 to 20 the shown frame stays, so 20 gives 1 or 5 according to what was
  // there; past the stop count it stays too. Count 0 puts the dial back to 0.
  const Case cases[] = {{3, 0, 0},  {0, 1, 1},  {0, 10, 1}, {1, 11, 1}, {1, 20, 1}, {5, 20, 5}, {1, 21, 2},
                        {1, 30, 2}, {2, 31, 3}, {0, 61, 6}, {0, 70, 6}, {4, 71, 4}};
  for (const Case& c : cases) EXPECT_EQ(CQuilletView::DialFrame(c.shown, c.count, 70), c.frame) << c.count;
  // 6 / 7 is 0 in whole numbers, so there is no step to measure the count by.
  EXPECT_EQ(CQuilletView::DialFrame(3, 5, 6), 3) << "a stop count below 7 leaves the dial";
}

class RunTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and global_ takes library_, while view_ and
  // store_ take global_, so that order must be kept.
  RunTest() : global_(library_), view_(global_, nullptr), store_(global_.Buffer) {
    const int e = store_.Add(70, 2);
    global_.Buffer.CurrentExperiment = e;
    store_.Live().StopCount = 70;
  }
  // Looked up anew at each call, so it follows a change of CurrentExperiment.
  tessaro::Experiment& Current() { return store_.Experiment(global_.Buffer.CurrentExperiment); }

  NullExports library_;
  CMyGlobal global_;
  CQuilletView view_;
  HandStore store_;
};

TEST_F(RunTest, TimerBlinksEverySixthTickAndEndsTheRun) {
  global_.Buffer.RunState = 1;
  Current().DataCount = 25;
  view_.ButtonState[20] = 1;
  // Starts shown, so the 0 expected during the run has to come from the timer.
  view_.ButtonState[23] = 1;
  view_.ButtonCaption[0] = QStringLiteral("Stop");
  std::vector<int> sprite;
  for (int tick = 0; tick < 24; ++tick) {
    // The handler is called directly, so the ticks need neither a running timer nor an event loop.
    view_.OnTimer(CQuilletView::kViewTimer);
    sprite.push_back(view_.ButtonState[20]);
  }
  // 1.2 s period: 600 ms at 4, 600 ms at 1.
  for (int tick = 0; tick < 24; ++tick) EXPECT_EQ(sprite[tick], ((tick + 1) / 6) % 2 == 1 ? 4 : 1) << tick;
  EXPECT_EQ(view_.TimeCaption, QStringLiteral("00:05.00"));
  // 25 readings of 70 lie in the band from 21 to 30, which is dial frame 2.
  EXPECT_EQ(view_.ButtonState[25], 2);
  EXPECT_EQ(view_.ButtonState[23], 0) << "hidden while the run goes on";
  // The run ends by the stop count: the next sixth tick shows the stopped look.
  global_.Buffer.RunState = 0;
  Current().DataCount = 40;
  // The 24 ticks before are a multiple of six, so the last of these six is again a sixth tick.
  // Another number of ticks above would shift it.
  for (int tick = 0; tick < 6; ++tick) view_.OnTimer(CQuilletView::kViewTimer);
  EXPECT_EQ(view_.ButtonState[20], 1);
  EXPECT_EQ(view_.ButtonCaption[0], QStringLiteral("Start"));
  // 40 readings give row 27 by way of the timer, but 26 when SetStoppedState is called directly,
  // as in the next test. The two expectations are separate.
  EXPECT_EQ(view_.TableTopRow, 27);
  EXPECT_EQ(view_.ButtonState[23], 1);
}

TEST_F(RunTest, StoppedLookAfterTheDeviceEndedTheRun) {
  struct Case {
    int count, row, fourth;
  };
  // 40 readings put the top row 14 lower, at 26; for 13 that would be below zero, and the row is
  // 0. The fourth button comes back only if there are readings.
  for (const Case& c : {Case{40, 26, 1}, Case{13, 0, 1}, Case{0, 0, 0}}) {
    Current().DataCount = c.count;
    view_.ButtonState[23] = 0;
    view_.ButtonState[20] = 4;
    view_.SetStoppedState();
    EXPECT_EQ(view_.TableTopRow, c.row) << c.count;
    EXPECT_EQ(view_.ButtonState[23], c.fourth) << c.count;
    EXPECT_EQ(view_.ButtonState[20], 1);
  }
}

// The longest run is in the middle, so neither the first count nor the last can pass for it.
TEST_F(RunTest, StopKeepsTheLongestCompareRunAndTheDefaults) {
  auto& live = store_.Live();
  live.CompareMode = 1;
  live.Channels[0]->Ranges[0][0] = -5.0f;
  live.Channels[0]->Ranges[0][1] = 25.0f;
  const int runs[] = {50, 80, 30};
  for (int r = 0; r < 3; ++r) {
    // Stopping sets the run state to 0, so each pass has to start the run again.
    global_.Buffer.RunState = 1;
    live.CompareIndex = r;
    Current().CompareRun = r;
    Current().DataCount = runs[r];
    view_.WindowStart = 0;
    view_.WindowCount = 70;
    EXPECT_EQ(view_.StopExperiment(), 0);
    EXPECT_EQ(global_.Buffer.RunState, 0);
    EXPECT_EQ(live.CompareCounts[r], runs[r]);
  }
  // The last run stopped at 30, yet the experiment ends with 80, so the rows of the longest run
  // stay within its count.
  EXPECT_EQ(Current().DataCount, 80);
  // The first channel's range at the stop becomes the sensor's base range, as the window's count
  // becomes the default one.
  EXPECT_FLOAT_EQ(Current().Sensors[0]->BaseMin, -5.0f);
  EXPECT_FLOAT_EQ(Current().Sensors[0]->BaseMax, 25.0f);
  EXPECT_EQ(view_.DefaultWindowCount, 70);
  // A compare index outside the five counts stores nothing.
  live.CompareIndex = 7;
  Current().CompareRun = -1;
  Current().DataCount = 99;
  view_.StopExperiment();
  // The 99 readings are not kept either: the count goes back to 80, the longest of those stored.
  EXPECT_EQ(Current().DataCount, 80);
  for (int v : live.CompareCounts) EXPECT_NE(v, 99);
}

}  // namespace
}  // namespace quillet_test

namespace quillet_test {
namespace {

// A library that counts the calls these commands make.
class CountingExports : public NullExports {
 public:
  int MyConnectDevice(int tab) override {
    tabs.push_back(tab);
    return 0;
  }
  void MyCameraManager(QWidget*) override { ++cameras; }
  std::vector<int> tabs;
  int cameras = 0;
};

// Qt calls the handler by its name, so Open must stay a slot taking a QUrl; a renamed one would
// still compile but receive nothing. Q_OBJECT in a source file needs the moc include at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  void Open(const QUrl& url) { opened.push_back(url.toString()); }

 public:
  QStringList opened;
};

TEST(CommandsTest, OptionOnlyWithADeviceAndCamera) {
  CountingExports library;
  CMyGlobal global(library);
  CQuilletView view(global, nullptr);
  global.Buffer.DeviceManagerState = -1;
  view.OnOption();
  EXPECT_TRUE(library.tabs.empty());
  global.Buffer.DeviceManagerState = 2;
  view.OnOption();
  EXPECT_EQ(library.tabs, std::vector<int>{2});
  view.OnCameraManager();
  EXPECT_EQ(library.cameras, 1);
}

TEST(CommandsTest, HomepageOpensOnlyWebAddresses) {
  QTemporaryDir dir;
  // Set before the Registry object and the view exist, so that the values written here go to a
  // file in the temporary directory.
  qputenv("VELTRIN_REGISTRY", dir.filePath(QStringLiteral("registry.ini")).toUtf8());
  UrlCatcher catcher;
  // The schemes that must be refused are caught as well, so an address opened by mistake is
  // counted here instead of starting a program.
  for (const char* scheme : {"http", "https", "file", "ftp", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
  NullExports library;
  CMyGlobal global(library);
  CQuilletView view(global, nullptr);
  struct Case {
    const char* value;  // null: absent
    bool opened;
  };
  const Case cases[] = {{nullptr, false},
                        {"", false},
                        {"https://example.org/quillet", true},
                        {"http://example.org", true},
                        {"file:///etc/passwd", false},
                        {"ftp://example.org/x", false},
                        {"mailto:a@example.org", false},
                        {"rm -rf /", false},
                        {"https://", false}};
  platform::Registry registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    catcher.opened.clear();
    if (c.value == nullptr) {
      registry.DeleteValue(QStringLiteral("Software\\Palvern\\Quillet"), QStringLiteral("HomepageAddress"));
    } else {
      // Must succeed, or the case would run with the value of the one before.
      ASSERT_TRUE(registry.WriteString(QStringLiteral("Software\\Palvern\\Quillet"), QStringLiteral("HomepageAddress"),
                                       QString::fromLatin1(c.value)));
    }
    EXPECT_EQ(view.OpenHomepage(), c.opened);
    EXPECT_EQ(catcher.opened.size(), c.opened ? 1 : 0);
  }
  // Handlers belong to the whole process, so they are removed while catcher still exists.
  for (const char* scheme : {"http", "https", "file", "ftp", "mailto"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  qunsetenv("VELTRIN_REGISTRY");
}

// A library that records the file calls and answers with `result`.
class FileExports : public NullExports {
 public:
  int MyFileExperiment(int mode, QString path, int saveFlag, int kind) override {
    // The arguments are filled in one after another, so a path holding a percent sign and a digit
    // could be altered by the later ones.
    calls.push_back(QStringLiteral("%1 %2 %3 %4").arg(mode).arg(path).arg(saveFlag).arg(kind));
    return result;
  }
  QStringList calls;
  int result = 1;
};

TEST(CommandsTest, VxkAndCsvExportsThroughTheSaveDialog) {
  struct Case {
    const char* name;
    bool vxk;
    int count;
    bool confirm;
    int result;
    const char* call;  // null: none
    bool message;
  };
  // In the expected calls a vxk export is mode 0 with kind 2, and a csv export mode 2 with kind 1.
  // A cancelled dialog and an experiment without readings both make no call and show no message.
  const Case cases[] = {
      {"vxk written", true, 5, true, 1, "0 /tmp/a.vxk 1 2", false},
      {"vxk failed", true, 5, true, 0, "0 /tmp/a.vxk 1 2", true},
      {"csv written", false, 5, true, 1, "2 /tmp/a.vxk 1 1", false},
      {"csv failed", false, 5, true, 0, "2 /tmp/a.vxk 1 1", true},
      {"cancelled", true, 5, false, 1, nullptr, false},
      {"no data", false, 0, true, 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileExports library;
    library.result = c.result;
    CMyGlobal global(library);
    HandStore store(global.Buffer);
    global.Buffer.CurrentExperiment = store.Add(10, 1);
    // Relies on the first experiment of a fresh store having index 0, the one just made current.
    store.Experiment(0).DataCount = c.count;
    CQuilletView view(global, nullptr);
    int dialogs = 0, messages = 0;
    const platform::ScopedFileDialogHook files([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_FALSE(d.IsOpenDialog());
      EXPECT_EQ(d.InitialName(), c.vxk ? QStringLiteral("*.vxk") : QStringLiteral("*.csv"));
      if (c.confirm) {
        // The csv cases get this name too, and the expected calls show it is passed on unchanged.
        // The library only records it, so no file is written.
        d.Answer(QStringLiteral("/tmp/a.vxk"));
      } else {
        d.Cancel();
      }
    });
    const platform::ScopedModalHook boxes([&](platform::CDialog& d) {
      ++messages;
      d.EndDialog(platform::IDOK);
    });
    const bool written = c.vxk ? view.OnVxkFormat() : view.OnCsvFormat();
    EXPECT_EQ(written, c.call != nullptr && c.result != 0);
    // Without readings the command returns before the dialog.
    EXPECT_EQ(dialogs, c.count != 0 ? 1 : 0);
    EXPECT_EQ(library.calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{});
    EXPECT_EQ(messages, c.message ? 1 : 0);
  }
}

}  // namespace
}  // namespace quillet_test

#include "RunTest.moc"
