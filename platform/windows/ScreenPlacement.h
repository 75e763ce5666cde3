#pragma once
// Where the layer puts top-level windows: wholly on one screen, inside the area that the
// desktop's panels leave free, so that no caption, icon or button lies off the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// `frame` moved, not resized, to lie inside `area`. A frame wider or taller than the area
// keeps its left or top edge on the area's, so that the caption and the start of the
// lines stay visible.
QRect KeptInside(const QRect& frame, const QRect& area);

// The available area of the screen that holds `point`; of the nearest screen when none
// does; empty without a screen.
QRect AvailableAreaAt(QPoint point);

// The size of a top-level window with its frame; before it shows, the frame is taken to
// be like its owner's (or another framed window's on view).
QSize FrameSize(const QWidget* window);

// Moves the top-level `window` so that its frame's top-left corner is at `topLeft`
// (screen pixels), then inside the available area of the screen that holds `anchor`
// (the owner's centre, or the point the window was asked to open at).
void PlaceWindow(QWidget* window, QPoint topLeft, QPoint anchor);

}  // namespace platform
