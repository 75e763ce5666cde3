#include "quillet/PixelRuns.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quillet {

PixelRuns::PixelRuns(const QImage& image) {
  if (image.isNull()) return;
  const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  size_ = rgb.size();
  rowStarts_.reserve(static_cast<std::size_t>(size_.height()) + 1);
  for (int y = 0; y < size_.height(); ++y) {
    rowStarts_.push_back(static_cast<std::uint32_t>(lengths_.size()));
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    int x = 0;
    while (x < size_.width()) {
      const QRgb colour = line[x] | 0xFF000000u;
      int end = x + 1;
      while (end < size_.width() && (line[end] | 0xFF000000u) == colour) ++end;
      lengths_.push_back(static_cast<std::uint32_t>(end - x));
      colours_.push_back(colour);
      x = end;
    }
  }
  rowStarts_.push_back(static_cast<std::uint32_t>(lengths_.size()));
  lengths_.shrink_to_fit();
  colours_.shrink_to_fit();
}

std::size_t PixelRuns::Bytes() const {
  return lengths_.capacity() * sizeof(std::uint32_t) + colours_.capacity() * sizeof(QRgb) +
         rowStarts_.capacity() * sizeof(std::uint32_t);
}

namespace {

// Writes runs `r` onwards, before `end`, over `line` from pixel `x` while eight pixels fit
// before `width`; the pixel after the last written, `r` past the runs written. Runs cover
// the row, so a store past a run's end is overwritten by the runs after it: a run takes
// stores of eight pixels, and only the row's last few pixels are left to a plain fill.
// Most runs of a scaled skin are a few pixels long, most of the design-sized skin's some
// tens; one store a run or a few beat a copy of the skin's image.
#if defined(__SSE2__)
__attribute__((target("avx2"))) int StoreRunsWide(const std::uint32_t* lengths, const QRgb* colours, std::size_t& r,
                                                   std::size_t end, QRgb* line, int x, int width) {
  for (; r != end && x + 8 <= width; ++r) {
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(colours[r]));
    const int stop = std::min(x + static_cast<int>(lengths[r]), width);
    int k = x;
    do {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + k), colour);
      k += 8;
    } while (k < stop && k + 8 <= width);
    for (; k < stop; ++k) line[k] = colours[r];
    x = stop;
  }
  return x;
}

#endif

}  // namespace

void PixelRuns::DrawInto(QImage& target) const {
  if (isNull() || (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
    return;
#if defined(__SSE2__)
  static const bool wide = __builtin_cpu_supports("avx2");
#endif
  const int rows = std::min(size_.height(), target.height());
  const int width = std::min(size_.width(), target.width());
  for (int y = 0; y < rows; ++y) {
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    std::size_t r = rowStarts_[static_cast<std::size_t>(y)];
    const std::size_t end = rowStarts_[static_cast<std::size_t>(y) + 1];
    int x = 0;
#if defined(__SSE2__)
    if (wide) x = StoreRunsWide(lengths_.data(), colours_.data(), r, end, line, x, width);
#endif
    for (; r != end && x < width; ++r) {
      const int n = std::min(static_cast<int>(lengths_[r]), width - x);
      std::fill_n(line + x, n, colours_[r]);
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
