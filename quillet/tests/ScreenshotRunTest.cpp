// Pictures of the logger on a virtual X server after a measurement, one for each display
// and one after a zoom box: quillet-screenshot runs quillet-scripted-run, which measures
// from the interface emulator and chooses the display by clicks before its window shows.
// In an ASan build each run is the whole program started, measuring and closed under the
// leak checker, and must end with status 0. Set VELTRIN_SHOTS to a folder to keep the
// pictures.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "quillet/QuilletView.h"

namespace quillet_test {
namespace {

using quillet::CQuilletView;

// Pixels of strong colour (the curves, faces and readouts, not the greys of grid and frame).
int Coloured(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int hi = std::max({c.red(), c.green(), c.blue()});
      const int lo = std::min({c.red(), c.green(), c.blue()});
      if (hi - lo > 80) ++n;
    }
  }
  return n;
}

TEST(ScreenshotRunTest, EachDisplayAfterARunAndAfterAZoom) {
  if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
    GTEST_SKIP() << "xvfb-run is not installed (install-deps.sh installs it)";
  }
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("VELTRIN_SHOTS");
  const QSize screen(1024, 768);
  // The window fills the screen from its origin.
  const QRect data = CQuilletView::DataArea(screen);
  const QRect plot = CQuilletView::PlotOf(data);
  std::map<QString, QImage> shots;
  for (const char* name : {"graph", "meter", "digital", "table", "zoom"}) {
    SCOPED_TRACE(name);
    const QString view = QString::fromLatin1(name);
    const QString png = QDir(keep.isEmpty() ? dir.path() : keep).filePath(QStringLiteral("after-run-%1.png").arg(view));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLET_PROGRAM"), QStringLiteral(QUILLET_SCRIPTED_RUN));
    environment.insert(QStringLiteral("QUILLET_SCRIPTED_VIEW"), view);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUILLET_SCREENSHOT), {png, QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())});
    ASSERT_TRUE(tool.waitForFinished(240000));
    ASSERT_EQ(tool.exitCode(), 0) << "the tool failed, or the logger did not end cleanly";
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), screen);
    shots[view] = shot;
  }
  // Curves in the plot area, coloured faces and readouts, table text; each different.
  EXPECT_GT(Coloured(shots["graph"], plot), 4 * plot.width());
  EXPECT_GT(Coloured(shots["zoom"], plot), 4 * plot.width());
  EXPECT_GT(Coloured(shots["meter"], data), plot.width());
  EXPECT_GT(Coloured(shots["digital"], data), data.width() * data.height() / 4);
  EXPECT_GT(Coloured(shots["table"], data), 0);
  for (auto a = shots.begin(); a != shots.end(); ++a) {
    for (auto b = std::next(a); b != shots.end(); ++b) {
      EXPECT_NE(a->second.copy(data), b->second.copy(data)) << a->first.toStdString() << " and " << b->first.toStdString();
    }
  }
}

}  // namespace
}  // namespace quillet_test
