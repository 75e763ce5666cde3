#pragma once
// The logger's one view: the skin stretched over the client, the buttons, labels, icons,
// mascot and dial as sprites, the captions, the legend and the data area, every position
// in design units of the 799 x 599 skin scaled to the client. The whole picture is
// composed off screen, so repaints do not flicker: straight into the window's back buffer
// when a paint covers all of it, else by Compose into an image copied in one block.
#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/windows/Wnd.h"
#include "quillet/CurveColumns.h"
#include "quillet/CurveRaster.h"
#include "quillet/CurveRows.h"
#include "quillet/CurveWorkers.h"
#include "quillet/SampleSummary.h"
#include "quillet/ValueLabels.h"
#include "tessaro/Records.h"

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
  // The wide buttons' captions, drawn over the buttons.
  static const std::array<DesignRect, 4> kWideCaptions;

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

  // The whole paint at `client` size; ComposeInto paints it over all of `image`.
  QImage Compose(QSize client);
  void ComposeInto(QImage& image);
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
  // Mouse dispatch: the buttons of the skin are hot rectangles acting on the press;
  // the data area takes the graph tools and the table drag.
  void OnLButtonDown(unsigned flags, QPoint point) override;
  void OnLButtonUp(unsigned flags, QPoint point) override;
  void OnLButtonDblClk(unsigned flags, QPoint point) override;
  void OnMouseMove(unsigned flags, QPoint point) override;
  // The first hot rectangle from `first` to `last` holding `point`, or -1.
  static int HitTest(QPoint point, QSize client, int first = 0, int last = kHotRectCount - 1);
  void OnHotRectClick(int index, QPoint point);
  void OnHotRectDblClk(int index, QPoint point);
  // The commands of the popup menus (32771 to 32775); false for another id.
  bool OnMenuCommand(int id);

  // The legend and the time graph (display mode 0). The curves are drawn column by
  // column (a vertical span per pixel column plus the segments that cross columns), which
  // gives the picture of drawing every segment at a cost that follows the plot's width;
  // kEverySegment keeps the plain drawing as the reference.
  enum class CurveDrawing { kEnvelope, kEverySegment };
  CurveDrawing Curves = CurveDrawing::kEnvelope;
  void DrawSensorLegend(QPainter& painter, const QRect& rect);
  void DrawGraph(QPainter& painter, const QRect& rect);
  static void DrawSelectRect(QPainter& painter, int x1, int y1, int x2, int y2);
  // The plot area inside a data area.
  static QRect PlotOf(const QRect& data);

  // Graph tools: 1 zoom box, 2 zoom out, 3 pan (4 while panning).
  void ChooseGraphTool(int tool);
  void ResetGraph();
  // Press, move and release in the plot area; `client` is the client size.
  void GraphButtonDown(QPoint point, QSize client);
  void GraphMouseMove(QPoint point, QSize client);
  void GraphButtonUp(QPoint point, QSize client);

  // Display modes 1 to 3: a meter and a readout per sensor in the four quadrants of the
  // data area, and the table of 13 samples.
  void DrawMeter(QPainter& painter, const QRect& rect);
  static void DrawMeterFace(QPainter& painter, int filled, int cx, int cy, int radius, float start, float sweep,
                            int penWidth, const QColor& pen, const QColor& brush);
  // The needle at `angle` degrees from the minimum (0) to the maximum (270).
  static void FillPolygon(QPainter& painter, int cx, int cy, int inner, int outer, int angle, const QColor& colour);
  void DrawDigital(QPainter& painter, const QRect& rect, int fontSize);
  void DrawTable(QPainter& painter, const QRect& rect);
  // The table's first row as drawn: following the newest samples during a run or replay.
  int TableFirstRow() const;
  // One row per drag step, by the drag points.
  void ScrollTable();
  // The end of a run: Stop (returns 0), the stopped look after a stop by the device, and
  // the view's 100 ms timer with the time text, the progress dial and the blink.
  static constexpr int kViewTimer = 1;
  // Start (non-zero) returns the save choice, 0 when none was asked, -1 when the start
  // was abandoned; stop returns 0.
  int StartStopExperiment(int start);
  int StopExperiment();
  // The Start/Stop button's stop: the run ended and the view in its stopped look.
  void StopRun();
  // The Pause button's end of a logger-memory transfer under way (mode 2).
  void StopMemoryTransfer();
  // 1 after the load path, 0 after the save path.
  int LoadOrSaveExperiment(int load);
  void SetStoppedState();
  void OnTimer(int id) override;
  // Option (the device manager on the connected kind's tab; nothing without a device),
  // Camera Manager, and the homepage link: only an http or https address is opened.
  void OnOption();
  void OnCameraManager();
  void OnExcelAutomation();
  // VXK Format... and CSV Format...: the current experiment through the save dialog; true
  // when a file was written. Nothing without data.
  bool OnVxkFormat();
  bool OnCsvFormat();
  static QString HomepageAddress();
  bool OpenHomepage();
  // The elapsed-time text of `count` samples at `interval` tenths of a millisecond.
  // The window as a BMP file, which becomes the picture the report prints; the print
  // action (preview, comment, printer, one page); the report page drawn in 1/600 inch
  // units on any paint device; the current experiment as a new workbook.
  void SaveWindowBitmap();
  void PrintReport();
  void OnPrint(QPainter& painter, const QRect& page);
  void OnFilePrint();
  void ExportToExcel();
  static QString FormatRunTime(int mode, int interval, int count);
  // The dial's frame for `count` samples of `stopCount`, `frame` the one shown.
  static int DialFrame(int frame, int count, int stopCount);

 private:
  // The current experiment, or null when there is none that the store holds.
  int CurrentSensorCount() const;
  // The current experiment when there is one with sensors' records, else null.
  tessaro::Experiment* CurrentExperiment() const;
  // The plot area the mouse handlers use: hot rectangle 30 scaled corner by corner.
  static QRect MousePlotArea(QSize client);
  void DrawCurves(QPainter& painter, const QRect& plot, const tessaro::Experiment& e);
  // The curves' columns, spans and segments for `plot` begun on the helper threads, and
  // taken in: the GUI thread does what is left and waits for the rest.
  void StartCurves(const QRect& plot, const tessaro::Experiment& e);
  void FinishCurves();
  void ShapeCurve(int j);
  struct SensorView;
  SensorView SensorAt(int k) const;
  // The experiment's published count, bounded by the arrays' length.
  static int ExperimentSamples(const tessaro::Experiment& e);
  int CurrentDataCount() const;
  bool ExportCurrent(int mode, int fileKind, const QString& name, const QString& filter, int failureItem);
  QString StartCaption();
  // The stopped table's first row: the count less `back` when above 13, else 0.
  int StopTableRow(int back) const;

  CMyGlobal& global_;
  CMainFrame* frame_;
  QSize composedSize_;
  CurveRaster raster_;
  std::array<CurveColumns, tessaro::kExperimentArrayCount> columns_;
  ValueLabels valueLabels_;
  // A paint's curves: what the GUI thread read for each, and its spans and segments, kept
  // from paint to paint for their memory.
  struct Curve {
    const tessaro::ExperimentSensor* Sensor = nullptr;
    const tessaro::SampleRecord* Samples = nullptr;
    std::int64_t First = 0, End = 0;  // End: the last segment's first sample
    CurveRows Rows{0.0f, 0.0f, QRect()};
    SampleSummary* Summary = nullptr;
    CurveColumns* Columns = nullptr;
    std::vector<QRect> Spans;
    std::vector<QLine> Lines;
  };
  struct CurveWork {
    bool Started = false;
    const tessaro::Experiment* Experiment = nullptr;
    QRect Plot;
    std::int64_t Start = 0, Count = 0;
    CurveDrawing Drawing = CurveDrawing::kEnvelope;
    bool Busy = false;
    double Left = 0, Step = 0;
    int Sensors = 0;
    std::vector<Curve> Curves;
  };
  CurveWork work_;
  std::function<void(int)> shapeCurve_ = [this](int j) { ShapeCurve(j); };
  // Started at the first paint of two curves or more.
  std::unique_ptr<CurveWorkers> workers_;
  int shownCursor_ = -1;
};

}  // namespace quillet
