// The engine over Qt Multimedia on a machine without a camera, and its frame arithmetic:
// the AVI main header read with bounds, frame numbers within 0..last.
#include <QByteArray>
#include <QFile>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QtEndian>

#include <climits>

#include "platform/VideoCapture.h"
#include "platform/windows/Static.h"
#include "tessaro/tests/camera/CameraFixture.h"

namespace tessaro::test {
namespace {

using namespace platform;

// A RIFF AVI image: the header list with a main header of `usPerFrame`, after `before`
// other chunks.
QByteArray Avi(quint32 usPerFrame, int before = 0, int headerLength = 56) {
  auto le32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  QByteArray body = "AVI ";
  for (int i = 0; i < before; ++i) body += "JUNK" + le32(3) + QByteArray(4, 'x');  // odd length, padded
  QByteArray avih = le32(usPerFrame) + QByteArray(headerLength - 4, '\0');
  QByteArray hdrl = "hdrl" + QByteArray("avih") + le32(quint32(headerLength)) + avih;
  body += "LIST" + le32(quint32(hdrl.size())) + hdrl;
  body += "LIST" + le32(4) + QByteArray("movi");
  return "RIFF" + le32(quint32(body.size())) + body;
}

TEST(AviHeader, FrameDurationReadWithBounds) {
  EXPECT_EQ(AviFrameDuration(Avi(100000)), 100000);
  EXPECT_EQ(AviFrameDuration(Avi(33333, 2)), 33333);
  EXPECT_EQ(AviFrameDuration(Avi(0)), 0);
  EXPECT_EQ(AviFrameDuration(Avi(0xFFFFFFFFu)), 0xFFFFFFFFLL);
  const QByteArray whole = Avi(40000);
  // Cut anywhere before the value's end: no header, no read past the end.
  const qsizetype valueEnd = whole.indexOf("avih") + 12;
  for (qsizetype n = 0; n < valueEnd; ++n) EXPECT_EQ(AviFrameDuration(whole.left(n)), 0) << n;
  EXPECT_EQ(AviFrameDuration(whole.left(valueEnd)), 40000);
  // Damaged: not RIFF, not AVI, a chunk length that points far beyond, a header too short.
  QByteArray notRiff = whole;
  notRiff[0] = 'X';
  EXPECT_EQ(AviFrameDuration(notRiff), 0);
  QByteArray wave = whole;
  wave.replace(8, 4, "WAVE");
  EXPECT_EQ(AviFrameDuration(wave), 0);
  QByteArray huge = Avi(40000, 1);
  qToLittleEndian<quint32>(0xFFFFFFF0u, huge.data() + 16);  // the junk chunk's length
  EXPECT_EQ(AviFrameDuration(huge), 0);
  QByteArray hugeList = whole;
  qToLittleEndian<quint32>(0xFFFFFFF0u, hugeList.data() + 16);  // the header list's length
  EXPECT_EQ(AviFrameDuration(hugeList), 40000);
  EXPECT_EQ(AviFrameDuration(Avi(40000, 0, 2)), 0);
  EXPECT_EQ(AviFrameDuration(QByteArray("text that is no video at all")), 0);
  EXPECT_EQ(ReadAviFrameDuration(QStringLiteral("/nonexistent/clip.avi")), 0);
}

TEST(AviFrames, NumbersStayWithinTheClip) {
  // (duration ms, frame µs) -> last frame
  const struct {
    qint64 ms, us;
    int last;
  } lasts[] = {
      {2000, 100000, 19}, {1000, 100000, 9},  {0, 100000, 0},      {2000, 0, 0},          {-5, 100000, 0},
      {2000, -1, 0},      {2000, 0xFFFFFFFFLL, 0}, {LLONG_MAX, 1, INT_MAX}, {LLONG_MAX, 100000, INT_MAX},
      {1999, 100000, 18}, {2000, 33333, 59},
  };
  for (const auto& c : lasts) EXPECT_EQ(LastFrameOf(c.ms, c.us), c.last) << c.ms << " ms, " << c.us << " us";

  // (stamp µs, frame µs, last) -> frame
  const struct {
    qint64 stamp, us;
    int last, frame;
  } frames[] = {
      {0, 100000, 19, 0},       {99999, 100000, 19, 0}, {100000, 100000, 19, 1}, {1950000, 100000, 19, 19},
      {5000000, 100000, 19, 19}, {-1, 100000, 19, 0},    {700000, 0, 19, 0},       {700000, 100000, 0, 0},
      {LLONG_MAX, 1, INT_MAX, INT_MAX},
  };
  for (const auto& c : frames) EXPECT_EQ(FrameAtTime(c.stamp, c.us, c.last), c.frame) << c.stamp;

  // The middle of a frame lies in that frame.
  for (int n : {0, 1, 5, 19}) {
    EXPECT_EQ(FrameMiddleMs(n, 100000), n * 100 + 50);
    EXPECT_EQ(FrameAtTime(FrameMiddleMs(n, 33333) * 1000, 33333, 59), n);
  }
  EXPECT_EQ(FrameMiddleMs(INT_MAX, 0xFFFFFFFFLL), (INT_MAX * 0xFFFFFFFFLL + 0x7FFFFFFFLL) / 1000);
  EXPECT_EQ(FrameMiddleMs(INT_MAX, LLONG_MAX / 2), LLONG_MAX / 1000);  // saturates
  EXPECT_EQ(FrameMiddleMs(3, 0), 0);
}

bool HasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }

TEST(MultimediaEngine, WithoutACameraNothingStarts) {
  if (HasCamera()) GTEST_SKIP() << "a camera is present";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString readOnly = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString files[] = {
      dir.filePath(QStringLiteral("capture.avi")),
      dir.filePath(QStringLiteral("missing/folder/capture.avi")),
      readOnly + QStringLiteral("/capture.avi"),
      dir.filePath(QString::fromUtf8("\xEC\xB9\xB4\xEB\xA9\x94\xEB\x9D\xBC \xC3\xA9t\xC3\xA9.avi")),
      QString(),
  };
  VideoCapture video;
  EXPECT_TRUE(video.DeviceNames().isEmpty());
  video.SetDevice(0);
  video.SetDevice(-1);
  EXPECT_EQ(video.Device(), 0);
  video.SetCaptureSize(640, 480);
  video.SetFrameRate(30.0);
  video.SetCameraActive(true);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    video.SetCaptureFile(file);
    EXPECT_FALSE(video.StartRecording());
    EXPECT_FALSE(video.LastError().isEmpty());
    EXPECT_FALSE(video.IsRecording());
    const RecordingStatistics s = video.Statistics();
    EXPECT_FALSE(s.Recording);
    EXPECT_EQ(s.Frames, 0);
    video.StopRecording();
    EXPECT_FALSE(QFileInfo::exists(file));
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class RealCameraManagerTest : public CameraTest {};

TEST_F(RealCameraManagerTest, WithoutACameraTheListIsEmptyAndAStartPlainlyFails) {
  if (HasCamera()) GTEST_SKIP() << "a camera is present";
  const QString file = TempPath(QStringLiteral("capture.avi"));
  RunCameraManager([&](CCameraDlg& d) {
    auto* devices = d.GetDlgItem<CComboBox>(CCameraDlg::IDC_DEVICE);
    EXPECT_EQ(devices->GetCount(), 0);
    EXPECT_EQ(d.Capture().GetDeviceCount(), 0);
    d.SendCommand(CCameraDlg::IDC_DEVICE, CBN_SELENDOK);  // does nothing
    PickEntry(d, CCameraDlg::IDC_VIDEO_FORMAT, 2);
    PickEntry(d, CCameraDlg::IDC_FRAME_RATE, 1);
    ChooseCaptureFile(d, file);
    ClickButton(d, CCameraDlg::IDC_START_CAPTURE);
    EXPECT_EQ(d.GetDlgItemText(CCameraDlg::IDC_START_CAPTURE), QStringLiteral("Start Capture"));
    EXPECT_EQ(d.GetDlgItemText(CCameraDlg::IDC_STATUS), QStringLiteral("No capturing!!!"));
    EXPECT_FALSE(d.IsTimerRunning(CCameraDlg::kStatusTimer));
    EXPECT_FALSE(d.Capture().IsCapturing());
    EXPECT_TRUE(d.Capture().Picture().isNull());
    Shoot(d, QStringLiteral("camera-manager-no-camera.png"));
    ClickButton(d, platform::IDCANCEL);
    EXPECT_FALSE(d.IsWindowVisible());
  });
  EXPECT_EQ(cameraDialogs_, 1);
  EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
}  // namespace tessaro::test
