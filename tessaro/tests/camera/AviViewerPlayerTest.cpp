// The AVI Viewer on Qt Multimedia's player with a clip the test makes (20 frames of
// 100 ms, 160 x 120, motion JPEG), and the player on damaged and foreign files.
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <chrono>

#include "platform/VideoCapture.h"
#include "tessaro/tests/camera/CameraFixture.h"
#include "tools/testsupport/ChildProcess.h"

namespace tessaro::test {
namespace {

using namespace platform;

class AviViewerPlayerTest : public CameraTest {
 public:
  static void SetUpTestSuite() {
    clips_ = new QTemporaryDir;
    clip_ = clips_->filePath(QStringLiteral("clip.avi"));
    QByteArray output;
    made_ = testsupport::RunProgram(QStringLiteral("gst-launch-1.0"),
                                    {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=20"),
                                     QStringLiteral("!"),
                                     QStringLiteral("video/x-raw,width=160,height=120,framerate=10/1"),
                                     QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"),
                                     QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
                                     QStringLiteral("location=") + clip_},
                                    std::chrono::seconds(60), &output) == 0 &&
            QFileInfo(clip_).size() > 0;
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }

 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ASSERT_TRUE(made_) << "gst-launch-1.0 (gstreamer1.0-tools) made no clip";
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
  static QString clip_;
  static bool made_;
};

QTemporaryDir* AviViewerPlayerTest::clips_ = nullptr;
QString AviViewerPlayerTest::clip_;
bool AviViewerPlayerTest::made_ = false;

TEST_F(AviViewerPlayerTest, PlayMovesTheFrameAndTheStepsMoveOneFrame) {
  RunViewer(clip_, [&](CAVIViewDlg& v) {
    CVideocapxctrl& c = v.Capture();
    auto shows = [&](int frame) { return WaitFor([&] { return c.GetCurrentFrame() == frame; }); };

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
    ASSERT_TRUE(WaitFor([&] { return v.FrameIndex >= 10; })) << v.FrameIndex << " of " << c.GetLastFrame() << " shown " << c.GetCurrentFrame();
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
        EXPECT_TRUE(WaitFor([&] { return v.Capture().GetCurrentFrame() == v.FrameIndex; }));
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

}  // namespace
}  // namespace tessaro::test
