// Popup menus: the chosen item's command id through the hook, by a click of either button
// on the open menu, none after Escape or a close; the menu's left edge at the point.
#include <QAction>
#include <QMenu>
#include <QTimer>

#include <memory>

#include "platform/windows/PopupMenu.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

// Items 11, 12 and a disabled 13, a separator between.
std::unique_ptr<QMenu> MakeMenu() {
  auto menu = std::make_unique<QMenu>();
  menu->addAction(QStringLiteral("First"))->setData(11);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Second"))->setData(12);
  QAction* off = menu->addAction(QStringLiteral("Off"));
  off->setData(13);
  off->setEnabled(false);
  return menu;
}

TEST(PopupMenuTest, TheHookChoosesOrCloses) {
  struct Case {
    const char* name;
    int choose;       // 0: close
    bool found;
    int result;
  };
  const Case cases[] = {
      {"first", 11, true, 11}, {"second", 12, true, 12}, {"disabled", 13, false, 0},
      {"unknown", 99, false, 0}, {"closed", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = MakeMenu();
    int runs = 0;
    const ScopedPopupMenuHook hook([&](PopupMenuRun& run) {
      ++runs;
      EXPECT_TRUE(run.Menu()->isVisible());
      EXPECT_EQ(run.Position(), QPoint(40, 30));
      // Left-aligned: the menu's top-left corner at the point.
      EXPECT_EQ(run.Menu()->pos(), QPoint(40, 30));
      if (c.choose != 0) {
        EXPECT_EQ(run.Choose(c.choose), c.found);
      }
      if (run.Menu()->isVisible()) run.Cancel();
    });
    EXPECT_EQ(TrackPopupMenu(menu.get(), QPoint(40, 30)), c.result);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(menu->isVisible());
  }
}

TEST(PopupMenuTest, ClicksOfEitherButtonAndEscapeInTheMenusLoop) {
  struct Case {
    Qt::MouseButton button;  // Qt::NoButton: Escape
    int result;
  };
  for (const Case& c : {Case{Qt::LeftButton, 12}, Case{Qt::RightButton, 12}, Case{Qt::NoButton, 0}}) {
    auto menu = MakeMenu();
    QMenu* m = menu.get();
    // No hook: the user acts once the menu's own loop runs.
    QTimer::singleShot(0, m, [m, c] {
      if (c.button == Qt::NoButton) {
        QTest::keyClick(m, Qt::Key_Escape);
        return;
      }
      QAction* second = m->actions().at(2);
      const QPoint at = m->actionGeometry(second).center();
      QTest::mouseMove(m, at);
      QTest::mouseClick(m, c.button, {}, at);
    });
    EXPECT_EQ(TrackPopupMenu(m, QPoint(10, 10)), c.result) << c.button;
    EXPECT_FALSE(m->isVisible());
  }
}

TEST(PopupMenuTest, AMenuDeletedWhileOpenChoosesNothing) {
  auto* menu = MakeMenu().release();
  const ScopedPopupMenuHook hook([](PopupMenuRun& run) { run.Menu()->deleteLater(); });
  EXPECT_EQ(TrackPopupMenu(menu, QPoint(0, 0)), 0);
  EXPECT_EQ(TrackPopupMenu(nullptr, QPoint(0, 0)), 0);
}

}  // namespace
}  // namespace windows_test
