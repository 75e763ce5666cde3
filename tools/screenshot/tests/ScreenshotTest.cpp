// The logger on a virtual X server, pictured by the screenshot tool: the picture has the
// screen's size, and the skin and every part shown at the start sit where the design puts
// them (their marker blocks), with the frame each part starts in. Glyphs are not compared.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tools/picturegen/LoggerPictures.h"

namespace {

using picturegen::FindLoggerPicture;
using picturegen::MarkerColour;

struct Part {
  int id;
  int x, y, w, h;
  bool shown;
};

// The parts at the start: buttons, tools, modes, mascot and dial in frame 0, Start and
// Clear shown, Collect, Replay and the sensor labels hidden.
const Part kParts[] = {
    {132, 23, 9, 53, 51, true},  {133, 81, 9, 53, 51, true},    {134, 139, 9, 53, 51, true},
    {135, 197, 9, 53, 51, true}, {136, 255, 9, 53, 51, true},   {137, 313, 9, 53, 51, true},
    {139, 716, 15, 40, 37, true}, {150, 45, 140, 24, 21, true}, {151, 45, 165, 24, 21, true},
    {152, 45, 190, 24, 21, true}, {153, 45, 215, 24, 21, true}, {140, 38, 356, 30, 28, false},
    {143, 38, 450, 30, 28, false}, {144, 73, 544, 68, 24, true}, {147, 283, 544, 68, 24, true},
    {149, 366, 558, 104, 36, true}, {149, 474, 558, 104, 36, true}, {149, 582, 558, 104, 36, false},
    {138, 2, 480, 71, 118, true},  {154, 26, 68, 56, 56, true},
};

TEST(ScreenshotTest, TheLoggersWindowOnAVirtualXServer) {
  if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
    GTEST_SKIP() << "xvfb-run is not installed (install-deps.sh installs it)";
  }
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("quillet.png"));
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedChannels);
  tool.start(QStringLiteral(QUILLET_SCREENSHOT), {png, QStringLiteral("1024x768")});
  ASSERT_TRUE(tool.waitForFinished(150000));
  ASSERT_EQ(tool.exitCode(), 0) << "the tool failed, or the logger did not end cleanly";
  const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(1024, 768));
  // The skin's marker gives the client's place on the screen.
  const QRgb skinMarker = MarkerColour(131, 0).rgb();
  QPoint marker(-1, -1);
  for (int y = 0; y < shot.height() && marker.x() < 0; ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if ((shot.pixel(x, y) | 0xFF000000u) == skinMarker) {
        marker = QPoint(x, y);
        break;
      }
    }
  }
  ASSERT_GE(marker.x(), 0) << "no skin on the screen";
  const QPoint origin = marker - FindLoggerPicture(131)->Marker.topLeft();
  for (const Part& p : kParts) {
    const auto* pic = FindLoggerPicture(p.id);
    const int fw = pic->Width / pic->Frames;
    // At the client's first size of 799 x 599 a design unit is a pixel.
    const QPoint spot = origin + QPoint(p.x + (pic->Marker.x() + pic->Marker.width() / 2) * p.w / fw,
                                        p.y + (pic->Marker.y() + pic->Marker.height() / 2) * p.h / pic->Height);
    const bool found = (shot.pixel(spot) | 0xFF000000u) == MarkerColour(p.id, 0).rgb();
    EXPECT_EQ(found, p.shown) << "picture " << p.id << " at " << p.x << "," << p.y;
  }
}

}  // namespace
