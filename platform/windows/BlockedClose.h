#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace platform {

// Watches for the window manager's close of `window` (a WM_DELETE_WINDOW client message)
// while a modal dialog blocks it: Qt then drops the close without a close event, so it is
// seen here and handed to `onBlockedClose`. An unblocked close still reaches the window
// as its close event. Null off an X server (the tests' offscreen platform has no window
// manager). The watch ends with the returned object.
class BlockedCloseWatch {
 public:
  virtual ~BlockedCloseWatch() = default;
  static std::unique_ptr<BlockedCloseWatch> Install(const QWidget* window, std::function<void()> onBlockedClose);
};

}  // namespace platform
