// The AVI Viewer on Qt Multimedia's player with clips the test makes (20 frames of
// 100 ms, 160 x 120, VP8 and motion JPEG), and the player on damaged and foreign files.
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <map>
#include <random>

#include "platform/VideoCapture.h"
#include "tessaro/tests/camera/CameraFixture.h"
#include "tessaro/tests/camera/GuiWatchdog.h"
#include "tessaro/tests/camera/TestClips.h"

namespace tessaro::test {
namespace {

using namespace platform;

class AviViewerPlayerTest : public CameraTest {
 public:
  static void SetUpTestSuite() {
    clips_ = new QTemporaryDir;
    for (ClipCodec codec : {ClipCodec::Vp8, ClipCodec::MotionJpeg}) {
      const QString path = clips_->filePath(QStringLiteral("%1.avi").arg(QLatin1String(ClipCodecName(codec))));
      if (MakeClip(path, codec)) made_[codec] = path;
    }
    if (made_.count(ClipCodec::MotionJpeg) != 0) clip_ = made_.at(ClipCodec::MotionJpeg);
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
    made_.clear();
  }

 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ASSERT_EQ(made_.size(), 2u) << "gst-launch-1.0 (gstreamer1.0-tools) made no clip";
  }

  // The viewer on `file`, handed to `use` while it runs; Exit afterwards when still open.
  int RunViewer(const QString& file, const std::function<void(CAVIViewDlg&)>& use) {
    CAVIViewDlg viewer;
    viewer.FileName = file;
    const platform::ScopedModalHook hook([&](platform::CDialog& d) {
      auto* v = dynamic_cast<CAVIViewDlg*>(&d);
      ASSERT_NE(v, nullptr);
      use(*v);
      if (v->IsWindowVisible()) ClickButton(*v, platform::IDCANCEL);
    });
    return viewer.DoModal();
  }

  // A copy of the clip changed by `change`.
  QString Variant(const QString& name, const std::function<void(QByteArray&)>& change) {
    QFile in(clip_);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    change(bytes);
    const QString path = TempPath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }

  static QTemporaryDir* clips_;
  static std::map<ClipCodec, QString> made_;
  static QString clip_;  // motion JPEG
};

QTemporaryDir* AviViewerPlayerTest::clips_ = nullptr;
std::map<ClipCodec, QString> AviViewerPlayerTest::made_;
QString AviViewerPlayerTest::clip_;

// The same on each codec's clip.
class AviViewerCodecTest : public AviViewerPlayerTest, public ::testing::WithParamInterface<ClipCodec> {
 protected:
  QString Clip() const { return made_.at(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Codecs, AviViewerCodecTest, ::testing::Values(ClipCodec::Vp8, ClipCodec::MotionJpeg),
                         [](const ::testing::TestParamInfo<ClipCodec>& info) { return ClipCodecName(info.param); });

TEST_P(AviViewerCodecTest, PlayMovesTheFrameAndTheStepsMoveOneFrame) {
  RunViewer(Clip(), [&](CAVIViewDlg& v) {
    CVideocapxctrl& c = v.Capture();
    auto shows = [&](int frame) { return WaitFor([&] { return c.Engine().ShownFrame() == frame; }); };

    ClickButton(v, CAVIViewDlg::IDC_PLAY);
    EXPECT_TRUE(v.IsTimerRunning(CAVIViewDlg::kFrameTimer));
    ASSERT_TRUE(WaitFor([&] { return v.FrameIndex >= 3; }));  // the timer follows the picture
    EXPECT_FALSE(c.Picture().isNull());
    Shoot(v, QStringLiteral("avi-viewer.png"));

    // Stop pauses where it is: the next frame is the one after the picture shown.
    ClickButton(v, CAVIViewDlg::IDC_STOP);
    EXPECT_EQ(v.FrameIndex, 0);
    EXPECT_FALSE(v.IsTimerRunning(CAVIViewDlg::kFrameTimer));
    ClickButton(v, CAVIViewDlg::IDC_ON);
    const int next = v.FrameIndex;
    EXPECT_GE(next, 4);
    ASSERT_TRUE(shows(next));
    ClickButton(v, CAVIViewDlg::IDC_ON);
    EXPECT_EQ(v.FrameIndex, next + 1);
    ASSERT_TRUE(shows(next + 1));
    ClickButton(v, CAVIViewDlg::IDC_BACK);
    EXPECT_EQ(v.FrameIndex, next);
    ASSERT_TRUE(shows(next));
    EXPECT_EQ(c.GetLastFrame(), 19);

    // Back to the first frame, and "<<" there stays.
    for (int guard = 0; guard < 25 && c.GetCurrentFrame() > 0; ++guard) {
      ClickButton(v, CAVIViewDlg::IDC_BACK);
      ASSERT_TRUE(shows(v.FrameIndex));
    }
    ASSERT_EQ(c.GetCurrentFrame(), 0);
    ClickButton(v, CAVIViewDlg::IDC_BACK);
    EXPECT_EQ(v.FrameIndex, 0);
    EXPECT_TRUE(shows(0));

    // Played on and stepped to the last frame, ">>" stays there. (A loaded machine may
    // drop late frames while playing, so the end is reached by steps.)
    ClickButton(v, CAVIViewDlg::IDC_PLAY);
    ASSERT_TRUE(WaitFor([&] { return v.FrameIndex >= 10; })) << v.FrameIndex << " of " << c.GetLastFrame();
    for (int guard = 0; guard < 25 && c.GetCurrentFrame() < 19; ++guard) {
      ClickButton(v, CAVIViewDlg::IDC_ON);
      ASSERT_TRUE(shows(v.FrameIndex));
    }
    ASSERT_EQ(c.GetCurrentFrame(), 19);
    ClickButton(v, CAVIViewDlg::IDC_ON);
    EXPECT_EQ(v.FrameIndex, 19);
    EXPECT_TRUE(shows(19));
    ClickButton(v, CAVIViewDlg::IDC_ON);
    EXPECT_EQ(v.FrameIndex, 19);
    ClickButton(v, CAVIViewDlg::IDC_BACK);
    EXPECT_EQ(v.FrameIndex, 18);
    EXPECT_TRUE(shows(18));
  });
}

TEST_F(AviViewerPlayerTest, ExitWhilePlaying) {
  const int code = RunViewer(clip_, [&](CAVIViewDlg& v) {
    ClickButton(v, CAVIViewDlg::IDC_PLAY);
    ASSERT_TRUE(WaitFor([&] { return v.FrameIndex >= 1; }));
    ClickButton(v, platform::IDCANCEL);
    EXPECT_FALSE(v.IsWindowVisible());
  });
  EXPECT_EQ(code, platform::IDCANCEL);
}

TEST_F(AviViewerPlayerTest, TheCameraManagerViewerPlaysTheCaptureFile) {
  bool viewed = false;
  RunCameraManager(
      [&](CCameraDlg& d) {
        ChooseCaptureFile(d, clip_);
        ClickButton(d, CCameraDlg::IDC_AVI_VIEWER);
      },
      [&](CAVIViewDlg& v) {
        viewed = true;
        ClickButton(v, CAVIViewDlg::IDC_PLAY);
        EXPECT_TRUE(WaitFor([&] { return v.FrameIndex >= 2; }));
        ClickButton(v, CAVIViewDlg::IDC_ON);
        EXPECT_TRUE(WaitFor([&] { return v.Capture().Engine().ShownFrame() == v.FrameIndex; }));
      });
  EXPECT_TRUE(viewed);
}

TEST_F(AviViewerPlayerTest, BadFilesPlayNothingWrong) {
  auto setHeader = [](qsizetype field, quint32 value) {
    return [=](QByteArray& b) {
      const qsizetype avih = b.indexOf("avih");
      ASSERT_GE(avih, 0);
      qToLittleEndian(value, b.data() + avih + 8 + field);
    };
  };
  const struct Case {
    QString file;
    int last;  // the player reports the cut clip with its shorter duration
  } cases[] = {
      {TempPath(QStringLiteral("missing.avi")), 0},
      {Variant(QStringLiteral("empty.avi"), [](QByteArray& b) { b.clear(); }), 0},
      {Variant(QStringLiteral("text.avi"), [](QByteArray& b) { b = "This is a letter, not a video.\n"; }), 0},
      {Variant(QStringLiteral("half.avi"), [](QByteArray& b) { b.truncate(b.size() / 2); }), 9},
      {Variant(QStringLiteral("no-duration.avi"), setHeader(0, 0)), 0},
      {Variant(QStringLiteral("huge-duration.avi"), setHeader(0, 0xFFFFFFFFu)), 0},
      {Variant(QStringLiteral("no-frames.avi"), setHeader(16, 0)), 19},
      {Variant(QStringLiteral("huge-frames.avi"), setHeader(16, 0xFFFFFFFFu)), 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    VideoCapture video;
    video.OpenClip(c.file);
    video.Play();
    EXPECT_TRUE(WaitFor([&] { return video.ClipSettled(); }, 20000));
    const int last = video.LastFrame();
    EXPECT_EQ(last, c.last);
    for (int frame : {-5, 0, 3, last, last + 1, INT_MAX}) {
      video.ShowFrame(frame);
      const int current = video.CurrentFrame();
      EXPECT_GE(current, 0);
      EXPECT_LE(current, last);
    }
    video.Pause();
    video.CloseClip();
    EXPECT_EQ(video.CurrentFrame(), 0);
  }
  // The viewer on the worst of them: every button, no crash, frame 0.
  for (const Case& c : {cases[0], cases[2], cases[4]}) {
    RunViewer(c.file, [&](CAVIViewDlg& v) {
      for (int id : {CAVIViewDlg::IDC_PLAY, CAVIViewDlg::IDC_ON, CAVIViewDlg::IDC_BACK, CAVIViewDlg::IDC_STOP,
                     CAVIViewDlg::IDC_PLAY}) {
        ClickButton(v, id);
        EXPECT_EQ(v.FrameIndex, 0);
      }
    });
  }
}

// Steps pressed before the picture of the step before has come each move one frame on
// from the frame that step asked for.
TEST_P(AviViewerCodecTest, QuickStepsEachMoveOneFrame) {
  RunViewer(Clip(), [&](CAVIViewDlg& v) {
    CVideocapxctrl& c = v.Capture();
    auto shows = [&](int frame) { return WaitFor([&] { return c.Engine().ShownFrame() == frame; }); };
    // Presses in a row, without the event loop between them: no picture comes meanwhile.
    auto press = [&](int id, std::initializer_list<int> indexes) {
      for (int index : indexes) {
        ClickButton(v, id);
        EXPECT_EQ(v.FrameIndex, index);
      }
    };
    // While it plays, the first step pauses at the picture shown and goes back from it.
    ClickButton(v, CAVIViewDlg::IDC_PLAY);
    ASSERT_TRUE(WaitFor([&] { return v.FrameIndex >= 2; }));
    ClickButton(v, CAVIViewDlg::IDC_BACK);
    const int first = v.FrameIndex;
    ASSERT_GE(first, 1);
    for (int n = 1; n <= first + 2; ++n) {
      ClickButton(v, CAVIViewDlg::IDC_BACK);
      EXPECT_EQ(v.FrameIndex, std::max(first - n, 0));
    }
    EXPECT_TRUE(shows(0));
    press(CAVIViewDlg::IDC_ON, {1, 2, 3, 4, 5});
    // The frame timer, still running, reads the frame asked for.
    v.OnTimer(CAVIViewDlg::kFrameTimer);
    EXPECT_EQ(v.FrameIndex, 5);
    EXPECT_TRUE(shows(5));
    press(CAVIViewDlg::IDC_BACK, {4, 3, 2});
    EXPECT_TRUE(shows(2));
    press(CAVIViewDlg::IDC_ON, {3, 4});
    press(CAVIViewDlg::IDC_BACK, {3});
    EXPECT_TRUE(shows(3));
    // On past the last frame.
    for (int n = 1; n <= 20; ++n) {
      ClickButton(v, CAVIViewDlg::IDC_ON);
      EXPECT_EQ(v.FrameIndex, std::min(3 + n, 19));
    }
    EXPECT_TRUE(shows(19));
    EXPECT_EQ(v.FrameIndex, 19);
  });
}

// Each opening plays the clip from its start, also after the clip has ended and while it
// plays.
TEST_P(AviViewerCodecTest, EachOpeningPlaysTheClip) {
  VideoCapture video;
  video.SetPictureHandler([](const QImage&) {});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    video.OpenClip(Clip());
    video.Play();
    ASSERT_TRUE(WaitFor([&] { return video.ClipSettled(); }, 20000));
    EXPECT_GE(video.ShownFrame(), 10);  // not an end reported at once
    EXPECT_EQ(video.LastFrame(), 19);
  }
  video.OpenClip(Clip());
  video.Play();
  ASSERT_TRUE(WaitFor([&] { return video.ShownFrame() >= 3; }));
  video.OpenClip(Clip());
  video.Play();
  ASSERT_TRUE(WaitFor([&] { return video.ClipSettled(); }, 20000));
  EXPECT_GE(video.ShownFrame(), 10);
}

// Play pressed over and over at a user's pace, with steps between some presses: every
// press reopens the file, and none may hang the GUI thread.
TEST_P(AviViewerCodecTest, PlayPressedOverAndOverNeverHangs) {
  GuiWatchdog watchdog(std::chrono::seconds(5));
  std::mt19937 random(3112);  // the same presses and pauses on every run
  std::uniform_int_distribution<int> pauseMs(50, 1000);
  std::uniform_int_distribution<int> stepKind(0, 2);  // none, ">>", "<<"
  std::uniform_int_distribution<int> stepCount(1, 3);
  RunViewer(Clip(), [&](CAVIViewDlg& v) {
    auto press = [&](int id, const char* name, int round) {
      watchdog.Doing(std::string("pressing ") + name + " in round " + std::to_string(round));
      ClickButton(v, id);
      watchdog.Doing("waiting after a press");
    };
    // The user's pause: the event loop runs meanwhile.
    auto pause = [&] { WaitFor([] { return false; }, pauseMs(random)); };
    for (int round = 0; round < 30; ++round) {
      press(CAVIViewDlg::IDC_PLAY, "Play", round);
      EXPECT_EQ(v.FrameIndex, 0);
      pause();
      if (const int kind = stepKind(random); kind != 0) {
        for (int n = stepCount(random); n > 0; --n) {
          press(kind == 1 ? CAVIViewDlg::IDC_ON : CAVIViewDlg::IDC_BACK, kind == 1 ? ">>" : "<<", round);
          EXPECT_GE(v.FrameIndex, 0);
          EXPECT_LE(v.FrameIndex, 19);
          pause();
        }
      }
    }
    // Afterwards the viewer still plays.
    press(CAVIViewDlg::IDC_PLAY, "Play", 30);
    EXPECT_TRUE(WaitFor([&] { return v.FrameIndex >= 3; })) << v.FrameIndex;
    watchdog.Doing("leaving the viewer");
  });
  watchdog.Doing("after the viewer");
}

}  // namespace
}  // namespace tessaro::test
