#include "tools/picturegen/LoggerPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/picturegen/PixelFont.h"

namespace picturegen {

namespace {

const QColor kNavy(30, 56, 116);
const QColor kBlue(44, 78, 150);
const QColor kInk(34, 52, 96);
const QColor kOrange(240, 140, 40);
const QColor kPanel(240, 244, 252);

enum FrameState { kNormal = 0, kHover = 1, kPressed = 2 };

QImage NewImage(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  return image;
}

QPen Pen(const QColor& c, qreal w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---- Pictograms, drawn into a box centred on (0, 0) of about 26 x 26.
void Folder(QPainter& p, const QColor& ink) {
  p.setPen(Pen(ink, 1.6));
  p.setBrush(QColor(250, 210, 110));
  QPainterPath back;
  back.moveTo(-12, -7);
  back.lineTo(-5, -7);
  back.lineTo(-3, -4);
  back.lineTo(11, -4);
  back.lineTo(11, 9);
  back.lineTo(-12, 9);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(255, 228, 150));
  QPainterPath front;
  front.moveTo(-12, 9);
  front.lineTo(-8, -1);
  front.lineTo(14, -1);
  front.lineTo(11, 9);
  front.closeSubpath();
  p.drawPath(front);
  p.setPen(Pen(QColor(40, 140, 70), 2.4));
  p.drawLine(QPointF(2, 6), QPointF(2, -11));
  p.drawLine(QPointF(-3, -6), QPointF(2, -11));
  p.drawLine(QPointF(7, -6), QPointF(2, -11));
}

void Disk(QPainter& p, const QColor& ink) {
  p.setPen(Pen(ink, 1.6));
  p.setBrush(QColor(70, 110, 190));
  QPainterPath body;
  body.moveTo(-11, -11);
  body.lineTo(7, -11);
  body.lineTo(11, -7);
  body.lineTo(11, 11);
  body.lineTo(-11, 11);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(235, 238, 245));
  p.drawRect(QRectF(-6, -11, 11, 7));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(-7, 2, 14, 9));
  p.setPen(Pen(QColor(150, 160, 180), 1));
  p.drawLine(QPointF(-4, 5), QPointF(4, 5));
  p.drawLine(QPointF(-4, 8), QPointF(4, 8));
}

void Camera(QPainter& p, const QColor& ink) {
  p.setPen(Pen(ink, 1.6));
  p.setBrush(QColor(90, 96, 110));
  p.drawRoundedRect(QRectF(-12, -6, 24, 16), 3, 3);
  p.drawRect(QRectF(-5, -10, 9, 4));
  p.setBrush(QColor(200, 220, 250));
  p.drawEllipse(QPointF(0, 2), 6, 6);
  p.setBrush(QColor(60, 90, 160));
  p.drawEllipse(QPointF(0, 2), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawRect(QRectF(7, -4, 3, 2));
}

void Gear(QPainter& p, const QColor& ink) {
  QPainterPath gear;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const double a = M_PI * i / teeth;
    const double r = (i % 2 == 0) ? 12.0 : 9.0;
    const double a0 = a - M_PI / (teeth * 2) * 0.8;
    const double a1 = a + M_PI / (teeth * 2) * 0.8;
    const QPointF p0(r * std::cos(a0), r * std::sin(a0));
    const QPointF p1(r * std::cos(a1), r * std::sin(a1));
    if (i == 0) gear.moveTo(p0); else gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  gear.addEllipse(QPointF(0, 0), 4, 4);
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(Pen(ink, 1.4));
  p.setBrush(QColor(150, 160, 180));
  p.drawPath(gear);
}

void Printer(QPainter& p, const QColor& ink) {
  p.setPen(Pen(ink, 1.6));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(-7, -12, 14, 8));
  p.setBrush(QColor(120, 128, 145));
  p.drawRoundedRect(QRectF(-12, -5, 24, 11), 2, 2);
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(-7, 2, 14, 10));
  p.setPen(Pen(QColor(150, 160, 180), 1));
  p.drawLine(QPointF(-4, 6), QPointF(4, 6));
  p.drawLine(QPointF(-4, 9), QPointF(2, 9));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(80, 200, 90));
  p.drawEllipse(QPointF(9, -2), 1.5, 1.5);
}

void Power(QPainter& p, const QColor&) {
  p.setPen(Pen(QColor(200, 50, 40), 3));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(-10, -9, 20, 20), 120 * 16, 300 * 16);
  p.drawLine(QPointF(0, -12), QPointF(0, 0));
}

void Pencil(QPainter& p, const QColor& ink) {
  p.save();
  p.rotate(-45);
  p.setPen(Pen(ink, 1.4));
  p.setBrush(QColor(250, 200, 60));
  p.drawRect(QRectF(-8, -3, 14, 6));
  p.setBrush(QColor(240, 150, 150));
  p.drawRect(QRectF(6, -3, 3, 6));
  p.setBrush(QColor(240, 220, 180));
  QPainterPath tip;
  tip.moveTo(-8, -3);
  tip.lineTo(-13, 0);
  tip.lineTo(-8, 3);
  tip.closeSubpath();
  p.drawPath(tip);
  p.restore();
}

void Magnifier(QPainter& p, const QColor& ink, qreal scale, int sign) {
  p.save();
  p.scale(scale, scale);
  p.setPen(Pen(ink, 1.6));
  p.setBrush(QColor(220, 236, 255));
  p.drawEllipse(QPointF(-2, -2), 6, 6);
  p.setPen(Pen(ink, 3));
  p.drawLine(QPointF(3, 3), QPointF(8, 8));
  if (sign != 0) {
    p.setPen(Pen(ink, 1.6));
    p.drawLine(QPointF(-5, -2), QPointF(1, -2));
    if (sign > 0) p.drawLine(QPointF(-2, -5), QPointF(-2, 1));
  }
  p.restore();
}

// ---- Strips.
using Pictogram = std::function<void(QPainter&, const QColor&)>;

QImage ButtonStrip(const LoggerPicture& pic, const Pictogram& draw, bool small) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, kBlue);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    // The well the button sits in, the colour of the skin's top bar.
    p.fillRect(x0, 0, fw, pic.Height, kBlue);
    const QRectF face(x0 + 1.5, 1.5, fw - 3, pic.Height - 3);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    const int lift = f == kHover ? 12 : 0;
    if (f == kPressed) {
      g.setColorAt(0, QColor(196, 208, 230));
      g.setColorAt(1, QColor(232, 238, 248));
    } else {
      g.setColorAt(0, QColor(std::min(255, 248 + lift), 251, 255));
      g.setColorAt(1, QColor(206 + lift, 220 + lift, 242));
    }
    p.setPen(QPen(f == kHover ? kOrange : kNavy.darker(130), f == kHover ? 2.0 : 1.2));
    p.setBrush(g);
    p.drawRoundedRect(face, small ? 5 : 8, small ? 5 : 8);
    p.save();
    const qreal shift = f == kPressed ? 1.0 : 0.0;
    p.translate(x0 + fw / 2.0 - (small ? 2 : 3) + shift, pic.Height / 2.0 - (small ? 1 : 2) + shift);
    if (small) p.scale(0.75, 0.75);
    draw(p, kInk);
    p.restore();
  }
  return image;
}

QImage ToolStrip(const LoggerPicture& pic) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    const QRectF face(x0 + 0.5, 0.5, fw - 1, pic.Height - 1);
    p.setPen(QPen(f == kHover ? kOrange : QColor(140, 156, 190), 1));
    p.setBrush(f == kPressed ? QColor(200, 214, 238) : f == kHover ? QColor(255, 250, 238) : QColor(252, 253, 255));
    p.drawRoundedRect(face, 3, 3);
    p.save();
    p.translate(x0 + 8.5 + (f == kPressed ? 1 : 0), 10.5);
    switch (pic.Id) {
      case 150: {  // reset: four corners pointing outwards
        p.setPen(Pen(kInk, 1.4));
        for (int q = 0; q < 4; ++q) {
          const int sx = q % 2 == 0 ? -1 : 1;
          const int sy = q < 2 ? -1 : 1;
          p.drawLine(QPointF(sx * 6, sy * 6), QPointF(sx * 2, sy * 6));
          p.drawLine(QPointF(sx * 6, sy * 6), QPointF(sx * 6, sy * 2));
        }
        p.setBrush(kOrange);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, 0), 2, 2);
        break;
      }
      case 151:  // zoom box
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-7, -7, 10, 10));
        Magnifier(p, kInk, 0.6, 1);
        break;
      case 152:
        Magnifier(p, kInk, 0.75, -1);
        break;
      default: {  // pan: four arrows
        p.setPen(Pen(kInk, 1.4));
        p.drawLine(QPointF(-7, 0), QPointF(7, 0));
        p.drawLine(QPointF(0, -7), QPointF(0, 7));
        const QPointF tips[] = {{-7, 0}, {7, 0}, {0, -7}, {0, 7}};
        for (const QPointF& t : tips) {
          const QPointF n = t / 7.0;
          const QPointF side(-n.y(), n.x());
          p.drawLine(t, t - n * 3 + side * 2.5);
          p.drawLine(t, t - n * 3 - side * 2.5);
        }
        break;
      }
    }
    p.restore();
  }
  return image;
}

QImage LabelStrip(const LoggerPicture& pic) {
  static const QColor colours[] = {QColor(210, 60, 50), QColor(50, 100, 200), QColor(50, 160, 70),
                                   QColor(230, 140, 30)};
  const int k = pic.Id - 140;
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    const QColor c = f == kHover ? colours[k].lighter(125) : f == kPressed ? colours[k].darker(125) : colours[k];
    p.setPen(QPen(c.darker(150), 1.2));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x0 + 1, 1, fw - 2, pic.Height - 2), 6, 6);
    const char16_t letter[2] = {static_cast<char16_t>(u'A' + k), 0};
    DrawTextCentred(p, QPoint(x0 + 11, 11), letter, 2, QColor(255, 255, 255));
  }
  return image;
}

QImage ModeStrip(const LoggerPicture& pic) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, QColor(214, 224, 242));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    QLinearGradient g(0, 0, 0, pic.Height);
    g.setColorAt(0, f == kPressed ? QColor(255, 214, 150) : f == kHover ? QColor(255, 246, 228) : QColor(252, 253, 255));
    g.setColorAt(1, f == kPressed ? QColor(244, 170, 80) : f == kHover ? QColor(250, 222, 180) : QColor(212, 224, 244));
    p.setPen(QPen(f == kNormal ? QColor(120, 140, 185) : kOrange.darker(120), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(x0 + 0.5, 0.5, fw - 1, pic.Height - 1), 4, 4);
    p.save();
    p.translate(x0 + 28, 10.5);
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    switch (pic.Id) {
      case 144: {  // graph
        p.drawLine(QPointF(-14, -7), QPointF(-14, 7));
        p.drawLine(QPointF(-14, 7), QPointF(14, 7));
        p.setPen(Pen(QColor(210, 60, 50), 1.6));
        const QPointF line[] = {{-12, 4}, {-6, -2}, {0, 2}, {6, -6}, {12, -3}};
        p.drawPolyline(line, 5);
        break;
      }
      case 145:  // meter
        p.drawArc(QRectF(-10, -6, 20, 20), 20 * 16, 140 * 16);
        p.setPen(Pen(QColor(210, 60, 50), 1.6));
        p.drawLine(QPointF(0, 4), QPointF(6, -4));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(0, 4), 1.5, 1.5);
        break;
      case 146:  // digital readout
        p.setBrush(QColor(40, 50, 60));
        p.drawRoundedRect(QRectF(-15, -7, 30, 14), 2, 2);
        DrawTextCentred(p, QPoint(0, 0), u"8.8", 1, QColor(120, 240, 120));
        break;
      default:  // table
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(-13, -7, 26, 14));
        p.drawLine(QPointF(-13, -2), QPointF(13, -2));
        p.drawLine(QPointF(-13, 3), QPointF(13, 3));
        p.drawLine(QPointF(-4, -7), QPointF(-4, 7));
        p.drawLine(QPointF(5, -7), QPointF(5, 7));
        break;
    }
    p.restore();
  }
  return image;
}

QImage WideButtonStrip(const LoggerPicture& pic) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, KeyColour());
  QPainter p(&image);
  // Hard edges: an antialiased edge would blend into the key colour and show a pink fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    const QRect body(x0 + 1, 1, fw - 3, pic.Height - 3);
    QLinearGradient g(0, 0, 0, pic.Height);
    switch (f) {
      case 0: g.setColorAt(0, QColor(250, 252, 255)); g.setColorAt(1, QColor(196, 214, 242)); break;
      case 1: g.setColorAt(0, QColor(255, 250, 236)); g.setColorAt(1, QColor(250, 214, 160)); break;
      case 2: g.setColorAt(0, QColor(188, 204, 232)); g.setColorAt(1, QColor(226, 234, 248)); break;
      default: g.setColorAt(0, QColor(255, 226, 170)); g.setColorAt(1, QColor(244, 160, 60)); break;
    }
    p.setPen(QPen(f == 1 || f == 3 ? kOrange.darker(130) : kNavy, 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 12, 12);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawLine(body.left() + 10, body.top() + 2, body.right() - 10, body.top() + 2);
  }
  return image;
}

QImage MascotStrip(const LoggerPicture& pic) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, KeyColour());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor body(92, 120, 190);
  const QColor belly(236, 226, 200);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    p.save();
    p.translate(x0, 0);
    // A round owl holding a quill: the logger's mascot.
    p.setPen(QPen(kNavy, 1));
    p.setBrush(body);
    p.drawEllipse(QRect(8, 34, 54, 64));                 // body
    p.drawEllipse(QRect(12, 12, 46, 40));                // head
    QPolygon ears;
    ears << QPoint(14, 20) << QPoint(16, 6) << QPoint(26, 16) << QPoint(44, 16) << QPoint(54, 6) << QPoint(56, 20);
    p.drawPolygon(ears);
    p.setBrush(belly);
    p.drawEllipse(QRect(20, 52, 30, 40));
    // Eyes: open, closed (blink), open looking aside.
    for (int side = 0; side < 2; ++side) {
      const QPoint c(side == 0 ? 25 : 45, 30);
      p.setBrush(QColor(255, 255, 255));
      p.drawEllipse(c, 9, 9);
      if (f == 1) {
        p.setPen(QPen(kNavy, 2));
        p.drawLine(c.x() - 6, c.y(), c.x() + 6, c.y());
        p.setPen(QPen(kNavy, 1));
      } else {
        p.setBrush(QColor(30, 30, 40));
        p.drawEllipse(c + QPoint(f == 2 ? 3 : 0, 1), 4, 4);
      }
    }
    p.setBrush(kOrange);
    QPolygon beak;
    beak << QPoint(32, 37) << QPoint(38, 37) << QPoint(35, 44);
    p.drawPolygon(beak);
    // Wing with the quill, raised in the last frame.
    p.setBrush(body.darker(115));
    p.drawEllipse(QRect(52, f == 2 ? 46 : 54, 14, 28));
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.drawLine(60, f == 2 ? 50 : 58, 66, f == 2 ? 34 : 42);
    p.setPen(QPen(QColor(250, 250, 250), 1));
    p.setBrush(QColor(250, 250, 250));
    QPolygon feather;
    const int fy = f == 2 ? 34 : 42;
    feather << QPoint(66, fy) << QPoint(62, fy - 14) << QPoint(69, fy - 18) << QPoint(68, fy - 4);
    p.drawPolygon(feather);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(kOrange);
    p.drawRect(QRect(22, 96, 9, 5));
    p.drawRect(QRect(39, 96, 9, 5));
    p.restore();
  }
  return image;
}

QImage DialStrip(const LoggerPicture& pic) {
  const int fw = pic.Width / pic.Frames;
  QImage image = NewImage(pic.Width, pic.Height, KeyColour());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int f = 0; f < pic.Frames; ++f) {
    const int x0 = f * fw;
    const QPoint c(x0 + 27, 27);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(250, 252, 255));
    p.drawEllipse(c, 26, 26);
    // Six segments, f of them lit.
    for (int s = 0; s < 6; ++s) {
      p.setBrush(s < f ? kOrange : QColor(210, 220, 238));
      p.setPen(QPen(QColor(250, 252, 255), 2));
      p.drawPie(QRect(c.x() - 23, c.y() - 23, 46, 46), (90 - 60 * s) * 16, -58 * 16);
    }
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(250, 252, 255));
    p.drawEllipse(c, 11, 11);
  }
  return image;
}

QImage Skin(const LoggerPicture& pic) {
  QImage image = NewImage(pic.Width, pic.Height, QColor(220, 230, 246));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient back(0, 0, 0, 599);
  back.setColorAt(0, QColor(226, 234, 248));
  back.setColorAt(1, QColor(198, 214, 238));
  p.fillRect(0, 0, 799, 599, back);
  // Top bar with the command buttons and the sensor slots.
  QLinearGradient bar(0, 0, 0, 64);
  bar.setColorAt(0, kBlue.lighter(115));
  bar.setColorAt(1, kNavy);
  p.fillRect(0, 0, 799, 64, bar);
  p.fillRect(0, 64, 799, 2, QColor(240, 140, 40));
  for (int k = 0; k < 6; ++k) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(21 + 58 * k, 7, 57, 55), 9, 9);
  }
  p.drawRoundedRect(QRectF(714, 13, 44, 41), 7, 7);
  p.setPen(QPen(kBlue.lighter(140), 1));
  p.drawLine(QPointF(384.5, 10), QPointF(384.5, 56));
  p.drawLine(QPointF(698.5, 10), QPointF(698.5, 56));
  for (int k = 0; k < 4; ++k) {
    const QRectF slot(408 + 74 * k, 7, 50, 48);
    p.setPen(QPen(kNavy.darker(140), 1));
    p.setBrush(QColor(22, 40, 86));
    p.drawRoundedRect(slot, 6, 6);
    p.setPen(QPen(QColor(90, 120, 180), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(slot.center(), 13, 13);
    const char16_t letter[2] = {static_cast<char16_t>(u'A' + k), 0};
    DrawTextCentred(p, slot.center().toPoint() + QPoint(1, 0), letter, 2, QColor(90, 120, 180));
  }
  // Progress dial base, title and time panels, the logo.
  p.setPen(QPen(QColor(150, 170, 210), 1));
  p.setBrush(QColor(236, 242, 252));
  p.drawEllipse(QPointF(54, 96), 31, 31);
  p.setBrush(QColor(255, 255, 255));
  p.drawRoundedRect(QRectF(84.5, 70.5, 522, 44), 8, 8);
  p.setBrush(QColor(252, 250, 236));
  p.drawRoundedRect(QRectF(610.5, 78.5, 122, 36), 8, 8);
  p.setBrush(kNavy);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(740, 70, 50, 44), 8, 8);
  p.setPen(Pen(QColor(250, 200, 120), 2));
  p.setBrush(Qt::NoBrush);
  QPainterPath wave;
  wave.moveTo(748, 100);
  wave.cubicTo(756, 76, 764, 112, 772, 88);
  wave.cubicTo(776, 78, 780, 84, 784, 80);
  p.drawPath(wave);
  // Legend strip and data area.
  p.setPen(QPen(QColor(150, 170, 210), 1));
  p.setBrush(kPanel);
  p.drawRect(QRectF(72.5, 119.5, 683, 19));
  p.setPen(QPen(QColor(110, 130, 176), 1));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRectF(72.5, 139.5, 683, 386));
  // Side column for the graph tools and the sensor labels.
  p.setPen(QPen(QColor(150, 170, 210), 1));
  p.setBrush(kPanel);
  p.drawRoundedRect(QRectF(34.5, 134.5, 37, 108), 6, 6);
  p.drawRoundedRect(QRectF(34.5, 350.5, 37, 133), 6, 6);
  // Bottom: mode buttons, the wide buttons' tray, the homepage link's underline.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 224, 242));
  p.drawRoundedRect(QRectF(70, 526, 285, 46), 6, 6);
  p.setBrush(QColor(178, 196, 228));
  p.drawRoundedRect(QRectF(362, 552, 436, 45), 8, 8);
  DrawText(p, QPoint(80, 531), u"MODE", 1, QColor(90, 110, 160));
  p.setPen(QPen(QColor(120, 140, 200), 1));
  p.drawLine(QPointF(150, 591.5), QPointF(298, 591.5));
  return image;
}

}  // namespace

QImage DrawLoggerPicture(int id) {
  const LoggerPicture* pic = FindLoggerPicture(id);
  if (pic == nullptr) throw std::runtime_error("no logger picture " + std::to_string(id));
  switch (id) {
    case 131: return Skin(*pic);
    case 132: return ButtonStrip(*pic, Folder, false);
    case 133: return ButtonStrip(*pic, Disk, false);
    case 134: return ButtonStrip(*pic, Camera, false);
    case 135: return ButtonStrip(*pic, Gear, false);
    case 136: return ButtonStrip(*pic, Printer, false);
    case 137: return ButtonStrip(*pic, Power, false);
    case 138: return MascotStrip(*pic);
    case 139: return ButtonStrip(*pic, Pencil, true);
    case 149: return WideButtonStrip(*pic);
    case 154: return DialStrip(*pic);
    default: break;
  }
  if (id >= 140 && id <= 143) return LabelStrip(*pic);
  if (id >= 144 && id <= 147) return ModeStrip(*pic);
  return ToolStrip(*pic);
}

QImage DrawMagnifierCursor(bool plus) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF c(kMagnifierHotSpot, kMagnifierHotSpot);
  p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(6, 6), c + QPointF(16, 16));
  p.setPen(QPen(QColor(20, 20, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(6, 6), c + QPointF(16, 16));
  p.setPen(QPen(QColor(255, 255, 255), 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 9, 9);
  p.setPen(QPen(QColor(20, 20, 20), 2));
  p.setBrush(QColor(230, 240, 255, 170));
  p.drawEllipse(c, 9, 9);
  p.setPen(QPen(QColor(20, 20, 20), 2));
  p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
  if (plus) p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
  return image;
}

}  // namespace picturegen
