#pragma once
// Finds the logger's skin on a screen: the screenshot tool waits for a piece of it that
// nothing covers, and its test takes the window's place from the same piece.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace screenshot {

// The part of the 799 x 599 skin (picture 131) under the logo, which no part, caption or
// display covers.
inline constexpr QRect kSkinLogo(740, 70, 50, 44);

// That piece as the view shows it in a client of size `client`: the view scales the whole
// skin smoothly to the client and places a part at its design units times the client's
// over the design size, truncated.
inline QImage SkinLogo(const QImage& skin, QSize client) {
  if (skin.isNull() || client.isEmpty()) return QImage();
  QImage scaled = skin.convertToFormat(QImage::Format_RGB32);
  if (scaled.size() != client) scaled = scaled.scaled(client, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto x = [&](int units) { return units * client.width() / skin.width(); };
  auto y = [&](int units) { return units * client.height() / skin.height(); };
  return scaled.copy(QRect(x(kSkinLogo.x()), y(kSkinLogo.y()), x(kSkinLogo.width()), y(kSkinLogo.height())));
}

// The top-left corner of the first place where `screen` shows `picture` pixel for pixel
// (alpha ignored), or (-1, -1).
inline QPoint FindPicture(const QImage& screen, const QImage& picture) {
  if (picture.isNull() || screen.isNull()) return QPoint(-1, -1);
  const QImage s = screen.convertToFormat(QImage::Format_RGB32);
  const QImage p = picture.convertToFormat(QImage::Format_RGB32);
  auto at = [](const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] | 0xFF000000u;
  };
  for (int y = 0; y + p.height() <= s.height(); ++y) {
    for (int x = 0; x + p.width() <= s.width(); ++x) {
      bool same = true;
      for (int py = 0; py < p.height() && same; ++py) {
        for (int px = 0; px < p.width() && same; ++px) same = at(s, x + px, y + py) == at(p, px, py);
      }
      if (same) return QPoint(x, y);
    }
  }
  return QPoint(-1, -1);
}

}  // namespace screenshot
