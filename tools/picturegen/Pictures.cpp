#include "tools/picturegen/Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

#include "tools/picturegen/PixelFont.h"

namespace picturegen {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kInk(40, 40, 40);

// One colour a sensor category, in the order of the sensor list's category codes.
QColor CategoryColour(int category) {
  static const std::array<QColor, 16> colours = {
      QColor(150, 150, 150),  // 0 none
      QColor(230, 170, 20),   // 1 electricity
      QColor(210, 60, 50),    // 2 temperature
      QColor(235, 200, 40),   // 3 light
      QColor(150, 80, 190),   // 4 sound
      QColor(30, 150, 150),   // 5 pressure
      QColor(50, 100, 200),   // 6 force and motion
      QColor(50, 160, 70),    // 7 water and chemistry
      QColor(80, 170, 220),   // 8 air and weather
      QColor(220, 90, 140),   // 9 body
      QColor(240, 130, 30),   // A timing
      QColor(80, 70, 180),    // B magnetism
      QColor(150, 100, 60),   // C output
      QColor(30, 120, 80),    // D scope
      QColor(20, 170, 190),   // E position
      QColor(140, 150, 40),   // F radiation
  };
  if (category < 0 || category >= static_cast<int>(colours.size())) return colours[0];
  return colours[static_cast<std::size_t>(category)];
}

// A reserved id has no category; id 0 is the channel without a sensor.
bool IsReserved(int sensorId, const SensorLook& sensor) { return sensorId != 0 && sensor.Category == 0; }

QString Label(int sensorId, const SensorLook& sensor) {
  if (IsReserved(sensorId, sensor)) return QStringLiteral("?");
  return HasGlyphs(sensor.Unit) ? sensor.Unit : QStringLiteral("?");
}

// The largest scale up to `maxScale` at which `text` fits `width`.
int FittingScale(const QString& text, int width, int maxScale) {
  for (int scale = maxScale; scale > 1; --scale) {
    if (TextWidth(text, scale) <= width) return scale;
  }
  return 1;
}

QImage NewImage(QSize size, const QColor& fill) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  // A fixed 96 dpi: left alone, the resolution written into the file follows the screen.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  return image;
}

void DrawIconCell(QPainter& p, const QRect& cell, int sensorId, const SensorLook& sensor) {
  const QPoint centre = cell.center();
  if (sensorId == 0) {
    // An empty socket.
    p.setPen(QPen(QColor(170, 170, 170), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(centre) + QPointF(0.5, 0.5), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(centre) + QPointF(0.5, 0.5), 5, 5);
    return;
  }
  const QColor base = CategoryColour(sensor.Category);
  p.setPen(QPen(base.darker(130), 2));
  p.setBrush(base.lighter(165));
  p.drawRoundedRect(QRectF(cell).adjusted(3, 3, -3, -3), 7, 7);
  // Both lines at double size: the device pages shrink a cell to about two thirds, where
  // single pixels no longer read ("1" turns into a dash).
  const QString label = Label(sensorId, sensor);
  DrawTextCentred(p, QPoint(centre.x(), cell.top() + 15), label, FittingScale(label, 37, 2), base.darker(220));
  const QString number = QString::number(sensorId);
  DrawTextCentred(p, QPoint(centre.x(), cell.top() + 32), number, FittingScale(number, 37, 2), QColor(50, 50, 50));
}

}  // namespace

QImage DrawMessageBoxSkin() {
  QImage image = NewImage(kSkinSize, kWhite);
  QPainter p(&image);
  // Without antialiasing the edge has no near-white pixels: the window is shaped from the
  // pure white around the panel, and the panel itself holds no pure white.
  p.setRenderHint(QPainter::Antialiasing, false);
  const int w = kSkinFrameSize.width();
  const int h = kSkinFrameSize.height();
  QPainterPath panel;
  panel.addRoundedRect(QRectF(0, 0, w, h), 18, 18);
  const QColor band(52, 86, 160);
  p.fillPath(panel, QColor(240, 244, 250));
  p.setClipPath(panel);
  p.fillRect(0, 0, 72, h, band);
  p.fillRect(72, 112, w - 72, h - 112, QColor(226, 232, 243));
  p.fillRect(72, 111, w - 72, 1, QColor(200, 208, 224));
  p.setClipping(false);
  p.setPen(QPen(band, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 17, 17);
  // The information mark beside the three text lines.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QPoint(36, 40), 20, 20);
  DrawTextCentred(p, QPoint(37, 40), u"i", 4, band);
  return image;
}

QImage DrawGateTimingStrip() {
  const int w = kGateFrameSize.width();
  const int h = kGateFrameSize.height();
  QImage image = NewImage(QSize(w * kGateFrames, h), kWhite);
  QPainter p(&image);
  // Two passes of an object through the gate: high while the beam is blocked.
  constexpr int low = 46, high = 20;
  constexpr int firstOn = 16, firstOff = 44, secondOn = 72, secondOff = 100;
  struct Timing {
    const char16_t* name;
    int from;
    int to;
  };
  const std::array<Timing, kGateFrames> timings = {{
      {u"T1", firstOn, firstOff},
      {u"T2", firstOff, secondOn},
      {u"T3", secondOn, secondOff},
      {u"T2+T3", firstOff, secondOff},
  }};
  for (int q = 0; q < kGateFrames; ++q) {
    const int x0 = q * w;
    const Timing& t = timings[static_cast<std::size_t>(q)];
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(x0 + t.from, high, t.to - t.from, low - high, QColor(255, 214, 140));
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(x0, 0, w - 1, h - 1);
    p.setPen(QPen(kInk, 2));
    const QPoint signal[] = {{x0 + 6, low},         {x0 + firstOn, low},   {x0 + firstOn, high},
                             {x0 + firstOff, high}, {x0 + firstOff, low},  {x0 + secondOn, low},
                             {x0 + secondOn, high}, {x0 + secondOff, high}, {x0 + secondOff, low},
                             {x0 + w - 6, low}};
    p.drawPolyline(signal, static_cast<int>(std::size(signal)));
    // The measured span below the signal, with its end ticks.
    p.setPen(QPen(QColor(200, 90, 0), 1));
    p.drawLine(x0 + t.from, 52, x0 + t.to, 52);
    p.drawLine(x0 + t.from, 49, x0 + t.from, 55);
    p.drawLine(x0 + t.to, 49, x0 + t.to, 55);
    DrawTextCentred(p, QPoint(x0 + w / 2, 9), t.name, 1, QColor(200, 90, 0));
  }
  return image;
}

QImage DrawInterface(int model) {
  QImage image = NewImage(kInterfaceSize, kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(6, 10, 124, 70);
  if (model <= 0 || model >= kInterfaceModels) {
    // No interface connected: the outline of one, empty.
    p.setPen(QPen(QColor(170, 170, 170), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    DrawTextCentred(p, QPoint(68, 45), u"?", 4, QColor(170, 170, 170));
    return image;
  }
  struct Look {
    const char16_t* name;
    QColor colour;
    int ports;
    bool display;
  };
  static const std::array<Look, kInterfaceModels> looks = {{
      {u"", QColor(), 0, false},
      {u"TARN", QColor(60, 150, 90), 3, false},
      {u"MIREL", QColor(50, 110, 190), 3, false},
      {u"MIREL II", QColor(40, 80, 160), 3, true},
      {u"OSTRA", QColor(220, 130, 40), 3, true},
      {u"OSTRA III", QColor(200, 80, 40), 4, true},
  }};
  const Look& look = looks[static_cast<std::size_t>(model)];
  p.setPen(QPen(look.colour.darker(150), 2));
  p.setBrush(look.colour.lighter(150));
  p.drawRoundedRect(box, 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(look.colour.darker(115));
  p.drawRoundedRect(QRectF(12, 15, 112, 15), 3, 3);
  DrawTextCentred(p, QPoint(68, 22), look.name, 1, QColor(250, 250, 250));
  // The USB connector on the right side.
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(128, 38, 6, 12));
  if (look.display) {
    p.setBrush(QColor(170, 195, 160));
    p.setPen(QPen(QColor(90, 100, 90), 1));
    p.drawRect(QRectF(14, 36, 40, 18));
    DrawText(p, QPoint(18, 42), u"0.00", 1, QColor(40, 60, 40));
  }
  // Sensor ports A to C (D on the largest model), right of the display when there is one.
  const int left = look.display ? 62 : 22;
  const int span = 118 - left;
  for (int k = 0; k < look.ports; ++k) {
    const int x = left + (look.ports == 1 ? span / 2 : span * k / (look.ports - 1));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(x, 45), 7, 7);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(QPointF(x, 45), 2.5, 2.5);
    const char16_t letter[2] = {static_cast<char16_t>(u'A' + k), 0};
    DrawTextCentred(p, QPoint(x, 64), letter, 1, QColor(30, 30, 30));
  }
  return image;
}

QImage DrawIconSheet(const std::vector<SensorLook>& sensors) {
  const int count = static_cast<int>(sensors.size());
  const int rows = (count + kIconColumns - 1) / kIconColumns;
  QImage image = NewImage(QSize(kIconColumns * kIconCell, rows * kIconCell), kWhite);
  QPainter p(&image);
  // Hard edges keep the sheet within a palette of 256 colours.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int id = 0; id < count; ++id) {
    const QRect cell((id % kIconColumns) * kIconCell, (id / kIconColumns) * kIconCell, kIconCell, kIconCell);
    DrawIconCell(p, cell, id, sensors[static_cast<std::size_t>(id)]);
  }
  return image;
}

QImage DrawSensorStrip(int sensorId, const SensorLook& sensor) {
  const int w = kSensorFrameSize.width();
  const int h = kSensorFrameSize.height();
  QImage image = NewImage(QSize(w * kStripFrames, h), kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The lamp blinks green, amber, red while the sensor is being calibrated; a socket
  // without a sensor only dims its dark lamp.
  const std::array<QColor, kStripFrames> lamps =
      sensorId == 0 ? std::array<QColor, kStripFrames>{QColor(150, 150, 150), QColor(120, 120, 120),
                                                        QColor(150, 150, 150)}
                    : std::array<QColor, kStripFrames>{QColor(40, 180, 60), QColor(240, 190, 30),
                                                        QColor(220, 50, 40)};
  for (int f = 0; f < kStripFrames; ++f) {
    const int x0 = f * w;
    const QRectF body(x0 + 14, 18, 68, 52);
    if (sensorId == 0) {
      p.setPen(QPen(QColor(170, 170, 170), 2, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(body, 10, 10);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 210, 210));
      p.drawEllipse(body.center(), 9, 9);
    } else {
      const QColor base = CategoryColour(sensor.Category);
      p.setPen(QPen(QColor(50, 50, 50), 4, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(x0, 44), body.topLeft() + QPointF(0, 26));
      p.setPen(QPen(base.darker(140), 2));
      p.setBrush(base.lighter(150));
      p.drawRoundedRect(body, 10, 10);
      const QString label = Label(sensorId, sensor);
      DrawTextCentred(p, QPoint(x0 + 46, 42), label, FittingScale(label, 50, 3), base.darker(230));
      DrawTextCentred(p, QPoint(x0 + 46, 61), QString::number(sensorId), 1, QColor(60, 60, 60));
    }
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(lamps[static_cast<std::size_t>(f)]);
    p.drawEllipse(QPointF(x0 + 74, 26), 5.5, 5.5);
  }
  return image;
}

QImage DrawSensorPhoto(int sensorId, const SensorLook& sensor) {
  QImage image = NewImage(kSensorFrameSize, kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Stepped shading rather than smooth gradients keeps the photo within a palette.
  constexpr int bands = 8;
  for (int b = 0; b < bands; ++b) {
    const int y0 = kSensorFrameSize.height() * b / bands;
    const int y1 = kSensorFrameSize.height() * (b + 1) / bands;
    p.fillRect(0, y0, kSensorFrameSize.width(), y1 - y0, QColor(236 - 4 * b, 240 - 4 * b, 246 - 3 * b));
  }
  const QRectF body(20, 20, 58, 44);
  if (sensorId == 0) {
    p.setPen(QPen(QColor(160, 168, 180), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 8, 8);
    return image;
  }
  const QColor base = CategoryColour(sensor.Category);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 128, 140));
  p.drawEllipse(QPointF(50, 74), 32, 5);
  QPainterPath cable(QPointF(20, 46));
  cable.cubicTo(QPointF(8, 48), QPointF(10, 70), QPointF(0, 80));
  p.setPen(QPen(QColor(45, 45, 50), 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);
  p.setPen(QPen(base.darker(170), 1.5));
  p.setBrush(base.darker(115));
  p.drawRoundedRect(body, 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(base.lighter(150));
  p.drawRoundedRect(body.adjusted(2, 2, -2, -body.height() / 2), 6, 6);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.setBrush(QColor(248, 248, 244));
  const QRectF plate(28, 30, 42, 22);
  p.drawRect(plate);
  const QString label = Label(sensorId, sensor);
  DrawTextCentred(p, plate.center().toPoint() + QPoint(1, 0), label, FittingScale(label, 38, 2), kInk);
  p.setPen(Qt::NoPen);
  p.setBrush(base.darker(160));
  p.drawEllipse(QPointF(26, 26), 2, 2);
  p.drawEllipse(QPointF(72, 58), 2, 2);
  return image;
}

}  // namespace picturegen
