// The logger on a virtual X server, pictured by the screenshot tool: the picture has the
// screen's size, and the skin and every part shown at the start sit where the design puts
// them, with the frame each part starts in (the frames themselves are found there).
// Glyphs are not compared.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "quillet/QuilletView.h"
#include "quillet/SkinPictures.h"
#include "quillet/tests/SkinPixels.h"
#include "tools/screenshot/FindPicture.h"

namespace {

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
  // A piece of the skin that nothing covers gives the client's place on the screen; at
  // the client's first size of 799 x 599 a design unit is a pixel.
  const QSize client(quillet::CQuilletView::kDesignWidth, quillet::CQuilletView::kDesignHeight);
  const QImage& skin = quillet::SkinPictures::Instance().Picture(131);
  ASSERT_EQ(skin.size(), client);
  const QPoint logo = screenshot::FindPicture(shot, skin.copy(screenshot::kSkinLogo));
  ASSERT_GE(logo.x(), 0) << "no skin on the screen";
  const QPoint origin = logo - screenshot::kSkinLogo.topLeft();
  for (const Part& p : kParts) {
    const QRect target = quillet::CQuilletView::ScalePart(p.x, p.y, p.w, p.h, client);
    EXPECT_EQ(quillet_test::FramesShown(shot, origin, p.id, target, client),
              p.shown ? std::vector<int>{0} : std::vector<int>{})
        << "picture " << p.id << " at " << p.x << "," << p.y;
  }
}

}  // namespace
