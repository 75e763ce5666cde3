#include "platform/windows/PopupMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "platform/windows/GuiThread.h"

namespace platform {

namespace detail {

// External linkage: one hook for every copy of this layer in the process.
PopupMenuHook& PopupMenuHookSlot() {
  static PopupMenuHook hook;
  return hook;
}

}  // namespace detail

bool PopupMenuRun::Choose(int id) {
  if (menu_ == nullptr || !menu_->isVisible()) return false;
  for (QAction* action : menu_->actions()) {
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible() || action->data().toInt() != id) continue;
    // The menu's own way: the item becomes current and Enter takes it.
    menu_->setActiveAction(action);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu_, &press);
    return true;
  }
  return false;
}

void PopupMenuRun::Cancel() {
  if (menu_ != nullptr) menu_->hide();
}

int TrackPopupMenu(QMenu* menu, QPoint screenPoint) {
  if (menu == nullptr || !IsGuiThread() || menu->isVisible()) return 0;
  QPointer<QMenu> guard(menu);
  QPointer<QAction> chosen;
  QEventLoop loop;
  // The menu hides before it tells which item was taken, within the same event.
  const auto picked = QObject::connect(menu, &QMenu::triggered, [&chosen](QAction* a) { chosen = a; });
  const auto hidden = QObject::connect(menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
  const auto gone = QObject::connect(menu, &QObject::destroyed, &loop, &QEventLoop::quit);
  menu->popup(screenPoint);
  if (const PopupMenuHook& hook = detail::PopupMenuHookSlot(); hook) {
    const PopupMenuHook run = hook;  // the hook may replace itself
    PopupMenuRun view(menu, screenPoint);
    run(view);
  }
  if (!guard.isNull() && guard->isVisible()) loop.exec();
  QObject::disconnect(picked);
  QObject::disconnect(hidden);
  QObject::disconnect(gone);
  return chosen.isNull() ? 0 : chosen->data().toInt();
}

ScopedPopupMenuHook::ScopedPopupMenuHook(PopupMenuHook hook) : previous_(std::move(detail::PopupMenuHookSlot())) {
  detail::PopupMenuHookSlot() = std::move(hook);
}

ScopedPopupMenuHook::~ScopedPopupMenuHook() { detail::PopupMenuHookSlot() = std::move(previous_); }

}  // namespace platform
