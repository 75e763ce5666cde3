#include "quillet/QuilletView.h"

#include <QFont>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/SharedWord.h"
#include "quillet/CurveColumns.h"
#include "quillet/CurveRows.h"
#include "quillet/MyGlobal.h"
#include "quillet/SampleSummary.h"
#include "quillet/SkinPictures.h"

namespace quillet {

namespace {

constexpr int kSkin = 131;
constexpr int kIconSheet = 130;
constexpr int kIconCell = 47;
constexpr int kIconColumns = 11;
constexpr int kIconRows = 13;
// Threads beside the GUI thread that take a share of a paint's curves: the columns of
// eight curves read the records at the memory's pace, which a few processors together
// reach and one does not.
constexpr int kExperimentHelpers = 3;

// The sprite parts in drawing order.
enum class Shown { kAlways, kGraphMode, kEntrySet, kSensorIcon };
struct Part {
  int Entry;
  int Bitmap;
  int X, Y, W, H;
  int Frames;
  int FrameOffset;  // the frame is the entry plus this
  Shown When;
};

constexpr Part kParts[] = {
    {0, 132, 23, 9, 53, 51, 3, 0, Shown::kAlways},
    {1, 133, 81, 9, 53, 51, 3, 0, Shown::kAlways},
    {2, 134, 139, 9, 53, 51, 3, 0, Shown::kAlways},
    {3, 135, 197, 9, 53, 51, 3, 0, Shown::kAlways},
    {4, 136, 255, 9, 53, 51, 3, 0, Shown::kAlways},
    {5, 137, 313, 9, 53, 51, 3, 0, Shown::kAlways},
    {6, 139, 716, 15, 40, 37, 3, 0, Shown::kAlways},
    {7, 150, 45, 140, 24, 21, 3, 0, Shown::kGraphMode},
    {8, 151, 45, 165, 24, 21, 3, 0, Shown::kGraphMode},
    {9, 152, 45, 190, 24, 21, 3, 0, Shown::kGraphMode},
    {10, 153, 45, 215, 24, 21, 3, 0, Shown::kGraphMode},
    {11, 140, 38, 356, 30, 28, 3, -1, Shown::kEntrySet},
    {12, 141, 38, 386, 30, 28, 3, -1, Shown::kEntrySet},
    {13, 142, 38, 418, 30, 28, 3, -1, Shown::kEntrySet},
    {14, 143, 38, 450, 30, 28, 3, -1, Shown::kEntrySet},
    {16, 144, 73, 544, 68, 24, 3, 0, Shown::kAlways},
    {17, 145, 143, 544, 68, 24, 3, 0, Shown::kAlways},
    {18, 146, 213, 544, 68, 24, 3, 0, Shown::kAlways},
    {19, 147, 283, 544, 68, 24, 3, 0, Shown::kAlways},
    {20, 149, 366, 558, 104, 36, 4, -1, Shown::kEntrySet},
    {21, 149, 474, 558, 104, 36, 4, -1, Shown::kEntrySet},
    {22, 149, 582, 558, 104, 36, 4, -1, Shown::kEntrySet},
    {23, 149, 690, 558, 104, 36, 4, -1, Shown::kEntrySet},
    {24, 138, 2, 480, 71, 118, 3, 0, Shown::kAlways},
    {25, 154, 26, 68, 56, 56, 7, 0, Shown::kAlways},
    {26, kIconSheet, 408, 7, 50, 48, 1, 0, Shown::kSensorIcon},
    {27, kIconSheet, 482, 7, 50, 48, 1, 0, Shown::kSensorIcon},
    {28, kIconSheet, 556, 7, 50, 48, 1, 0, Shown::kSensorIcon},
    {29, kIconSheet, 630, 7, 50, 48, 1, 0, Shown::kSensorIcon},
};

}  // namespace

const std::array<DesignRect, 4> CQuilletView::kWideCaptions = {
    {{373, 561, 463, 591}, {481, 561, 571, 591}, {589, 561, 689, 591}, {697, 561, 797, 591}}};

const std::array<DesignRect, CQuilletView::kHotRectCount> CQuilletView::kHotRects = {{
    {23, 9, 74, 58},     {81, 9, 132, 58},    {139, 9, 190, 58},   {197, 9, 248, 58},   {255, 9, 306, 58},
    {313, 9, 366, 58},   {716, 15, 756, 52},  {45, 140, 69, 161},  {45, 165, 69, 186},  {45, 190, 69, 211},
    {45, 215, 69, 236},  {38, 356, 68, 382},  {38, 386, 68, 414},  {38, 418, 68, 446},  {38, 450, 68, 478},
    {73, 528, 141, 542}, {73, 544, 141, 568}, {143, 544, 211, 568}, {213, 544, 281, 568}, {283, 544, 351, 568},
    {366, 558, 470, 594}, {474, 558, 578, 594}, {582, 558, 686, 594}, {690, 558, 794, 594}, {2, 480, 73, 598},
    {26, 68, 82, 124},   {408, 7, 458, 55},   {482, 7, 532, 55},   {556, 7, 606, 55},   {630, 7, 680, 55},
    {72, 139, 755, 526}, {124, 576, 324, 592},
}};

CQuilletView::CQuilletView(CMyGlobal& global, CMainFrame* frame) : global_(global), frame_(frame) {
  ButtonState[20] = 1;
  ButtonState[21] = 1;
}

QRect CQuilletView::ScaleRect(const DesignRect& r, QSize client) {
  const int left = ScaleX(r.Left, client.width());
  const int top = ScaleY(r.Top, client.height());
  return QRect(QPoint(left, top), QPoint(ScaleX(r.Right, client.width()) - 1, ScaleY(r.Bottom, client.height()) - 1));
}

QRect CQuilletView::ScalePart(int x, int y, int w, int h, QSize client) {
  return QRect(ScaleX(x, client.width()), ScaleY(y, client.height()), ScaleX(w, client.width()),
               ScaleY(h, client.height()));
}

QRect CQuilletView::DataArea(QSize client) { return ScalePart(72, 139, 684, 387, client); }

QRect CQuilletView::LegendArea(QSize client) { return ScalePart(72, 119, 684, 19, client); }

QRect CQuilletView::PlotArea(QSize client) {
  // The data area less the axis margins, in pixels.
  const QRect data = DataArea(client);
  return QRect(QPoint(data.left() + 83, data.top() + 3), QPoint(data.right() - 3, data.bottom() - 48));
}

int CQuilletView::CurrentSensorCount() const {
  const tessaro::LibraryBuffer& b = global_.Buffer;
  // Both sides checked: an index from a loaded file or a cleared store is no experiment.
  const int count = platform::LoadAcquire(b.ExperimentCount);
  const int cur = platform::LoadAcquire(b.CurrentExperiment);
  if (b.ExperimentStore == nullptr || cur < 0 || cur >= count) return -1;
  const auto& experiments = b.ExperimentStore->Experiments;
  if (static_cast<std::size_t>(cur) >= experiments.size() || experiments[cur] == nullptr) return -1;
  return std::max(0, experiments[cur]->SensorCount);
}

QImage CQuilletView::Compose(QSize client) {
  QImage image(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  ComposeInto(image);
  return image;
}

void CQuilletView::ComposeInto(QImage& image) {
  const QSize client = image.size();
  if (client != composedSize_) {
    SkinPictures::Instance().DropScaled();
    composedSize_ = client;
  }
  image.fill(Qt::white);
  // The skin over the whole client, written before any painter works on the image.
  SkinPictures::Instance().Runs(kSkin, client).DrawInto(image);
  QPainter painter(&image);
  // Which sensor labels and icons the current experiment shows.
  const tessaro::LibraryBuffer& b = global_.Buffer;
  const int sensors = CurrentSensorCount();
  if (platform::LoadAcquire(b.DeviceManagerState) != -1 && sensors >= 0) {
    const auto* e = CurrentExperiment();
    for (int k = 0; k < 4; ++k) {
      const bool present = k < sensors && static_cast<std::size_t>(k) < e->Sensors.size() && e->Sensors[k] != nullptr;
      ButtonState[11 + k] = present ? 1 : 0;
      ButtonState[26 + k] = present ? e->Sensors[k]->SensorId : 0;
    }
  }
  // The curves' work begun on the helper threads while this thread draws the rest of the
  // window; taken in where the graph draws them, and in any case before the paint ends.
  if (DisplayMode == 0 && Curves == CurveDrawing::kEnvelope && WindowCount > 1) {
    const QRect plot = PlotOf(DataArea(client));
    const tessaro::Experiment* e = CurrentExperiment();
    if (e != nullptr && std::min({e->SensorCount, static_cast<int>(e->Sensors.size()),
                                  static_cast<int>(e->SampleArrays.size())}) > 0 &&
        plot.width() > 1 && plot.height() > 1) {
      StartCurves(plot, *e);
    }
  }
  DrawSkin(painter, client);
  const QSize c = client;
  DrawTextArial(painter, TitleCaption, ScaleRect({88, 75, 604, 111}, c), 32, 1, QColor(64, 64, 192));
  DrawTextArial(painter, TimeCaption, ScaleRect({614, 83, 728, 110}, c), 24, 0, QColor(32, 32, 128));
  DrawTextArial(painter, HomepageCaption, ScaleRect({124, 576, 324, 592}, c), 16, 0, QColor(32, 32, 128));
  DrawSensorLegend(painter, LegendArea(c));
  const QRect data = DataArea(c);
  switch (DisplayMode) {
    case 1: DrawMeter(painter, data); break;
    case 2: DrawDigital(painter, data, 20); break;
    case 3: DrawTable(painter, data); break;
    default: DrawGraph(painter, data); break;
  }
  FinishCurves();
  SkinPictures::Instance().DropSheets();
}

void CQuilletView::DrawSkin(QPainter& painter, QSize client) {
  SkinPictures& pictures = SkinPictures::Instance();
  const int sensors = CurrentSensorCount();
  for (const Part& part : kParts) {
    const int entry = ButtonState[static_cast<std::size_t>(part.Entry)];
    const QRect target = ScalePart(part.X, part.Y, part.W, part.H, client);
    const QImage* sprite = nullptr;
    switch (part.When) {
      case Shown::kGraphMode:
        if (DisplayMode != 0) continue;
        break;
      case Shown::kEntrySet:
        if (entry == 0) continue;
        break;
      case Shown::kSensorIcon: {
        // Only ids inside the sheet's cells have an icon.
        if (entry <= 0 || entry >= kIconColumns * kIconRows || part.Entry - 26 >= sensors) continue;
        sprite = &pictures.Cell(kIconSheet, entry % kIconColumns, entry / kIconColumns, kIconCell, target.size());
        break;
      }
      case Shown::kAlways:
        break;
    }
    if (sprite == nullptr) sprite = &pictures.Frame(part.Bitmap, entry + part.FrameOffset, part.Frames, target.size());
    if (!sprite->isNull()) painter.drawImage(target.topLeft(), *sprite);
    if (part.Entry >= 20 && part.Entry <= 23) {
      const int k = part.Entry - 20;
      DrawTextArial(painter, ButtonCaption[static_cast<std::size_t>(k)], ScaleRect(kWideCaptions[k], client), 24, 0,
                    QColor(0, 0, 0));
    }
  }
}

void CQuilletView::DrawTextArial(QPainter& painter, const QString& text, const QRect& rect, int height, int align,
                                 const QColor& colour) {
  painter.save();
  QFont font(QStringLiteral("Arial"));
  // The height is the font's cell height, of which the em is about seven eighths.
  font.setPixelSize(std::max(1, height * 7 / 8));
  font.setWeight(QFont::Normal);
  painter.setFont(font);
  painter.setPen(colour);
  painter.setBackgroundMode(Qt::TransparentMode);
  const int horizontal = align == 1 ? Qt::AlignLeft : align == 2 ? Qt::AlignRight : Qt::AlignHCenter;
  painter.setClipRect(rect);
  // A text wider than its box ends in an ellipsis after the last whole character, never
  // cut through a letter at the box's edge.
  const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width(), Qt::TextSingleLine);
  painter.drawText(rect, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

void CQuilletView::DrawLine(QPainter& painter, QPoint from, QPoint to, int style, int width, const QColor& colour) {
  painter.save();
  const Qt::PenStyle pen = style == 1 ? Qt::DashDotLine : style == 2 ? Qt::DotLine : Qt::SolidLine;
  painter.setPen(QPen(colour, std::max(1, width), pen));
  painter.drawLine(from, to);
  painter.restore();
}

int CQuilletView::CursorAt(QPoint point, QSize client) const {
  if (PlotArea(client).contains(point) && DisplayMode == 0 && GraphTool != 0) {
    switch (GraphTool) {
      case 1: return 165;
      case 2: return 163;
      case 3: return 166;
      case 4: return 159;
      default: break;
    }
  }
  if (ScaleRect(kHotRects[kHomepageLink], client).contains(point)) return 160;
  return 0;
}

bool CQuilletView::OnSetCursor(QPoint point) {
  QWidget* widget = Widget();
  if (widget == nullptr) return false;
  const int id = CursorAt(point, widget->size());
  if (id == shownCursor_) return id != 0;
  shownCursor_ = id;
  switch (id) {
    case 165:
    case 163: widget->setCursor(SkinPictures::Instance().Cursor(id)); break;
    case 166: widget->setCursor(Qt::OpenHandCursor); break;
    case 159: widget->setCursor(Qt::ClosedHandCursor); break;
    case 160: widget->setCursor(Qt::PointingHandCursor); break;
    default: widget->unsetCursor(); break;
  }
  return id != 0;
}

namespace {

// The window's back buffer under `painter` when the paint covers the whole client of
// `client` size there, pixel for pixel, in 32-bit RGB with or without alpha (every pixel
// composed is opaque, on a white ground, so either holds what Compose's image would): the
// picture is then composed straight into it, and the window needs no image of its own to
// copy from. Null when the paint goes elsewhere, is scaled or moved, or covers a part only.
QImage* WholeBackBuffer(QPainter& painter, QSize client) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* buffer = static_cast<QImage*>(device);
  const QRect whole(QPoint(0, 0), client);
  const QRegion clip = engine->systemClip();
  const bool covered = clip.isEmpty() || QRegion(whole).subtracted(clip).isEmpty();
  const bool rgb32 =
      buffer->format() == QImage::Format_RGB32 || buffer->format() == QImage::Format_ARGB32_Premultiplied;
  return covered && rgb32 && buffer->devicePixelRatio() == 1.0 &&
                 painter.deviceTransform().isIdentity() && buffer->rect().contains(whole) && buffer->isDetached()
             ? buffer
             : nullptr;
}

}  // namespace

void CQuilletView::OnPaint(QPainter& painter) {
  QWidget* widget = Widget();
  if (widget == nullptr) return;
  const QSize client = widget->size().expandedTo(QSize(1, 1));
  if (QImage* buffer = WholeBackBuffer(painter, client)) {
    QImage target(buffer->bits(), client.width(), client.height(), buffer->bytesPerLine(), buffer->format());
    ComposeInto(target);
  } else {
    painter.drawImage(0, 0, Compose(client));
  }
}

namespace {

QColor FromColorRef(tessaro::ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString SensorText(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

const char* DecimalsFormat(int decimals) {
  static const char* const kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%.6f"};
  return decimals >= 1 && decimals <= 6 ? kFormats[decimals] : kFormats[0];
}

// The window's start and end stay inside this, so every window sum fits an int.
constexpr std::int64_t kWindowLimit = std::int64_t{1} << 30;

bool WindowFits(std::int64_t start, std::int64_t count) {
  return start >= -kWindowLimit && start + count - 1 <= kWindowLimit && count >= 0;
}

// The sample (or pixel) of `pixel` on the line through (p0, s0) and (p1, s1), truncated.
std::int64_t MapLinear(std::int64_t p0, std::int64_t p1, std::int64_t s0, std::int64_t s1, std::int64_t pixel) {
  if (p0 == p1) return s0;
  const double r = static_cast<double>(s0) +
                   static_cast<double>(s1 - s0) / static_cast<double>(p1 - p0) * static_cast<double>(pixel - p0);
  return static_cast<std::int64_t>(std::clamp(r, -9.0e15, 9.0e15));
}

// The image the painter writes straight into, when it is a 32-bit image without a
// transform: the curves are then marked pixel by pixel before they are coloured in.
QImage* DirectImage(QPainter& painter) {
  auto* image = dynamic_cast<QImage*>(painter.device());
  const bool direct = image != nullptr && painter.transform().isIdentity() && image->devicePixelRatio() == 1.0 &&
                      painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                       image->format() == QImage::Format_ARGB32_Premultiplied);
  return direct ? image : nullptr;
}

}  // namespace

tessaro::Experiment* CQuilletView::CurrentExperiment() const {
  if (CurrentSensorCount() < 0) return nullptr;
  const int cur = platform::LoadAcquire(global_.Buffer.CurrentExperiment);
  return global_.Buffer.ExperimentStore->Experiments[static_cast<std::size_t>(cur)];
}

QRect CQuilletView::PlotOf(const QRect& data) {
  return QRect(QPoint(data.left() + 83, data.top() + 3), QPoint(data.right() - 3, data.bottom() - 48));
}

QRect CQuilletView::MousePlotArea(QSize client) {
  const DesignRect& r = kHotRects[kDataArea];
  const int left = ScaleX(r.Left, client.width());
  const int top = ScaleY(r.Top, client.height());
  const int right = ScaleX(r.Right, client.width());
  const int bottom = ScaleY(r.Bottom, client.height());
  return QRect(QPoint(left + 83, top + 3), QPoint(right - 3, bottom - 48));
}

void CQuilletView::DrawSelectRect(QPainter& painter, int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2) return;
  painter.drawRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))));
}

void CQuilletView::DrawSensorLegend(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  const tessaro::Experiment* e = CurrentExperiment();
  const int sensors = e == nullptr ? 0 : std::min<int>(e->SensorCount, static_cast<int>(e->Sensors.size()));
  for (int k = 0; k < 4 && k < sensors; ++k) {
    const tessaro::ExperimentSensor* s = e->Sensors[static_cast<std::size_t>(k)];
    if (s == nullptr) continue;
    const QRect cell(QPoint(rect.left() + 1 + 160 * k, rect.top() + 1), QPoint(rect.left() + 1 + 160 * k + 159, rect.bottom() - 1));
    painter.setPen(FromColorRef(s->Colour));
    painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("%1(%2)").arg(SensorText(s->SensorName, 32), SensorText(s->Unit, 16)));
  }
  painter.restore();
}

void CQuilletView::DrawGraph(QPainter& painter, const QRect& data) {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawRect(data.adjusted(0, 0, -1, -1));
  const QRect plot = PlotOf(data);
  if (GraphTool == 1 && ZoomDragging != 0) {
    DrawSelectRect(painter, DragStart.x() + plot.left(), DragStart.y() + plot.top(), DragCurrent.x() + plot.left(),
                   DragCurrent.y() + plot.top());
  }
  const float dx = static_cast<float>(plot.width() / 10);
  const float dy = static_cast<float>(plot.height() / 5);
  const float span = static_cast<float>(WindowCount / 10.0);
  const QColor grid(232, 232, 232);
  tessaro::Experiment* e = CurrentExperiment();
  const int sensors = e == nullptr ? 0
                                   : std::min({e->SensorCount, static_cast<int>(e->Sensors.size()),
                                               static_cast<int>(e->SampleArrays.size())});
  for (int i = 0; i <= 5; ++i) {
    const int y = plot.top() + static_cast<int>(dy * static_cast<float>(i));
    const bool edge = i == 0 || i == 5;
    DrawLine(painter, QPoint(plot.left(), y), QPoint(plot.right(), y), edge ? 0 : 2, edge ? 2 : 1,
             edge ? QColor(Qt::black) : grid);
    DrawLine(painter, QPoint(plot.left() - 4, y), QPoint(plot.left(), y), 0, 2, Qt::black);
    if (!edge) continue;
    QRect label(QPoint(data.left() + 3, i == 0 ? y : y - 18), QPoint(plot.left() - 5, i == 0 ? y + 18 : y));
    if (sensors == 0) {
      painter.setPen(Qt::black);
      painter.drawText(label, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                       QString::asprintf("%.1f", 10.0 - 2.0 * i));
      continue;
    }
    for (int j = 0; j < sensors; ++j) {
      const tessaro::ExperimentSensor* s = e->Sensors[static_cast<std::size_t>(j)];
      if (s == nullptr) continue;
      painter.setPen(FromColorRef(s->Colour));
      const double high = platform::LoadRelaxed(s->RangeMax);
      const double value = high - (high - platform::LoadRelaxed(s->RangeMin)) / 5.0 * i;
      valueLabels_.Draw(painter, label, QString::asprintf(DecimalsFormat(s->Decimals), value));
      label.translate(0, label.height());
      painter.setPen(Qt::black);
    }
  }
  int xs[11];
  for (int i = 0; i <= 10; ++i) xs[i] = plot.left() + static_cast<int>(dx * static_cast<float>(i));
  for (int i = 0; i <= 10; ++i) {
    const bool edge = i == 0 || i == 10;
    DrawLine(painter, QPoint(xs[i], plot.top() + 1), QPoint(xs[i], plot.bottom() - 1), edge ? 0 : 2, edge ? 2 : 1,
             edge ? QColor(Qt::black) : grid);
    DrawLine(painter, QPoint(xs[i], plot.bottom()), QPoint(xs[i], plot.bottom() + 4), 0, 2, Qt::black);
  }
  const int labelTop = plot.bottom() + 5;
  for (int i = 0; i < 10; i += 2) {
    const std::int64_t n = static_cast<std::int64_t>(WindowStart) + static_cast<std::int64_t>(span * static_cast<float>(i));
    const int shown = static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
    const QString text = TimeMode != 0 ? CMyGlobal::FormatTimeValue(shown, static_cast<float>(ViewInterval), 0)
                                       : QString::number(shown);
    DrawTextArial(painter, text, QRect(QPoint(xs[i], labelTop), QPoint(xs[i + 1], labelTop + 14)), 14, 1, Qt::black);
  }
  const QString axis = TimeMode != 0 ? global_.MyGetResourceString(0, 6, 1, QStringLiteral("Time(s)"))
                                     : global_.MyGetResourceString(0, 6, 2, QStringLiteral("Number(n)"));
  DrawTextArial(painter, axis, QRect(QPoint(xs[9], labelTop), QPoint(xs[10], labelTop + 14)), 14, 2, Qt::black);
  if (sensors > 0 && plot.width() > 1 && plot.height() > 1) DrawCurves(painter, plot, *e);
  painter.restore();
}

void CQuilletView::StartCurves(const QRect& plot, const tessaro::Experiment& e) {
  FinishCurves();
  CurveWork& w = work_;
  w.Experiment = &e;
  w.Plot = plot;
  w.Start = WindowStart;
  w.Count = WindowCount;
  w.Drawing = Curves;
  const tessaro::LibraryBuffer& b = global_.Buffer;
  const bool replay = platform::LoadAcquire(const_cast<std::int32_t&>(b.ReplayFlag)) == 1;
  const int experimentCount = platform::LoadAcquire(const_cast<std::int32_t&>(e.DataCount));
  // A paint inside a dialog that is rebuilding the store: the summaries are made again
  // now and at the first paint after.
  w.Busy = platform::LoadAcquire(const_cast<std::int32_t&>(b.BusyFlag)) != 0;
  if (w.Busy) global_.Summaries.StoreChanged();
  w.Sensors = std::max(0, std::min({e.SensorCount, static_cast<int>(e.Sensors.size()), static_cast<int>(e.SampleArrays.size())}));
  w.Left = plot.left();
  w.Step = w.Count > 1 ? static_cast<double>(plot.right() - plot.left()) / static_cast<double>(w.Count - 1) : 0.0;
  if (w.Curves.size() < static_cast<std::size_t>(w.Sensors)) w.Curves.resize(static_cast<std::size_t>(w.Sensors));
  // Each curve's samples, counts and range read here, on the GUI thread.
  for (int j = 0; j < w.Sensors; ++j) {
    Curve& c = w.Curves[static_cast<std::size_t>(j)];
    c.Sensor = nullptr;
    c.Spans.clear();
    c.Lines.clear();
    const tessaro::ExperimentSensor* s = e.Sensors[static_cast<std::size_t>(j)];
    const tessaro::SampleRecord* samples = e.SampleArrays[static_cast<std::size_t>(j)];
    if (s == nullptr || samples == nullptr || w.Count <= 1) continue;
    const int sensorCount = platform::LoadAcquire(const_cast<std::int32_t&>(s->DataCount));
    // Only samples below the array's length and the published count are read.
    const std::int64_t last =
        std::min<std::int64_t>(std::max(0, (replay ? experimentCount : sensorCount) - 1), tessaro::kSampleArrayLength - 1);
    c.First = std::max<std::int64_t>(0, w.Start);
    c.End = std::min(w.Start + w.Count - 1, last - 1);
    if (c.First > c.End) continue;
    c.Sensor = s;
    c.Samples = samples;
    c.Rows = CurveRows(platform::LoadRelaxed(s->RangeMin), platform::LoadRelaxed(s->RangeMax), plot);
    if (Curves == CurveDrawing::kEverySegment) continue;
    // The summary as it stands (started again when the store changed), which the columns
    // extend as far as they use its blocks: a window of short runs needs none.
    c.Summary = global_.Summaries.For(e, j, 0);
    c.Columns = static_cast<std::size_t>(j) < columns_.size() ? &columns_[static_cast<std::size_t>(j)] : nullptr;
    // Room here for every column and its span and crossing (a NaN may split a span): the
    // helpers then take no memory of their own, which would stay in heaps of their own.
    const auto room = static_cast<std::size_t>(std::min<std::int64_t>(plot.width() + 1, c.End - c.First + 2));
    c.Spans.reserve(room);
    c.Lines.reserve(room);
    if (c.Columns != nullptr) c.Columns->Reserve(room);
  }
  w.Started = true;
  if (Curves != CurveDrawing::kEnvelope) return;
  // The curves' shapes shared out among the helper threads, which have all ended before
  // the paint goes on past FinishCurves: they read the samples below the counts read above,
  // and each curve's columns and summary are worked on by one thread alone.
  if (w.Sensors > 1 && workers_ == nullptr) {
    workers_ = std::make_unique<CurveWorkers>(CurveWorkers::HelpersFor(kExperimentHelpers));
  }
  if (workers_ != nullptr) {
    workers_->Start(w.Sensors, shapeCurve_);
  } else {
    for (int j = 0; j < w.Sensors; ++j) ShapeCurve(j);
  }
}

void CQuilletView::FinishCurves() {
  if (!work_.Started) return;
  if (work_.Drawing == CurveDrawing::kEnvelope && workers_ != nullptr) workers_->Finish();
  work_.Started = false;
  // Summaries made from a store being rebuilt are made again at the next paint, however
  // this one ended.
  if (work_.Busy) global_.Summaries.StoreChanged();
}

void CQuilletView::ShapeCurve(int j) {
  // Column by column: the samples that fall on one pixel column chain into one vertical
  // span from the least to the greatest y, filled as the rectangle a width-2 pen covers;
  // its extent comes from the summary's blocks, and y is monotonic in the value, so the
  // span's rows are those of the least and greatest value. A segment into the next column
  // is drawn unless both its ends lie within both columns' spans, whose pixels then hold
  // all of its own.
  Curve& curve = work_.Curves[static_cast<std::size_t>(j)];
  if (curve.Sensor == nullptr) return;
  const tessaro::SampleRecord* samples = curve.Samples;
  CurveColumns unkept;
  CurveColumns& kept = curve.Columns != nullptr ? *curve.Columns : unkept;
  const auto& columns = kept.Update(work_.Start, work_.Left, work_.Step, curve.First, curve.End + 1, samples, curve.Summary);
  const CurveRows& rows = curve.Rows;
  auto fill = [&](int x, int top, int bottom) __attribute__((always_inline)) {
    curve.Spans.emplace_back(x - 1, top - 1, 2, bottom - top + 2);
  };
  struct Span {
    bool Whole = false;  // one span over all the column's samples
    int Top = 0, Bottom = 0;
  };
  bool pending = false;
  QLine crossing;
  Span from;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CurveColumns::Column& c = columns[i];
    Span here;
    // The rows of the column's least and greatest value, its last and the next column's
    // first, in one go; those a column does not have are not used.
    int r[4];
    rows.Rows(c.Extent.Min, c.Extent.Max, c.LastValue, c.NextValue, r);
    if (c.Last > c.First) {
      if (!c.Extent.Gap) {
        here = {true, std::min(r[0], r[1]), std::max(r[0], r[1])};
        fill(c.X, here.Top, here.Bottom);
      } else {
        // A NaN breaks the curve: each run of two or more samples between NaNs is a span.
        bool open = false;
        int low = 0, high = 0;
        std::int64_t runStart = c.First;
        for (std::int64_t k = c.First; k <= c.Last + 1; ++k) {
          const float v = k <= c.Last ? samples[k].Value : std::numeric_limits<float>::quiet_NaN();
          if (std::isnan(v)) {
            if (open && k - runStart >= 2) fill(c.X, low, high);
            open = false;
            continue;
          }
          const int yk = rows.Row(v);
          if (!open) {
            open = true;
            runStart = k;
            low = high = yk;
          } else {
            low = std::min(low, yk);
            high = std::max(high, yk);
          }
        }
      }
    }
    if (pending) {
      const bool covered = from.Whole && here.Whole && c.X == crossing.x1() + 1 &&
                           std::max(from.Top, here.Top) <= std::min(crossing.y1(), crossing.y2()) &&
                           std::max(crossing.y1(), crossing.y2()) <= std::min(from.Bottom, here.Bottom);
      if (!covered) curve.Lines.push_back(crossing);
      pending = false;
    }
    if (i + 1 < columns.size() && !std::isnan(c.LastValue) && !std::isnan(c.NextValue)) {
      crossing = QLine(c.X, r[2], columns[i + 1].X, r[3]);
      from = here;
      pending = true;
    }
  }
  if (pending) curve.Lines.push_back(crossing);
}

void CQuilletView::DrawCurves(QPainter& painter, const QRect& plot, const tessaro::Experiment& e) {
  if (WindowCount <= 1) return;
  // Begun by the paint before it drew the rest of the window, or now.
  const CurveWork& w = work_;
  if (!w.Started || w.Experiment != &e || w.Plot != plot || w.Start != WindowStart || w.Count != WindowCount ||
      w.Drawing != Curves) {
    StartCurves(plot, e);
  }
  FinishCurves();
  painter.save();
  painter.setClipRect(plot);
  painter.setRenderHint(QPainter::Antialiasing, false);
  auto x = [&](std::int64_t n) { return static_cast<int>(w.Left + w.Step * static_cast<double>(n - w.Start)); };
  // On a 32-bit image the curves are marked, each sensor in its turn over those before it
  // (its spans, then its segments), and coloured into the image in one pass at the end:
  // every pixel is written once however many curves cross it, along the rows.
  QImage* direct = Curves == CurveDrawing::kEnvelope ? DirectImage(painter) : nullptr;
  QRgb colours[256] = {};
  if (direct != nullptr) raster_.Begin(plot, direct->size());
  for (int j = 0; j < w.Sensors; ++j) {
    const Curve& curve = w.Curves[static_cast<std::size_t>(j)];
    const tessaro::ExperimentSensor* s = curve.Sensor;
    if (s == nullptr) continue;
    if (Curves == CurveDrawing::kEverySegment) {
      painter.setPen(QPen(FromColorRef(s->Colour), 2, Qt::SolidLine));
      const tessaro::SampleRecord* samples = curve.Samples;
      for (std::int64_t n = curve.First; n <= curve.End; ++n) {
        const float v0 = samples[n].Value;
        const float v1 = samples[n + 1].Value;
        if (std::isnan(v0) || std::isnan(v1)) continue;
        painter.drawLine(QPoint(x(n), curve.Rows.Row(v0)), QPoint(x(n + 1), curve.Rows.Row(v1)));
      }
      continue;
    }
    if (direct == nullptr) {
      painter.setPen(QPen(FromColorRef(s->Colour), 2, Qt::SolidLine));
      for (const QRect& r : curve.Spans) painter.fillRect(r & plot, FromColorRef(s->Colour));
      if (!curve.Lines.empty()) painter.drawLines(curve.Lines.data(), static_cast<int>(curve.Lines.size()));
      continue;
    }
    const auto mark = static_cast<std::uint8_t>(j + 1);
    for (const QRect& r : curve.Spans) raster_.Fill(r, mark);
    colours[mark] = FromColorRef(s->Colour).rgba();
    for (const QLine& l : curve.Lines) raster_.Line(l, mark);
  }
  if (direct != nullptr) raster_.Paint(*direct, colours);
  painter.restore();
}

void CQuilletView::ChooseGraphTool(int tool) { GraphTool = tool; }

void CQuilletView::ResetGraph() {
  GraphTool = 0;
  if (platform::LoadAcquire(global_.Buffer.ExperimentCount) == 0) return;
  if (tessaro::Experiment* e = CurrentExperiment()) {
    for (int j = 0; j < std::min(e->SensorCount, static_cast<int>(e->Sensors.size())); ++j) {
      if (tessaro::ExperimentSensor* s = e->Sensors[static_cast<std::size_t>(j)]) {
        platform::StoreRelaxed(s->RangeMin, s->BaseMin);
        platform::StoreRelaxed(s->RangeMax, s->BaseMax);
      }
    }
  }
  WindowStart = DefaultWindowStart;
  WindowCount = DefaultWindowCount;
  Invalidate();
}

void CQuilletView::GraphButtonDown(QPoint point, QSize client) {
  const QRect plot = MousePlotArea(client);
  if (plot.width() <= 1 || plot.height() <= 1) return;
  tessaro::LibraryBuffer& b = global_.Buffer;
  switch (GraphTool) {
    case 3:
      GraphTool = 4;
      OnSetCursor(point);
      break;
    case 2:
      if (platform::LoadAcquire(b.RunState) == 0 && platform::LoadAcquire(b.ExperimentCount) != 0) {
        tessaro::Experiment* e = CurrentExperiment();
        const int sensors = e == nullptr ? 0 : std::min(e->SensorCount, static_cast<int>(e->Sensors.size()));
        // The window grows once per sensor; a click that would take it beyond the limit does nothing.
        std::int64_t start = WindowStart, count = WindowCount;
        for (int j = 0; j < sensors; ++j) {
          const std::int64_t grow = count < 10 ? count / 2 : count / 5;
          start -= grow;
          count += grow;
        }
        if (!WindowFits(start, count)) break;
        for (int j = 0; j < sensors; ++j) {
          if (tessaro::ExperimentSensor* s = e->Sensors[static_cast<std::size_t>(j)]) {
            const float low = platform::LoadRelaxed(s->RangeMin), high = platform::LoadRelaxed(s->RangeMax);
            const float d = (high - low) * 0.1f;
            platform::StoreRelaxed(s->RangeMax, high + d);
            platform::StoreRelaxed(s->RangeMin, low - d);
          }
        }
        WindowStart = static_cast<int>(start);
        WindowCount = static_cast<int>(count);
        Invalidate();
      }
      break;
    case 1:
      ZoomDragging = 1;
      break;
    default:
      break;
  }
  DragStart = DragLast = DragCurrent = point - plot.topLeft();
  SetCapture();
}

void CQuilletView::GraphMouseMove(QPoint point, QSize client) {
  if (GetCapture() != this) return;
  const QRect plot = MousePlotArea(client);
  if (plot.width() <= 1 || plot.height() <= 1) return;
  DragCurrent = point - plot.topLeft();
  if (platform::LoadAcquire(global_.Buffer.RunState) != 0 || !plot.contains(point)) return;
  if (DisplayMode == 3) {
    ScrollTable();
    return;
  }
  if (DisplayMode != 0) return;
  if (GraphTool == 4) {
    if (DragLast.x() != DragCurrent.x() && DragLast.y() != DragCurrent.y()) {
      const std::int64_t s1 = MapLinear(plot.left(), plot.right(), WindowStart,
                                        std::int64_t{WindowStart} + WindowCount - 1, DragLast.x() + plot.left());
      const std::int64_t s2 = MapLinear(plot.left(), plot.right(), WindowStart,
                                        std::int64_t{WindowStart} + WindowCount - 1, DragCurrent.x() + plot.left());
      const std::int64_t start = std::int64_t{WindowStart} + s1 - s2;
      if (WindowFits(start, WindowCount)) {
        if (tessaro::Experiment* e = CurrentExperiment()) {
          for (int j = 0; j < std::min(e->SensorCount, static_cast<int>(e->Sensors.size())); ++j) {
            if (tessaro::ExperimentSensor* s = e->Sensors[static_cast<std::size_t>(j)]) {
              const float low = platform::LoadRelaxed(s->RangeMin), high = platform::LoadRelaxed(s->RangeMax);
              const float d = (low - high) * static_cast<float>(DragLast.y() - DragCurrent.y()) /
                              static_cast<float>(plot.bottom() - plot.top());
              platform::StoreRelaxed(s->RangeMin, low + d);
              platform::StoreRelaxed(s->RangeMax, high + d);
            }
          }
        }
        WindowStart = static_cast<int>(start);
        Invalidate();
      }
    }
    DragLast = DragCurrent;
  } else if (GraphTool == 1) {
    Invalidate();
  }
}

void CQuilletView::GraphButtonUp(QPoint point, QSize client) {
  const QRect plot = MousePlotArea(client);
  if (GetCapture() == nullptr) return;
  ReleaseCapture();
  if (plot.width() > 1 && plot.height() > 1 && plot.contains(point) &&
      platform::LoadAcquire(global_.Buffer.RunState) == 0) {
    DragCurrent = point - plot.topLeft();
    if (GraphTool == 1) {
      ZoomDragging = 0;
      const int xa = std::min(DragStart.x(), DragCurrent.x());
      const int xb = std::max(DragStart.x(), DragCurrent.x());
      const std::int64_t end = std::int64_t{WindowStart} + WindowCount - 1;
      const std::int64_t s = MapLinear(plot.left(), plot.right(), WindowStart, end, xa + plot.left());
      const std::int64_t e = MapLinear(plot.left(), plot.right(), WindowStart, end, xb + plot.left());
      if (WindowFits(s, e - s)) {
        WindowStart = static_cast<int>(s);
        WindowCount = static_cast<int>(e - s);
      }
      const int lower = std::max(DragStart.y(), DragCurrent.y());
      const int upper = std::min(DragStart.y(), DragCurrent.y());
      if (tessaro::Experiment* ex = CurrentExperiment()) {
        for (int j = 0; j < std::min(ex->SensorCount, static_cast<int>(ex->Sensors.size())); ++j) {
          if (tessaro::ExperimentSensor* sensor = ex->Sensors[static_cast<std::size_t>(j)]) {
            const float oldMin = platform::LoadRelaxed(sensor->RangeMin);
            const float oldMax = platform::LoadRelaxed(sensor->RangeMax);
            platform::StoreRelaxed(sensor->RangeMin, CMyGlobal::MapPixelToValue(plot.bottom(), plot.top(), oldMin,
                                                                                oldMax, lower + plot.top()));
            platform::StoreRelaxed(sensor->RangeMax, CMyGlobal::MapPixelToValue(plot.bottom(), plot.top(), oldMin,
                                                                                oldMax, upper + plot.top()));
          }
        }
      }
      Invalidate();
    }
  }
  DragStart = DragLast = DragCurrent = QPoint(0, 0);
  if (GraphTool == 4) GraphTool = 3;
}


}  // namespace quillet
