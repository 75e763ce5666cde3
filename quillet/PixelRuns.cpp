#include "quillet/PixelRuns.h"

#include <algorithm>

namespace quillet {

PixelRuns::PixelRuns(const QImage& image) {
  if (image.isNull()) return;
  const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  size_ = rgb.size();
  rowStarts_.reserve(static_cast<std::size_t>(size_.height()) + 1);
  for (int y = 0; y < size_.height(); ++y) {
    rowStarts_.push_back(static_cast<std::uint32_t>(runs_.size()));
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    int x = 0;
    while (x < size_.width()) {
      const QRgb colour = line[x] | 0xFF000000u;
      int end = x + 1;
      while (end < size_.width() && (line[end] | 0xFF000000u) == colour) ++end;
      runs_.push_back({static_cast<std::uint32_t>(end - x), colour});
      x = end;
    }
  }
  rowStarts_.push_back(static_cast<std::uint32_t>(runs_.size()));
  runs_.shrink_to_fit();
}

std::size_t PixelRuns::Bytes() const {
  return runs_.capacity() * sizeof(Run) + rowStarts_.capacity() * sizeof(std::uint32_t);
}

void PixelRuns::DrawInto(QImage& target) const {
  if (isNull() || (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
    return;
  const int rows = std::min(size_.height(), target.height());
  const int width = std::min(size_.width(), target.width());
  for (int y = 0; y < rows; ++y) {
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    int x = 0;
    for (std::uint32_t r = rowStarts_[static_cast<std::size_t>(y)]; r < rowStarts_[static_cast<std::size_t>(y) + 1] && x < width;
         ++r) {
      const Run& run = runs_[r];
      const int n = std::min(static_cast<int>(run.Length), width - x);
      std::fill_n(line + x, n, run.Colour);
      x += n;
    }
  }
}

QImage PixelRuns::ToImage() const {
  if (isNull()) return {};
  QImage image(size_, QImage::Format_RGB32);
  DrawInto(image);
  return image;
}

}  // namespace quillet
