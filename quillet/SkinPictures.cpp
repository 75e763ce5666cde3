#include "quillet/SkinPictures.h"

#include <sys/mman.h>

#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include "quillet/SkinPictureTable.h"

namespace quillet {

namespace {

// A built-in picture, read as the PNG it is. A reader left to find the format asks every
// image plugin whether it takes the file, and so loads each plugin's library, which the
// program then holds for good, for pictures that are all in a built-in format.
QImage ReadPng(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// Opaque picture `path` decoded into pages mapped for it, given back when the image goes.
// Decoded into a block from the heap instead, the skin, once its runs are taken and the
// block freed, raised the heap's mapping threshold just past the size of an image of the
// window; such an image, made for a paint of a part of the window, then came from the
// heap, which kept it after the paint. Another size or format than the reader's is read
// into an image of its own.
QImage ReadOpaquePngIntoMappedPages(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  QImage image;
  const std::size_t bytes = static_cast<std::size_t>(std::max(0, size.width())) * 4 *
                            static_cast<std::size_t>(std::max(0, size.height()));
  void* p = bytes > 0 ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
  if (p != MAP_FAILED) {
    struct Mapping {
      void* Start;
      std::size_t Bytes;
    };
    image = QImage(static_cast<uchar*>(p), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
                   [](void* info) {
                     const auto* m = static_cast<Mapping*>(info);
                     ::munmap(m->Start, m->Bytes);
                     delete m;
                   },
                   new Mapping{p, bytes});
  }
  // The reader fills an image of its size and format in place.
  if (!reader.read(&image)) return {};
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

SkinPictures& SkinPictures::Instance() {
  static SkinPictures pictures;
  return pictures;
}

QImage SkinPictures::Load(int id) {
  QImage image = ReadPng(QStringLiteral(":/quillet/bitmap%1.png").arg(id));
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
  return image;
}

const QImage& SkinPictures::Picture(int id) {
  auto found = pictures_.find(id);
  if (found != pictures_.end()) return found->second;
  return pictures_.emplace(id, Load(id)).first->second;
}

const QImage& SkinPictures::Scaled(int id, const QRect& source, QSize size, const QImage& whole, QPoint origin) {
  const auto key = std::make_tuple(id, source.x(), source.y(), source.width(), source.height(), size.width(),
                                   size.height());
  auto found = scaled_.find(key);
  if (found != scaled_.end()) return found->second;
  const QRect local = source.translated(-origin);
  if (whole.isNull() || size.isEmpty() || !whole.rect().contains(local)) return null_;
  QImage part;
  if (local == whole.rect() && size == whole.size()) {
    part = whole;  // shares the pixels
    inPlace_.insert(id);
  } else if (local.size() == size) {
    // The frame's rows inside the picture, read in place: `whole` is held while it is.
    const uchar* first = whole.constBits() + local.y() * whole.bytesPerLine() + local.x() * (whole.depth() / 8);
    part = QImage(first, size.width(), size.height(), whole.bytesPerLine(), whole.format());
    inPlace_.insert(id);
  } else {
    part = whole.copy(local).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return scaled_.emplace(key, std::move(part)).first->second;
}

const QImage& SkinPictures::Frame(int id, int frame, int frames, QSize size) {
  // Found without the picture, which may have been dropped since the frame was made.
  const auto key = std::make_tuple(id, frame, frames, size.width(), size.height());
  if (auto found = frames_.find(key); found != frames_.end()) return *found->second;
  const QImage& whole = Picture(id);
  const QImage* made = &null_;
  if (!whole.isNull() && frames > 0 && frame >= 0 && frame < frames) {
    const int width = whole.width() / frames;
    made = &Scaled(id, QRect(width * frame, 0, width, whole.height()), size, whole);
  }
  frames_.emplace(key, made);
  return *made;
}

const QImage& SkinPictures::Cell(int id, int column, int row, int cell, QSize size) {
  const QRect source(column * cell, row * cell, cell, cell);
  const auto key = std::make_tuple(id, column, row, cell);
  auto found = cells_.find(key);
  if (found == cells_.end()) {
    // The sheet is decoded again only for a cell not cut before.
    const QImage* sheet = nullptr;
    if (auto held = pictures_.find(id); held != pictures_.end()) {
      sheet = &held->second;
    } else {
      auto decoded = sheets_.find(id);
      if (decoded == sheets_.end()) decoded = sheets_.emplace(id, Load(id)).first;
      sheet = &decoded->second;
    }
    if (sheet->isNull() || !sheet->rect().contains(source)) return null_;
    found = cells_.emplace(key, sheet->copy(source)).first;
  }
  return Scaled(id, source, size, found->second, source.topLeft());
}

QCursor SkinPictures::Cursor(int id) {
  const QPixmap pixmap = QPixmap::fromImage(ReadPng(QStringLiteral(":/quillet/cursor%1.png").arg(id)));
  if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pixmap, kMagnifierHotSpot, kMagnifierHotSpot);
}

const PixelRuns& SkinPictures::Runs(int id, QSize size) {
  auto own = runs_.find(id);
  if (own == runs_.end()) {
    own = runs_.emplace(id, PixelRuns(ReadOpaquePngIntoMappedPages(QStringLiteral(":/quillet/bitmap%1.png").arg(id))))
              .first;
  }
  const PixelRuns& whole = own->second;
  if (whole.isNull() || size.isEmpty()) return nullRuns_;
  if (size == whole.size()) return whole;
  const auto key = std::make_tuple(id, size.width(), size.height());
  auto found = scaledRuns_.find(key);
  if (found == scaledRuns_.end()) {
    const QImage scaled = whole.ToImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    found = scaledRuns_.emplace(key, PixelRuns(scaled)).first;
  }
  return found->second;
}

std::size_t SkinPictures::HeldBytes() const {
  std::size_t bytes = 0;
  const auto owned = [&](const QImage& image) {
    // A frame read in place points into a held picture and owns no pixels.
    for (const auto& [id, picture] : pictures_) {
      if (&picture != &image && image.constBits() >= picture.constBits() &&
          image.constBits() < picture.constBits() + picture.sizeInBytes())
        return;
    }
    bytes += static_cast<std::size_t>(image.sizeInBytes());
  };
  for (const auto& [id, image] : pictures_) owned(image);
  for (const auto& [id, image] : sheets_) owned(image);
  for (const auto& [key, image] : cells_) owned(image);
  for (const auto& [key, image] : scaled_) owned(image);
  for (const auto& [id, runs] : runs_) bytes += runs.Bytes();
  for (const auto& [key, runs] : scaledRuns_) bytes += runs.Bytes();
  return bytes;
}

void SkinPictures::DropScaled() {
  frames_.clear();
  scaled_.clear();
  scaledRuns_.clear();
  inPlace_.clear();
}

void SkinPictures::DropSheets() {
  sheets_.clear();
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    it = inPlace_.count(it->first) != 0 ? std::next(it) : pictures_.erase(it);
  }
}

}  // namespace quillet
