#pragma once
// The logger's one view: the skin stretched over the client, the buttons, labels, icons,
// mascot and dial as sprites, the captions, the legend and the data area, every position
// in design units of the 799 x 599 skin scaled to the client. The whole picture is
// composed off screen by Compose and copied in one block, so repaints do not flicker.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

#include "platform/windows/Wnd.h"

namespace quillet {

class CMainFrame;
class CMyGlobal;

// A rectangle in design units: left, top, right, bottom.
struct DesignRect {
  int Left, Top, Right, Bottom;
};

class CQuilletView : public platform::CWnd {
 public:
  static constexpr int kDesignWidth = 799;
  static constexpr int kDesignHeight = 599;
  static constexpr int kHotRectCount = 32;
  enum HotRect : int { kHomepageLink = 31, kDataArea = 30 };
  // The hot rectangles by role (hit testing, clicks, cursors).
  static const std::array<DesignRect, kHotRectCount> kHotRects;

  CQuilletView(CMyGlobal& global, CMainFrame* frame);

  std::array<int, 30> ButtonState{};
  int DisplayMode = 0;
  int GraphTool = 0;
  QString PicturePath;
  QString ReportText;
  QString TitleCaption = QStringLiteral("Experiment");
  QString TimeCaption = QStringLiteral("0.0");
  QString HomepageCaption = QStringLiteral("Homepage Link");
  std::array<QString, 4> ButtonCaption = {QStringLiteral("Start"), QStringLiteral("Clear"),
                                          QStringLiteral("Collect"), QStringLiteral("Replay")};
  int TimerTicks = 0;
  int TableTopRow = 0;
  int ZoomDragging = 0;
  int TimeMode = 1;
  int WindowCount = 100;
  int WindowStart = 0;
  int ViewInterval = 2000;
  int DefaultWindowCount = 100;
  int DefaultWindowStart = 0;
  QPoint DragStart, DragLast, DragCurrent;

  // Scaling: multiply first, then divide with truncation.
  static int ScaleX(int x, int width) { return x * width / kDesignWidth; }
  static int ScaleY(int y, int height) { return y * height / kDesignHeight; }
  // A hot rectangle, corner by corner.
  static QRect ScaleRect(const DesignRect& r, QSize client);
  // A part at design (x, y) of design size (w, h): position and size scaled apart.
  static QRect ScalePart(int x, int y, int w, int h, QSize client);
  // The data area: the scaled origin plus the scaled size.
  static QRect DataArea(QSize client);
  static QRect LegendArea(QSize client);
  static QRect PlotArea(QSize client);

  // The whole paint at `client` size.
  QImage Compose(QSize client);
  void DrawSkin(QPainter& painter, QSize client);
  static void DrawTextArial(QPainter& painter, const QString& text, const QRect& rect, int height, int align,
                            const QColor& colour);
  static void DrawLine(QPainter& painter, QPoint from, QPoint to, int style, int width, const QColor& colour);

  // The cursor for a client point: 165, 163, 166, 159, 160, or 0 for the default.
  int CursorAt(QPoint point, QSize client) const;
  // Sets the cursor for `point`; true when it chose one.
  bool OnSetCursor(QPoint point);
  int ShownCursor() const { return shownCursor_; }

  CMainFrame* GetMainFrame() const { return frame_; }

  bool OnEraseBkgnd(QPainter&) override { return false; }
  void OnPaint(QPainter& painter) override;
  void OnMouseMove(unsigned flags, QPoint point) override;

  // The displays and the legend (graph, meter, digital readout, table) and the stopped
  // state come with the graph and measurement commands; here they draw nothing.
  void DrawSensorLegend(QPainter& painter, const QRect& rect);
  void DrawGraph(QPainter& painter, const QRect& rect);
  void DrawMeter(QPainter& painter, const QRect& rect);
  void DrawDigital(QPainter& painter, const QRect& rect, int fontSize);
  void DrawTable(QPainter& painter, const QRect& rect);
  void SetStoppedState();

 private:
  // The current experiment, or null when there is none that the store holds.
  int CurrentSensorCount() const;

  CMyGlobal& global_;
  CMainFrame* frame_;
  QSize composedSize_;
  int shownCursor_ = -1;
};

}  // namespace quillet
