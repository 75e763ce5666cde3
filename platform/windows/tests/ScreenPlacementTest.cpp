// Top-level windows stay wholly on the screen of their owner or point: message boxes
// over small owners at every edge of two screens, a dialog opened at its owner's corner,
// and the rectangle arithmetic itself. Two screens side by side, set up in main.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/ScreenPlacement.h"

namespace {

using namespace platform;

const QRect kLeftScreen(0, 0, 1280, 1024);
const QRect kRightScreen(1280, 0, 1024, 768);

QRect Frame(const CWnd& w) { return w.Widget()->frameGeometry(); }

TEST(KeptInside, MovesAFrameAsLittleAsKeepsItInsideAndKeepsTheTopLeftOfATooLargeOne) {
  const QRect area(0, 0, 1280, 1024);
  struct Case {
    const char* name;
    QRect frame;
    QPoint topLeft;
  };
  const Case cases[] = {
      {"inside", {100, 100, 300, 200}, {100, 100}},
      {"off the left", {-157, 400, 400, 150}, {0, 400}},
      {"off the top", {500, -20, 400, 150}, {500, 0}},
      {"off the right", {1200, 400, 170, 256}, {1110, 400}},
      {"off the bottom", {500, 1000, 170, 256}, {500, 768}},
      {"off the bottom right corner", {1200, 1000, 128, 146}, {1152, 878}},
      {"wider than the area", {-50, 10, 1400, 100}, {0, 10}},
      {"taller than the area, off the bottom", {10, 200, 100, 1100}, {10, 0}},
      {"touching every edge", {0, 0, 1280, 1024}, {0, 0}},
  };
  for (const Case& c : cases) {
    const QRect placed = KeptInside(c.frame, area);
    EXPECT_EQ(placed.topLeft(), c.topLeft) << c.name;
    EXPECT_EQ(placed.size(), c.frame.size()) << c.name;
  }
  // An area offset from the origin, as a second screen or a panel's free area is.
  EXPECT_EQ(KeptInside({1200, 700, 300, 100}, {1280, 40, 1024, 728}).topLeft(), QPoint(1280, 668));
}

TEST(AvailableArea, IsTheScreenThatHoldsThePointOrTheNearest) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  EXPECT_EQ(AvailableAreaAt({10, 10}), kLeftScreen);
  EXPECT_EQ(AvailableAreaAt({1279, 1023}), kLeftScreen);
  EXPECT_EQ(AvailableAreaAt({1280, 0}), kRightScreen);
  EXPECT_EQ(AvailableAreaAt({2000, 1000}), kRightScreen);  // below the shorter screen
  EXPECT_EQ(AvailableAreaAt({-300, 500}), kLeftScreen);
  EXPECT_EQ(AvailableAreaAt({5000, 100}), kRightScreen);
}

// A small owner window, as the announcer's form is.
class Owner : public CDialog {
 public:
  static inline const DialogTemplate kTemplate{600, "Owner", {0, 0, 100, 60}, WS_POPUP | WS_CAPTION, {}};
  Owner() : CDialog(kTemplate) {}
};

const QString kLongText = QStringLiteral(
    "The version list could not be downloaded: the connection to updates.example.org was closed before the whole "
    "file had arrived.");

// Shows a message box over `owner` and returns where its frame stood.
QRect BoxFrameOver(CWnd* owner) {
  QRect frame;
  const ScopedModalHook hook([&](CDialog& d) {
    frame = Frame(d);
    static_cast<CMessageBox&>(d).Answer(IDOK);
  });
  MessageBox(owner, kLongText, QStringLiteral("Veltrin Zozurudez"), MB_OK | MB_ICONERROR);
  return frame;
}

TEST(ScreenPlacement, MessageBoxOverASmallOwnerAtEachEdgeLiesOnTheOwnersScreen) {
  struct Case {
    const char* name;
    QRect screen;
    QPoint owner;  // top-left of the owner's frame
  };
  const Case cases[] = {
      {"left edge", kLeftScreen, {0, 400}},
      {"top edge", kLeftScreen, {600, 0}},
      {"right edge", kLeftScreen, {1280 - 150, 500}},
      {"bottom edge", kLeftScreen, {600, 1024 - 100}},
      {"top left corner", kLeftScreen, {0, 0}},
      {"second screen, its left edge", kRightScreen, {1280, 300}},
      {"second screen, its bottom right corner", kRightScreen, {1280 + 1024 - 150, 768 - 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    ASSERT_TRUE(owner.Create());
    owner.ShowWindow(SW_SHOW);
    owner.Widget()->move(c.owner);
    QApplication::processEvents();
    const QRect box = BoxFrameOver(&owner);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.width(), Frame(owner).width());  // wider than its owner: centring alone would cross the edge
    EXPECT_TRUE(c.screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    owner.DestroyWindow();
  }
}

TEST(ScreenPlacement, MessageBoxOverAnOwnerInTheMiddleIsCentredOnIt) {
  Owner owner;
  ASSERT_TRUE(owner.Create());
  owner.ShowWindow(SW_SHOW);
  owner.Widget()->move(500, 400);
  QApplication::processEvents();
  const QRect box = BoxFrameOver(&owner);
  EXPECT_LE((box.center() - Frame(owner).center()).manhattanLength(), 2);
}

TEST(ScreenPlacement, DialogOpenedAtItsOwnersOffsetStaysOnTheScreen) {
  static const DialogTemplate kOffset{601, "Offset", {200, 150, 160, 90}, WS_POPUP | WS_CAPTION, {}};
  Owner owner;
  ASSERT_TRUE(owner.Create());
  owner.ShowWindow(SW_SHOW);
  owner.Widget()->move(1100, 900);
  QApplication::processEvents();
  CDialog dialog(kOffset, &owner);
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(kLeftScreen.contains(Frame(dialog)));
  // Where it fits, the template's offset from the owner holds.
  owner.Widget()->move(100, 100);
  QApplication::processEvents();
  CDialog near(kOffset, &owner);
  ASSERT_TRUE(near.Create());
  EXPECT_EQ(near.Widget()->pos(), owner.Widget()->mapToGlobal(QPoint(300, 244)));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Two screens side by side, the second shorter, as the offscreen platform's setting file gives them.
  QTemporaryDir folder;
  const QString config = folder.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": true, "screens": [
      {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024,
       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768,
       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
