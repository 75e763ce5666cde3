#include "platform/windows/ScreenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace platform {

QRect KeptInside(const QRect& frame, const QRect& area) {
  if (!area.isValid()) return frame;
  QRect placed = frame;
  // Right and bottom edges first, then left and top, which win for a frame too large.
  if (placed.right() > area.right()) placed.moveRight(area.right());
  if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
  if (placed.left() < area.left()) placed.moveLeft(area.left());
  if (placed.top() < area.top()) placed.moveTop(area.top());
  return placed;
}

QRect AvailableAreaAt(QPoint point) {
  if (QScreen* screen = QGuiApplication::screenAt(point)) return screen->availableGeometry();
  // A point between or beyond the screens: the screen nearest to it.
  QScreen* nearest = nullptr;
  long long best = std::numeric_limits<long long>::max();
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    const long long dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
    const long long dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = screen;
    }
  }
  return nearest != nullptr ? nearest->availableGeometry() : QRect();
}

QSize FrameSize(const QWidget* window) {
  if (window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
    return window->frameGeometry().size();
  }
  // Before it shows, a window has no frame yet: it will get the one its owner, or another
  // framed window on view, has.
  const QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
  QSize extra;
  auto framed = [](const QWidget* w) {
    return w != nullptr && w->isVisible() && !w->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           w->frameGeometry().size() != w->size();
  };
  if (framed(owner)) {
    extra = owner->frameGeometry().size() - owner->size();
  } else {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      if (framed(w)) {
        extra = w->frameGeometry().size() - w->size();
        break;
      }
    }
  }
  return window->size() + extra;
}

void PlaceWindow(QWidget* window, QPoint topLeft, QPoint anchor) {
  if (window == nullptr || !window->isWindow()) return;
  const QRect frame(topLeft, FrameSize(window));
  window->move(KeptInside(frame, AvailableAreaAt(anchor)).topLeft());
}

}  // namespace platform
