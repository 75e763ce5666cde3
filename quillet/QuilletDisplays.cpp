// Display modes 1 to 3 of the view: a meter per sensor, a large readout per sensor and the
// table of samples, all inside the data area. Every display reads only samples below the
// experiment's published count and the array's length, whatever a loaded file claims.
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletView.h"

namespace quillet {

namespace {

// The red byte is the lowest and blue the third, the reverse of QRgb: 0x0000FF is pure red here.
// The word must therefore not be handed to QColor as it stands.
QColor FromColorRef(tessaro::ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The capacity bounds the scan, so a name that fills its whole array without a terminating zero is
// still read only to the array's end.
QString FixedText(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

// "%.Nf" for 1 <= N <= most, else "%.0f".
QString FormatDecimals(double value, int decimals, int most) {
  // A count outside the range becomes 0 instead of being cut to the limit: with most = 6, a
  // request for 7 decimals prints none.
  const int n = decimals >= 1 && decimals <= most ? decimals : 0;
  return QString::asprintf("%.*f", n, value);
}

// The height is not the pixel size set on the font: 18 gives 18 * 7 / 8 = 15 pixels. The lower
// bound of 1 is there because QFont does not accept a pixel size of 0.
QFont ShellFont(int height, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  // The height is the cell height, of which the em is about seven eighths.
  font.setPixelSize(std::max(1, height * 7 / 8));
  font.setBold(bold);
  return font;
}

// Quadrant k of a data area, right and bottom exclusive as the table of corners gives them.
QRect Quadrant(const QRect& d, int k) {
  // Both columns derive from the same halved width, so they touch without overlapping. With
  // d.left() 0 and a width of 101, column 0 covers pixels 1 to 50 and column 1 covers 51 to 100.
  const int w = d.width();
  const int h = d.height();
  const int column = k % 2;
  const int left = d.left() + 1 + (w * column) / 2;
  const int right = d.left() + 1 + w / 2 + (w * column) / 2;
  const int top = k < 2 ? d.top() + 1 : d.top() + 1 + h / 2;
  const int bottom = k < 2 ? d.top() + 1 + h / 2 : d.top() + h - 1;
  // This QRect constructor takes inclusive corners, hence the 1 taken off each exclusive edge.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

// The current experiment's sensor k with its array, and its newest value when there is one.
struct CQuilletView::SensorView {
  const tessaro::ExperimentSensor* Sensor = nullptr;
  // SensorAt leaves this set whenever Sensor is set, so callers test Sensor alone before reading
  // samples.
  const tessaro::SampleRecord* Samples = nullptr;
  bool HasValue = false;
  float Newest = 0.0f;
};

// The count is clamped because a loaded file may carry a negative one or one beyond the array. The
// cast drops const just for the atomic load; nothing is written. Callers keep the result in a
// local and index below it, since a later call may return a larger count.
int CQuilletView::ExperimentSamples(const tessaro::Experiment& e) {
  const int n = platform::LoadAcquire(const_cast<std::int32_t&>(e.DataCount));
  return std::clamp(n, 0, tessaro::kSampleArrayLength);
}

CQuilletView::SensorView CQuilletView::SensorAt(int k) const {
  SensorView v;
  const tessaro::Experiment* e = CurrentExperiment();
  // SensorCount is not trusted to match the two vectors, so k is checked against all three. The
  // test for a negative k comes before the casts, which would turn it into a huge index.
  if (e == nullptr || k < 0 || k >= e->SensorCount || static_cast<std::size_t>(k) >= e->Sensors.size() ||
      static_cast<std::size_t>(k) >= e->SampleArrays.size())
    return v;
  v.Sensor = e->Sensors[static_cast<std::size_t>(k)];
  v.Samples = e->SampleArrays[static_cast<std::size_t>(k)];
  if (v.Sensor == nullptr || v.Samples == nullptr) return SensorView{};
  const int n = ExperimentSamples(*e);
  if (n > 0) {
    v.HasValue = true;
    v.Newest = v.Samples[n - 1].Value;
  }
  return v;
}

// With filled 0 this strokes an arc and ignores the brush; otherwise it fills a full circle and
// ignores start and sweep. Angles are in degrees, counter-clockwise from three o'clock, and
// drawArc wants sixteenths, so 315 becomes 5040. The flat cap keeps neighbouring arcs from running
// into each other. A radius of 0 or less draws nothing, which covers the r - 6 rings of a very
// small meter.
void CQuilletView::DrawMeterFace(QPainter& painter, int filled, int cx, int cy, int radius, float start, float sweep,
                                 int penWidth, const QColor& pen, const QColor& brush) {
  if (radius <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(cx - radius, cy - radius, 2.0 * radius, 2.0 * radius);
  if (filled == 0) {
    painter.setPen(QPen(pen, std::max(1, penWidth), Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(box, static_cast<int>(std::lround(start * 16.0f)), static_cast<int>(std::lround(sweep * 16.0f)));
  } else {
    painter.setPen(QPen(pen, std::max(1, penWidth)));
    painter.setBrush(brush);
    painter.drawEllipse(box);
  }
  painter.restore();
}

// The needle is a triangle with its tip at the outer radius and its base 20 degrees to either side
// at the inner one. Since y grows downwards, larger angles turn clockwise: 0 puts the tip at the
// lower left, 135 straight up and 270 at the lower right.
void CQuilletView::FillPolygon(QPainter& painter, int cx, int cy, int inner, int outer, int angle, const QColor& colour) {
  const double a = std::clamp(angle, 0, 270);
  auto at = [&](int r, double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    return QPoint(static_cast<int>(cx + r * std::cos(t)), static_cast<int>(cy + r * std::sin(t)));
  };
  const QPoint points[3] = {at(inner, a + 115), at(inner, a + 155), at(outer, a + 135)};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(colour);
  painter.drawPolygon(points, 3, Qt::WindingFill);
  painter.restore();
}

void CQuilletView::DrawMeter(QPainter& painter, const QRect& d) {
  painter.save();
  for (int k = 0; k < 4; ++k) {
    const QRect q = Quadrant(d, k);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(q);
    if (q.width() < 2 || q.height() < 2) continue;
    const int hw = q.width() / 2, hh = q.height() / 2;
    // The divisor leaves a margin around the dial: a smaller half side of 100 gives a radius of
    // 83.
    const int r = static_cast<int>(std::min(hw, hh) / 1.2);
    const int cx = q.left() + hw, cy = q.top() + hh;
    const SensorView s = SensorAt(k);
    int angle = 0;
    if (s.Sensor != nullptr) {
      // The worker can widen an auto range during a paint, so each bound is loaded once and the
      // labels and needle share the same pair.
      const float lo = platform::LoadRelaxed(s.Sensor->RangeMin), hi = platform::LoadRelaxed(s.Sensor->RangeMax);
      painter.setPen(FromColorRef(s.Sensor->Colour));
      const int qr = q.right() + 1, qb = q.bottom() + 1;  // exclusive edges
      // The four labels follow the needle clockwise from the lower left. For a range of 0 to 90
      // they read 0, 30, 60 and 90, and a value of 30 maps to angle 90, which points to the upper
      // left beside its label.
      const auto label = [&](QRect rect, double v) {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QString::asprintf("%.2f", v));
      };
      label(QRect(QPoint(q.left() + 1, qb - 18), QPoint(q.left() + 126, qb - 2)), lo);
      label(QRect(QPoint(q.left() + 1, q.top() + 3), QPoint(q.left() + 126, q.top() + 19)),
            lo + (static_cast<double>(hi) - lo) / 3);
      label(QRect(QPoint(qr - 127, q.top() + 3), QPoint(qr - 2, q.top() + 19)),
            lo + 2 * (static_cast<double>(hi) - lo) / 3);
      label(QRect(QPoint(qr - 127, qb - 18), QPoint(qr - 2, qb - 2)), hi);
      // An out-of-range or missing value rests at an end; equal bounds give the minimum.
      angle = CMyGlobal::MapValueToPixel(lo, hi, 0, 270, s.HasValue ? s.Newest : lo);
    }
    const bool on = s.Sensor != nullptr;
    const int w = r / 10;
    // The black arc runs from the lower right over the top to the lower left, leaving the bottom
    // quarter open. The three coloured arcs inside it split the scale into thirds: blue for the
    // lowest values, green for the middle and red for the highest.
    DrawMeterFace(painter, 0, cx, cy, r, 315.0f, 270.0f, w, Qt::black, Qt::white);
    DrawMeterFace(painter, 0, cx, cy, r - 6, 315.0f, 90.0f, w, on ? QColor(255, 0, 0) : QColor(64, 64, 64), Qt::white);
    DrawMeterFace(painter, 0, cx, cy, r - 6, 135.0f, 90.0f, w, on ? QColor(0, 0, 255) : QColor(192, 192, 192), Qt::white);
    DrawMeterFace(painter, 0, cx, cy, r - 6, 45.0f, 90.0f, w, on ? QColor(0, 255, 0) : QColor(128, 128, 128), Qt::white);
    DrawMeterFace(painter, 1, cx, cy, static_cast<int>(r * 0.15), 0, 360, 1, on ? QColor(0, 64, 64) : QColor(64, 64, 64),
                  on ? QColor(0, 128, 128) : QColor(128, 128, 128));
    DrawMeterFace(painter, 1, static_cast<int>(cx - r * 0.04), static_cast<int>(cy - r * 0.04), static_cast<int>(r * 0.05),
                  0, 360, 1, on ? QColor(0, 255, 255) : QColor(192, 192, 192),
                  on ? QColor(0, 255, 255) : QColor(255, 255, 255));
    // The needle is drawn last so that it lies over the arcs and hub. Without a sensor the angle
    // is still 0, so a grey needle rests at the low end.
    FillPolygon(painter, cx, cy, static_cast<int>(r * 0.2), static_cast<int>(r * 0.9), angle,
                on ? FromColorRef(s.Sensor->Colour) : QColor(128, 128, 128));
  }
  painter.restore();
}

void CQuilletView::DrawDigital(QPainter& painter, const QRect& d, int fontSize) {
  painter.save();
  for (int k = 0; k < 4; ++k) {
    const QRect q = Quadrant(d, k);
    const SensorView s = SensorAt(k);
    if (s.Sensor == nullptr) {
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::white);
      painter.drawRect(q);
      continue;
    }
    painter.fillRect(q, FromColorRef(s.Sensor->Colour));
    painter.setPen(Qt::white);
    const int qw = q.width(), qh = q.height();
    painter.setFont(ShellFont(fontSize + 4));
    // The top quarter holds the name in its left two thirds and the unit in the rest; the value
    // takes the remaining height. A sensor without samples shows 0, formatted with its own
    // decimals.
    painter.drawText(QRect(QPoint(q.left() + 1, q.top() + 1), QPoint(q.left() + (2 * qw) / 3 - 1, q.top() + qh / 4 - 1)),
                     Qt::AlignCenter | Qt::TextSingleLine, FixedText(s.Sensor->SensorName, 32));
    painter.drawText(QRect(QPoint(q.left() + (2 * qw) / 3, q.top() + 1), QPoint(q.left() + qw - 1, q.top() + qh / 4 - 1)),
                     Qt::AlignCenter | Qt::TextSingleLine, FixedText(s.Sensor->Unit, 16));
    painter.setFont(ShellFont(fontSize * 4));
    painter.drawText(QRect(QPoint(q.left() + 1, q.top() + qh / 4), QPoint(q.right() - 1, q.top() + qh - 1)),
                     Qt::AlignCenter | Qt::TextSingleLine,
                     FormatDecimals(s.HasValue ? s.Newest : 0.0, s.Sensor->Decimals, 9));
  }
  painter.restore();
}

// The result is the zero-based index of the first sample shown; 13 samples fit below the header.
// During a run or replay the table follows the newest samples: 100 samples give 87, so rows 88 to
// 100 appear. Otherwise the user's scroll position applies, clamped here without changing
// TableTopRow.
int CQuilletView::TableFirstRow() const {
  const tessaro::Experiment* e = CurrentExperiment();
  if (e == nullptr) return 0;
  const int n = ExperimentSamples(*e);
  if (n == 0 || n < 14) return 0;
  const tessaro::LibraryBuffer& b = global_.Buffer;
  if (platform::LoadAcquire(const_cast<std::int32_t&>(b.ReplayFlag)) != 0 ||
      platform::LoadAcquire(const_cast<std::int32_t&>(b.RunState)) != 0)
    return n - 13;
  return std::clamp(TableTopRow, 0, n - 13);
}

void CQuilletView::DrawTable(QPainter& painter, const QRect& d) {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawRect(d.adjusted(0, 0, -1, -1));
  painter.restore();
  // The table is laid out at a fixed size and stretched into the data area at the end, so the cell
  // coordinates below do not depend on the window.
  QImage table(684, 387, QImage::Format_RGB32);
  table.fill(Qt::white);
  QPainter t(&table);
  t.setFont(ShellFont(18));
  const tessaro::Experiment* e = CurrentExperiment();
  // TableFirstRow reads the count again and may see a larger one. The row test below uses this n,
  // so the last rows may then stay blank, but no sample beyond n is read.
  const int n = e == nullptr ? 0 : ExperimentSamples(*e);
  const int f = TableFirstRow();
  QString headers[6] = {
      global_.MyGetResourceString(1, 5, 10, QStringLiteral("No.")),
      TimeMode != 0 ? global_.MyGetResourceString(1, 5, 11, QStringLiteral("Time(s)")) : QString(),
      global_.MyGetResourceString(1, 5, 12, QStringLiteral("Sensor [A]")),
      global_.MyGetResourceString(1, 5, 13, QStringLiteral("Sensor [B]")),
      global_.MyGetResourceString(1, 5, 14, QStringLiteral("Sensor [C]")),
      global_.MyGetResourceString(1, 5, 15, QStringLiteral("Sensor [D]")),
  };
  SensorView sensors[4];
  for (int c = 0; c < 4; ++c) {
    sensors[c] = SensorAt(c);
    // Both arguments go in with one call, so a percent sign and digit inside the unit text are not
    // taken for a placeholder.
    if (sensors[c].Sensor != nullptr)
      headers[c + 2] = QStringLiteral("%1(%2)").arg(headers[c + 2], FixedText(sensors[c].Sensor->Unit, 16));
  }
  const QColor fills[3] = {QColor(253, 249, 210), QColor(227, 250, 107), QColor(230, 231, 234)};
  for (int r = 0; r < 14; ++r) {
    for (int c = 0; c < 6; ++c) {
      // The number and time columns are 80 wide and the sensor columns 126, so the last one ends
      // at 674, leaving a margin of 10 on the right as on the left.
      const int left = c == 0 ? 10 : c == 1 ? 90 : 170 + 126 * (c - 2);
      const int right = c == 0 ? 90 : c == 1 ? 170 : 296 + 126 * (c - 2);
      const QRect cell(QPoint(left, 10 + 26 * r), QPoint(right - 1, 36 + 26 * r - 1));
      t.fillRect(cell, fills[std::min(c, 2)]);
      t.setPen(Qt::black);
      t.setBrush(Qt::NoBrush);
      t.drawRect(cell.adjusted(0, 0, -1, -1));
      QString text;
      QColor colour = Qt::black;
      if (r == 0) {
        text = headers[c];
      } else if (e != nullptr && f + r <= n) {
        // Row numbers count from 1, hence the row - 1 when the sample is read.
        const int row = f + r;
        if (c == 0) {
          text = QString::number(row);
        } else if (c == 1) {
          // Dividing by 10000 gives seconds, so ViewInterval counts tenths of a millisecond: with
          // 1000, row 5 shows 0.5000. The first sample shows one interval, not zero.
          if (TimeMode != 0) text = QString::asprintf("%.4f", static_cast<double>(row) * ViewInterval / 10000.0);
        } else if (const SensorView& s = sensors[c - 2]; s.Sensor != nullptr) {
          text = FormatDecimals(s.Samples[row - 1].Value, s.Sensor->Decimals, 6);
          colour = FromColorRef(s.Sensor->Colour);
        }
      }
      if (text.isEmpty()) continue;
      t.setPen(colour);
      t.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
  }
  // Painting on the image must end before the image itself is drawn.
  t.end();
  if (d.width() > 2 && d.height() > 2) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(d.left() + 1, d.top() + 1, d.width() - 2, d.height() - 2), table);
    painter.restore();
  }
}

// Each call with vertical movement scrolls by one row, however far the pointer went; moving up
// brings later samples into view. With 13 samples or fewer, n - 13 is not above 0, so a top row of
// 0 stays put.
void CQuilletView::ScrollTable() {
  if (DragCurrent.y() == DragLast.y()) return;
  const tessaro::Experiment* e = CurrentExperiment();
  const int n = e == nullptr ? 0 : ExperimentSamples(*e);
  if (DragCurrent.y() < DragLast.y()) {
    if (TableTopRow < n - 13) ++TableTopRow;
  } else if (TableTopRow > 0) {
    --TableTopRow;
  }
  Invalidate();
  DragLast = DragCurrent;
}

}  // namespace quillet
