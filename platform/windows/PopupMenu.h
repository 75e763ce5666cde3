#pragma once
// Popup menus: a menu opened at a screen point, its left edge there, answering the left
// and the right button; the caller gets the command id of the item chosen (the int in
// the action's data()), or 0 when the menu was closed without a choice.
//
//   if (const int id = TrackPopupMenu(menu, ClientToScreen(point))) OnMenuCommand(id);
//
// Test hook: while a ScopedPopupMenuHook is installed, every popup is handed to it once
// shown, before its loop runs; the hook picks an item (Choose), closes the menu (Cancel)
// or leaves it open.
#include <QPoint>

#include <functional>

class QMenu;

namespace platform {

class PopupMenuRun {
 public:
  PopupMenuRun(QMenu* menu, QPoint at) : menu_(menu), at_(at) {}

  QMenu* Menu() const { return menu_; }
  // Where the menu was asked to open, in screen pixels.
  QPoint Position() const { return at_; }
  // Chooses the enabled item of command `id` as the keyboard would; false when the menu
  // has no such item.
  bool Choose(int id);
  void Cancel();

 private:
  QMenu* menu_;
  QPoint at_;
};

// Runs `menu` at `screenPoint` until it closes; the chosen command id, or 0. GUI thread only.
int TrackPopupMenu(QMenu* menu, QPoint screenPoint);

using PopupMenuHook = std::function<void(PopupMenuRun&)>;

class ScopedPopupMenuHook {
 public:
  explicit ScopedPopupMenuHook(PopupMenuHook hook);
  ~ScopedPopupMenuHook();
  ScopedPopupMenuHook(const ScopedPopupMenuHook&) = delete;
  ScopedPopupMenuHook& operator=(const ScopedPopupMenuHook&) = delete;

 private:
  PopupMenuHook previous_;
};

}  // namespace platform
