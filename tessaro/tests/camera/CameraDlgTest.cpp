// The Camera Manager and the AVI Viewer over the fake engine, reached through
// MyCameraManager: the user's steps as a table with the engine's calls and the texts
// shown, the live picture, the viewer's buttons, and the status line's text.
#include <QComboBox>
#include <QImage>

#include "platform/windows/Static.h"
#include "tools/testsupport/CommaLocale.h"
#include "tessaro/tests/camera/CameraFixture.h"
#include "tessaro/tests/camera/FakeCaptureEngine.h"

namespace tessaro::test {
namespace {

using namespace platform;
using Dlg = CCameraDlg;

// Compares what a user's action leaves behind: the engine calls logged since the last look, the
// texts shown and the state of the timers. The fixture fills a setup that the fake engines read,
// and its factory makes those engines for the dialogs. Dialog tests run inside RunCameraManager,
// in a callback invoked while the dialog is up. Take() empties the engine's log, so the order of
// steps and of Take() calls decides what is compared. The last two tests need no dialog: they
// check the free functions that word the status line and turn list entries into values.
class CameraManagerTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    // Out of sorted order; the control uses device 1.
    setup_.devices = {QStringLiteral("Webcam"), QStringLiteral("Capture Card"), QStringLiteral("Document Camera")};
    // An engine copies this number when it is made, so it has to be set before RunCameraManager
    // opens the dialog; a later change would not reach that engine.
    setup_.device = 1;
  }

  // The Camera Manager's engine (made first) and the viewer's (made next, while it lives).
  FakeCaptureEngine& Engine(std::size_t i = 0) { return *setup_.alive.at(i); }

  // Engines keep a reference to this, so a change to failStart or lastFrame during a test takes
  // effect at the engine's next call.
  FakeCaptureSetup setup_;
  // Must stay below setup_: the factory and its engines refer to setup_, and members are destroyed
  // in reverse order, so the factory goes first.
  ScopedFakeCapture fakes_{setup_};
};

// One dialog lives through the whole table, so a step starts from the state the step before it
// left. Moving or removing a step changes what later ones should expect, such as which file is set
// or whether a recording runs.
TEST_F(CameraManagerTest, UserStepsDriveTheEngineInOrder) {
  const QString file = TempPath(QStringLiteral("run 1.avi"));
  const QString other = TempPath(QStringLiteral("run 2.avi"));
  struct Step {
    const char* what;
    std::function<void(Dlg&)> act;
    // The complete log of the step in order, apart from the Statistics() reads that Take() drops;
    // an extra call fails the step just as a missing one does.
    QStringList calls;
    QString button;  // Start/Stop button
    QString status;
    // Compared only while the dialog is still visible, so the value in the Exit step is not looked
    // at.
    bool timer;
  };
  const QString start = QStringLiteral("Start Capture");
  const QString stop = QStringLiteral("Stop Capture");
  // The inner lambda copies the id, because it runs from the table long after press has returned.
  auto press = [](int id) { return [id](Dlg& d) { ClickButton(d, id); }; };
  auto pick = [](int id, int index) { return [id, index](Dlg& d) { PickEntry(d, id, index); }; };
  const std::vector<Step> steps = {
      {"rate 10", pick(Dlg::IDC_FRAME_RATE, 0), {"SetFrameRate(10)"}, start, "", false},
      {"rate 30", pick(Dlg::IDC_FRAME_RATE, 4), {"SetFrameRate(30)"}, start, "", false},
      {"rate without a selection",
       [](Dlg& d) {
         // Setting the selection from code sends no notification, so the command is sent by hand.
         // With index -1 the rate falls back to 10, as CameraFrameRate(-1) does.
         d.GetDlgItem<CComboBox>(Dlg::IDC_FRAME_RATE)->SetCurSel(-1);
         d.SendCommand(Dlg::IDC_FRAME_RATE, CBN_SELENDOK);
       },
       {"SetFrameRate(10)"},
       start,
       "",
       false},
      {"size 160X120",
       pick(Dlg::IDC_VIDEO_FORMAT, 0),
       {"SetCameraOn(false)", "SetCaptureSize(160,120)", "SetCameraOn(true)", "SetPictureShown(true)"},
       start,
       "",
       false},
      {"size 640X480 is 640 by 480",
       pick(Dlg::IDC_VIDEO_FORMAT, 2),
       {"SetCameraOn(false)", "SetCaptureSize(640,480)", "SetCameraOn(true)", "SetPictureShown(true)"},
       start,
       "",
       false},
      // Sorted: 0 "Capture Card" (device 1), 1 "Document Camera" (2), 2 "Webcam" (0).
      {"the current device changes nothing", pick(Dlg::IDC_DEVICE, 0), {"Device()"}, start, "", false},
      {"another device is sent by its number",
       pick(Dlg::IDC_DEVICE, 2),
       {"Device()", "SetCameraOn(false)", "SetDevice(0)", "SetCameraOn(true)", "SetPictureShown(true)"},
       start,
       "",
       false},
      {"start without a file", press(Dlg::IDC_START_CAPTURE), {"SetStartRequest(true)", "IsCapturing()"}, start,
       "", false},
      {"a file chosen", [&](Dlg& d) { ChooseCaptureFile(d, file); }, {}, start, "", false},
      {"a cancelled choice keeps it",
       [](Dlg& d) {
         // Cancelling makes no engine call, so this step alone can't show that the file was kept.
         // The next step does: its SetCaptureFile still carries the first path.
         const ScopedFileDialogHook hook([](CFileDialog& f) { f.Cancel(); });
         ClickButton(d, Dlg::IDC_CAPTURE_FILE);
       },
       {},
       start,
       "",
       false},
      {"start with a file",
       press(Dlg::IDC_START_CAPTURE),
       {"SetStartRequest(true)", "IsCapturing()", "SetCaptureFile(" + file + ")", "StartCapture()"},
       stop,
       "",
       true},
      {"frames fed, the status line counts them",
       [&](Dlg& d) {
         QImage frame(160, 120, QImage::Format_RGB32);
         frame.fill(Qt::green);
         // Feed counts a frame only while recording, so this must follow the start step. All three
         // frames and the 1500 ms are in place before the event loop runs, and the first timer
         // tick already reads 3 and 1.50.
         for (int i = 0; i < 3; ++i) Engine().Feed(frame);
         Engine().SetRecorded(1500);
         // The text is written by the status timer, which needs the event loop that WaitFor runs;
         // without the wait the line would still be empty.
         EXPECT_TRUE(WaitFor([&] { return d.GetDlgItemText(Dlg::IDC_STATUS).endsWith(QStringLiteral("1.50")); }));
         Shoot(d, QStringLiteral("camera-manager-recording.png"));
       },
       {},
       stop,
       "Captruing... 3 (0 dropped) 1.50",
       true},
      {"stop",
       press(Dlg::IDC_START_CAPTURE),
       {"SetStartRequest(true)", "IsCapturing()", "StopCapture()"},
       start,
       "",
       false},
      {"a failed start offers the start again and says so",
       [&](Dlg& d) {
         // StartCapture reads the flag at the moment of the call, so it is set around this one
         // press and cleared again for the later starts.
         setup_.failStart = true;
         ClickButton(d, Dlg::IDC_START_CAPTURE);
         setup_.failStart = false;
       },
       {"SetStartRequest(true)", "IsCapturing()", "SetCaptureFile(" + file + ")", "StartCapture()"},
       start,
       "No capturing!!!",
       false},
      {"another file, a start again",
       [&](Dlg& d) {
         // The status expected here is still the failed start's text: a successful start leaves
         // the line alone until the timer rewrites it, and the check comes before that.
         ChooseCaptureFile(d, other);
         ClickButton(d, Dlg::IDC_START_CAPTURE);
       },
       {"SetStartRequest(true)", "IsCapturing()", "SetCaptureFile(" + other + ")", "StartCapture()"},
       stop,
       "No capturing!!!",
       true},
      {"a recording ended by the engine is seen at the next press, which starts again",
       [&](Dlg& d) {
         // Changes the engine's flag without telling the dialog, whose button still offers the
         // stop. The press asks IsCapturing(), gets false and therefore starts, with no
         // StopCapture() in the log.
         Engine().EndByItself();
         ClickButton(d, Dlg::IDC_START_CAPTURE);
       },
       {"SetStartRequest(true)", "IsCapturing()", "SetCaptureFile(" + other + ")", "StartCapture()"},
       stop,
       "No capturing!!!",
       true},
      {"Exit while recording stops before the picture and the camera go",
       press(IDCANCEL),
       {"IsCapturing()", "StopCapture()", "SetPictureShown(false)", "SetCameraOn(false)"},
       stop,  // the button is not touched on the way out
       "",
       false},
  };

  // The callback runs while the dialog is modal; RunCameraManager returns after the dialog has
  // closed, which is why the engine list is checked below it.
  RunCameraManager([&](Dlg& d) {
    // Opening.
    auto* devices = d.GetDlgItem<CComboBox>(Dlg::IDC_DEVICE);
    EXPECT_EQ(Entries(devices), QStringList({"Capture Card", "Document Camera", "Webcam"}));
    // The list is sorted by name, so an entry's position is not its device number; the item data
    // carries the number. Entry 0 is "Capture Card", device 1.
    EXPECT_EQ(devices->GetItemData(0), 1);
    EXPECT_EQ(devices->GetItemData(1), 2);
    EXPECT_EQ(devices->GetItemData(2), 0);
    EXPECT_EQ(devices->GetWindowText(), QStringLiteral("Capture Card"));  // device 1, the one shown
    EXPECT_EQ(d.GetDlgItem<CComboBox>(Dlg::IDC_FRAME_RATE)->GetWindowText(), QStringLiteral("30"));
    EXPECT_EQ(d.GetDlgItem<CComboBox>(Dlg::IDC_VIDEO_FORMAT)->GetWindowText(), QStringLiteral("320X240"));
    // The device list is filled before the current device is asked for, and the size is set before
    // the camera goes on. Taking the log here also leaves it empty for the first step.
    EXPECT_EQ(Engine().Take(),
              QStringList({"DeviceCount()", "DeviceName(0)", "DeviceName(1)", "DeviceName(2)", "Device()",
                           "SetCaptureSize(320,240)", "SetCameraOn(true)", "SetOpened(true)",
                           "SetPictureShown(true)"}));
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("Camera Manager"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_CAMERA_GROUP), QStringLiteral("Camera Infomation"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_RATE_LABEL), QStringLiteral("Frame Rate"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_FORMAT_LABEL), QStringLiteral("Video Format"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_CAPTURE_FILE), QStringLiteral("Capture File"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_START_CAPTURE), QStringLiteral("Start Capture"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_AVI_VIEWER), QStringLiteral("AVI Viewer"));
    EXPECT_EQ(d.GetDlgItemText(IDCANCEL), QStringLiteral("Exit"));
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_STATUS), QString());
    ExpectControlsInside(d);

    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act(d);
      // Take() has to run once per step, even for steps that expect no calls, or the leftovers
      // would be counted against the next one.
      EXPECT_EQ(Engine().Take(), step.calls);
      EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_START_CAPTURE), step.button);
      EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_STATUS), step.status);
      // After Exit the window is hidden and its timer is no longer asked about.
      if (d.IsWindowVisible()) {
        EXPECT_EQ(d.IsTimerRunning(Dlg::kStatusTimer), step.timer);
      }
    }
    EXPECT_EQ(d.CaptureFile, other);
    EXPECT_FALSE(d.IsWindowVisible());  // Exit ended it
  });
  EXPECT_EQ(cameraDialogs_, 1);
  // An engine removes itself from the list in its destructor, so an empty list proves that the
  // dialog released its engine.
  EXPECT_TRUE(setup_.alive.empty());
}

TEST_F(CameraManagerTest, TheLivePictureShowsTheLastFrameFed) {
  RunCameraManager([&](Dlg& d) {
    d.Widget()->grab();  // laid out and painted once
    CWnd* picture = d.GetDlgItem(Dlg::IDC_CAPTURE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture, &d.Capture());
    const QRect client = picture->Widget()->rect();
    // Before any frame has arrived the control paints black, which also shows that the colours
    // below come from the frames.
    EXPECT_EQ(picture->Widget()->grab().toImage().pixelColor(client.center()), QColor(Qt::black));

    QImage first(160, 120, QImage::Format_RGB32);
    first.fill(Qt::blue);
    QImage last(160, 120, QImage::Format_RGB32);
    last.fill(QColor(200, 30, 20));
    // A marker in the top left quarter: the picture is scaled to the whole client area.
    for (int y = 0; y < 60; ++y) {
      // 80 by 60 is a quarter of the 160 by 120 frame. If the picture were drawn unscaled or
      // upside down, the points sampled below would show the wrong colour.
      for (int x = 0; x < 80; ++x) last.setPixelColor(x, y, QColor(250, 250, 0));
    }
    // Feed calls the picture handler directly, so no event loop is needed between the two frames
    // and the grab.
    Engine().Feed(first);
    Engine().Feed(last);
    const QImage shown = picture->Widget()->grab().toImage();
    // The points at 1/4 and 3/4 are the middles of their quarters, far from the marker's edge,
    // where scaling may blend the two colours.
    EXPECT_EQ(shown.pixelColor(client.width() / 4, client.height() / 4), QColor(250, 250, 0));
    EXPECT_EQ(shown.pixelColor(client.width() * 3 / 4, client.height() * 3 / 4), QColor(200, 30, 20));
    // Two pixels from the far corner, to show that the picture reaches the edges of the control.
    EXPECT_EQ(shown.pixelColor(client.width() - 2, client.height() - 2), QColor(200, 30, 20));
    Shoot(d, QStringLiteral("camera-manager.png"));
  });
}

TEST_F(CameraManagerTest, AviViewerWithoutAFileOpensNothing) {
  RunCameraManager([&](Dlg& d) {
    ClickButton(d, Dlg::IDC_AVI_VIEWER);
    // Still just the manager's own engine: a viewer would have made a second one.
    EXPECT_EQ(setup_.alive.size(), 1u);
  });
  EXPECT_EQ(viewerDialogs_, 0);
}

// The second callback runs nested inside the press of the AVI Viewer button, while the manager's
// callback waits at that line.
TEST_F(CameraManagerTest, AviViewerPlaysTheCaptureFileWhileTheRecordingGoesOn) {
  const QString file = TempPath(QStringLiteral("clip.avi"));
  setup_.lastFrame = 9;
  bool viewed = false;
  RunCameraManager(
      [&](Dlg& d) {
        ChooseCaptureFile(d, file);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_FILE_NAME), file);
        ClickButton(d, Dlg::IDC_START_CAPTURE);
        // Drops the calls made by opening and starting, so the later Take() shows just what
        // happened while the viewer was open.
        Engine().Take();
        ClickButton(d, Dlg::IDC_AVI_VIEWER);
        // The viewer is modal, so its callback has finished by the time the click returns; this
        // catches a viewer that never opened.
        EXPECT_TRUE(viewed);
        // The recording was left alone.
        EXPECT_EQ(Engine().Take(), QStringList());
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_START_CAPTURE), QStringLiteral("Stop Capture"));
      },
      [&](CAVIViewDlg& v) {
        viewed = true;
        // Engine(1) would throw if the viewer had no engine of its own, so the count is asserted
        // first.
        ASSERT_EQ(setup_.alive.size(), 2u);
        FakeCaptureEngine& e = Engine(1);
        EXPECT_EQ(v.FileName, file);
        EXPECT_EQ(v.GetWindowText(), QStringLiteral("AVI Viewer"));
        EXPECT_EQ(v.GetDlgItemText(IDCANCEL), QStringLiteral("Exit"));
        ExpectControlsInside(v);
        // Opening the viewer touches no file; the file is opened by the first press of Play.
        EXPECT_EQ(e.Take(), QStringList());

        struct Step {
          const char* what;
          int button;
          // Set before the press because the step buttons count from the engine's frame: from 4,
          // one on shows 5; from 9, the last frame, it stays at 9; from 0, one back stays at 0.
          int current;  // the engine's frame before the press
          QStringList calls;
          // The viewer's own FrameIndex after the press. Stop sets it to 0 although the engine
          // stays at frame 9, and Play starts at 0 again even from frame 3.
          int index;
          bool timer;
        };
        const Step steps[] = {
            {"play", CAVIViewDlg::IDC_PLAY, 0, {"OpenFile(" + file + ")", "Play()"}, 0, true},
            {"one on", CAVIViewDlg::IDC_ON, 4, {"Pause()", "CurrentFrame()", "LastFrame()", "ShowFrame(5)"}, 5, true},
            {"one back", CAVIViewDlg::IDC_BACK, 5, {"Pause()", "CurrentFrame()", "ShowFrame(4)"}, 4, true},
            {"back at 0 stays", CAVIViewDlg::IDC_BACK, 0, {"Pause()", "CurrentFrame()", "ShowFrame(0)"}, 0, true},
            {"on at the last stays", CAVIViewDlg::IDC_ON, 9, {"Pause()", "CurrentFrame()", "LastFrame()", "ShowFrame(9)"},
             9, true},
            {"stop", CAVIViewDlg::IDC_STOP, 9, {"Pause()"}, 0, false},
            {"play opens the file again", CAVIViewDlg::IDC_PLAY, 3, {"OpenFile(" + file + ")", "Play()"}, 0, true},
        };
        for (const Step& step : steps) {
          SCOPED_TRACE(step.what);
          e.SetCurrentFrame(step.current);
          ClickButton(v, step.button);
          EXPECT_EQ(e.Take(), step.calls);
          EXPECT_EQ(v.FrameIndex, step.index);
          EXPECT_EQ(v.IsTimerRunning(CAVIViewDlg::kFrameTimer), step.timer);
        }
        // The timer reads the frame shown.
        e.SetCurrentFrame(7);
        EXPECT_TRUE(WaitFor([&] { return v.FrameIndex == 7; }));
        // The picture of the frame shown fills the viewer's control.
        QImage frame(160, 120, QImage::Format_RGB32);
        frame.fill(QColor(30, 140, 60));
        // Reaches the control because the fake starts with its picture shown, and the viewer makes
        // no SetPictureShown call.
        e.Feed(frame);
        CWnd* picture = v.GetDlgItem(CAVIViewDlg::IDC_PICTURE);
        ASSERT_EQ(picture, &v.Capture());
        const QImage shown = picture->Widget()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(30, 140, 60));
        Shoot(v, QStringLiteral("avi-viewer-fake.png"));
        // The wait above let the timer log its reads; they are dropped so that the log below
        // begins at the closing.
        e.Take();
        // Enter does nothing; Exit stops and closes.
        v.OnCommand(IDOK, BN_CLICKED);
        EXPECT_TRUE(v.IsWindowVisible());
        ClickButton(v, IDCANCEL);
        EXPECT_FALSE(v.IsWindowVisible());
        // The engine can still be read here although the window is hidden: the viewer is destroyed
        // after this callback returns.
        QStringList calls = e.Take();
        calls.removeAll(QStringLiteral("CurrentFrame()"));  // the timer's reads
        EXPECT_EQ(calls, QStringList({"Pause()", "CloseFile()"}));
      });
  EXPECT_EQ(viewerDialogs_, 1);
}

TEST_F(CameraManagerTest, MyCameraManagerRunsTheCameraManagerWithTheHostAsParent) {
  RunCameraManager([&](Dlg& d) {
    EXPECT_EQ(d.Widget()->parentWidget(), &host_);
    EXPECT_TRUE(d.IsWindowVisible());
  });
  EXPECT_EQ(cameraDialogs_, 1);
}

TEST_F(CameraManagerTest, EscapeEndsLikeExit) {
  RunCameraManager([&](Dlg& d) {
    Engine().Take();
    QTest::keyClick(d.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(d.IsWindowVisible());
    // No recording runs, so IsCapturing() answers false and no StopCapture() follows, unlike the
    // Exit step in the table above.
    EXPECT_EQ(Engine().Take(), QStringList({"IsCapturing()", "SetPictureShown(false)", "SetCameraOn(false)"}));
  });
}

class KoreanCameraManagerTest : public CameraManagerTest {
 protected:
  // CameraTest::SetUp passes this to Start, so the language is fixed before a dialog is made. The
  // devices from CameraManagerTest::SetUp stay the same.
  int Language() const override { return 1042; }
};

TEST_F(KoreanCameraManagerTest, TextsComeFromTheLanguageTable) {
  RunCameraManager(
      [&](Dlg& d) {
        EXPECT_EQ(d.GetWindowText(), QString::fromUtf8("\xEC\xB9\xB4\xEB\xA9\x94\xEB\x9D\xBC \xEA\xB4\x80\xEB\xA6\xAC\xEC\x9E\x90"));
        EXPECT_NE(d.GetDlgItemText(Dlg::IDC_START_CAPTURE), QStringLiteral("Start Capture"));
        ExpectControlsInside(d);
        ChooseCaptureFile(d, TempPath(QStringLiteral("clip.avi")));
        ClickButton(d, Dlg::IDC_START_CAPTURE);
        QImage frame(160, 120, QImage::Format_RGB32);
        frame.fill(QColor(40, 90, 160));
        Engine().Feed(frame);
        Engine().SetRecorded(2500);
        // Only the end is compared, since the words before the seconds depend on the language:
        // 2500 ms gives 2.50.
        EXPECT_TRUE(WaitFor([&] { return d.GetDlgItemText(Dlg::IDC_STATUS).endsWith(QStringLiteral("2.50")); }));
        Shoot(d, QStringLiteral("camera-manager-1042.png"));
        ClickButton(d, Dlg::IDC_AVI_VIEWER);
      },
      [&](CAVIViewDlg& v) {
        EXPECT_EQ(v.GetWindowText(), QString::fromUtf8("AVI \xEB\xB3\xB4\xEA\xB8\xB0"));
        Shoot(v, QStringLiteral("avi-viewer-1042.png"));
      });
  EXPECT_EQ(viewerDialogs_, 1);
}

TEST(CaptureStatusText, CountsAndSecondsAsThe32BitFloatShowsThem) {
  struct Case {
    int frames, dropped, ms, recording;
    const char* text;
  };
  // The seconds go through a 32-bit float before rounding to two places. 0.045 becomes slightly
  // more than 0.045 and rounds to 0.05. Near 2147483 floats are 0.25 apart, so 2147483.647 becomes
  // 2147483.75. With the recording flag at 0 the counts are ignored and the idle text stands
  // alone.
  const Case cases[] = {
      {3, 0, 1500, 1, "Captruing... 3 (0 dropped) 1.50"},
      {0, 0, 45, 1, "Captruing... 0 (0 dropped) 0.05"},  // as a double it would be 0.04
      {120, 2, 4005, 1, "Captruing... 120 (2 dropped) 4.01"},
      {7, 0, 0, 1, "Captruing... 7 (0 dropped) 0.00"},
      {2147483647, 5, 2147483647, 1, "Captruing... 2147483647 (5 dropped) 2147483.75"},
      {3, 0, 1500, 0, "No capturing!!!"},
  };
  // A lambda because the same cases run twice, first under the locale the test started with and
  // then under one with a decimal comma; the point must stay a point in both.
  const auto check = [&] {
    for (const Case& c : cases) {
      CaptureStatistics s;
      // Slots 2 to 5 hold frames, dropped frames, milliseconds and the recording flag, the same
      // places that FakeCaptureEngine::Statistics fills.
      s.Values[2] = c.frames;
      s.Values[3] = c.dropped;
      s.Values[4] = c.ms;
      s.Values[5] = c.recording;
      EXPECT_EQ(CaptureStatusText(s, QStringLiteral("Captruing..."), QStringLiteral("dropped"),
                                  QStringLiteral("No capturing!!!")),
                QString::fromLatin1(c.text));
    }
  };
  check();
  const testsupport::CommaLocale comma;
  // The first check has already run by now, so its failures still count when the second half is
  // skipped.
  if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale could be had";
  check();
}

TEST(CameraLists, RatesAndSizesByEntry) {
  const double rates[] = {10, 15, 20, 25, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CameraFrameRate(i), rates[i]);
  // An index outside the list gives the first rate: -1, which a list without a selection reports,
  // and 5, one past the end.
  EXPECT_EQ(CameraFrameRate(-1), 10.0);
  EXPECT_EQ(CameraFrameRate(5), 10.0);
  EXPECT_EQ(CameraCaptureSize(0), QSize(160, 120));
  EXPECT_EQ(CameraCaptureSize(1), QSize(320, 240));
  EXPECT_EQ(CameraCaptureSize(2), QSize(640, 480));
  // Sizes fall back in the same way, to the first entry.
  EXPECT_EQ(CameraCaptureSize(-1), QSize(160, 120));
}

}  // namespace
}  // namespace tessaro::test
