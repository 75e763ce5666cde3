#include "quillet/QuilletView.h"

#include <QFont>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/SkinPictures.h"

namespace quillet {

namespace {

constexpr int kSkin = 131;
constexpr int kIconSheet = 130;
constexpr int kIconCell = 47;
constexpr int kIconColumns = 11;
constexpr int kIconRows = 13;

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

// The wide buttons' caption rectangles.
constexpr DesignRect kWideCaptions[] = {
    {373, 561, 463, 591}, {481, 561, 571, 591}, {589, 561, 689, 591}, {697, 561, 797, 591}};

}  // namespace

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
  const int count = platform::LoadAcquire(const_cast<std::int32_t&>(b.ExperimentCount));
  const int cur = b.CurrentExperiment;
  if (b.ExperimentStore == nullptr || cur < 0 || cur >= count) return -1;
  const auto& experiments = b.ExperimentStore->Experiments;
  if (static_cast<std::size_t>(cur) >= experiments.size() || experiments[cur] == nullptr) return -1;
  return std::max(0, experiments[cur]->SensorCount);
}

QImage CQuilletView::Compose(QSize client) {
  client = client.expandedTo(QSize(1, 1));
  if (client != composedSize_) {
    SkinPictures::Instance().DropScaled();
    composedSize_ = client;
  }
  QImage image(client, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The skin over the whole client.
  const QImage& skin = SkinPictures::Instance().Frame(kSkin, 0, 1, client);
  if (!skin.isNull()) painter.drawImage(0, 0, skin);
  // Which sensor labels and icons the current experiment shows.
  const tessaro::LibraryBuffer& b = global_.Buffer;
  const int sensors = CurrentSensorCount();
  if (b.DeviceManagerState != -1 && sensors >= 0) {
    const auto* e = b.ExperimentStore->Experiments[static_cast<std::size_t>(b.CurrentExperiment)];
    for (int k = 0; k < 4; ++k) {
      const bool present = k < sensors && static_cast<std::size_t>(k) < e->Sensors.size() && e->Sensors[k] != nullptr;
      ButtonState[11 + k] = present ? 1 : 0;
      ButtonState[26 + k] = present ? e->Sensors[k]->SensorId : 0;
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
  return image;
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
  painter.drawText(rect, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, text);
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

void CQuilletView::OnPaint(QPainter& painter) {
  if (QWidget* widget = Widget()) painter.drawImage(0, 0, Compose(widget->size()));
}

void CQuilletView::OnMouseMove(unsigned, QPoint point) { OnSetCursor(point); }

void CQuilletView::DrawSensorLegend(QPainter&, const QRect&) {}
void CQuilletView::DrawGraph(QPainter&, const QRect&) {}
void CQuilletView::DrawMeter(QPainter&, const QRect&) {}
void CQuilletView::DrawDigital(QPainter&, const QRect&, int) {}
void CQuilletView::DrawTable(QPainter&, const QRect&) {}
void CQuilletView::SetStoppedState() {}

}  // namespace quillet
