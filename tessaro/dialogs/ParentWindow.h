#pragma once
// The host's window as the owner of a library dialog. A window this layer already holds
// (the host's frame) is used as it is; any other widget is attached for the owner's life
// and let go untouched.
#include <QPointer>

#include "platform/windows/Wnd.h"

namespace tessaro {

class ParentWindow {
 public:
  explicit ParentWindow(QWidget* widget) : widget_(widget) {
    if (widget == nullptr) return;
    wnd_ = platform::CWnd::FromHandle(widget);
    if (wnd_ == nullptr && attached_.Attach(widget)) wnd_ = &attached_;
  }
  ~ParentWindow() {
    if (wnd_ == &attached_ && attached_.HasWindow()) attached_.Detach();
  }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;

  // Null when there is no owner, or it has gone.
  platform::CWnd* Get() const { return widget_.isNull() ? nullptr : wnd_; }
  QWidget* Widget() const { return widget_.data(); }

 private:
  QPointer<QWidget> widget_;
  platform::CWnd attached_;
  platform::CWnd* wnd_ = nullptr;
};

}  // namespace tessaro
