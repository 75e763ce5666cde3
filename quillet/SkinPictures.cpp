#include "quillet/SkinPictures.h"

#include <QPixmap>

#include "quillet/SkinPictureTable.h"

namespace quillet {

SkinPictures& SkinPictures::Instance() {
  static SkinPictures pictures;
  return pictures;
}

const QImage& SkinPictures::Picture(int id) {
  auto found = pictures_.find(id);
  if (found != pictures_.end()) return found->second;
  QImage image(QStringLiteral(":/quillet/bitmap%1.png").arg(id));
  const LoggerPicture* info = FindLoggerPicture(id);
  if (!image.isNull() && info != nullptr && info->Keyed) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = KeyColour().rgb();
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if ((line[x] | 0xFF000000u) == key) line[x] = 0;
      }
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  return pictures_.emplace(id, std::move(image)).first->second;
}

const QImage& SkinPictures::Scaled(int id, const QRect& source, QSize size) {
  const auto key = std::make_tuple(id, source.x(), source.y(), source.width(), source.height(), size.width(),
                                   size.height());
  auto found = scaled_.find(key);
  if (found != scaled_.end()) return found->second;
  const QImage& whole = Picture(id);
  if (whole.isNull() || size.isEmpty() || !whole.rect().contains(source)) return null_;
  QImage part = whole.copy(source);
  if (part.size() != size) part = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaled_.emplace(key, std::move(part)).first->second;
}

const QImage& SkinPictures::Frame(int id, int frame, int frames, QSize size) {
  const QImage& whole = Picture(id);
  if (whole.isNull() || frames <= 0 || frame < 0 || frame >= frames) return null_;
  const int width = whole.width() / frames;
  return Scaled(id, QRect(width * frame, 0, width, whole.height()), size);
}

const QImage& SkinPictures::Cell(int id, int column, int row, int cell, QSize size) {
  return Scaled(id, QRect(column * cell, row * cell, cell, cell), size);
}

QCursor SkinPictures::Cursor(int id) {
  const QPixmap pixmap(QStringLiteral(":/quillet/cursor%1.png").arg(id));
  if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pixmap, kMagnifierHotSpot, kMagnifierHotSpot);
}

void SkinPictures::DropScaled() { scaled_.clear(); }

}  // namespace quillet
