#pragma once
// An opaque picture kept as runs of equal pixels along each row. The skin is a few flat
// panels and row-wise gradients: its 799 x 599 pixels are some 8,000 runs, 60 kB instead
// of the 1.9 MB of its image, and a paint that fills the runs writes the same pixels as
// one that copies the image.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace quillet {

class PixelRuns {
 public:
  PixelRuns() = default;
  // The runs of `image`'s pixels, taken as opaque (alpha set); empty for a null image.
  explicit PixelRuns(const QImage& image);

  bool isNull() const { return size_.isEmpty(); }
  QSize size() const { return size_; }
  // Bytes held by the runs.
  std::size_t Bytes() const;

  // Writes the pixels into `target` from its top left corner, as far as both reach.
  // `target` is 32-bit RGB, with or without (premultiplied) alpha; other formats are left
  // alone.
  void DrawInto(QImage& target) const;
  // The picture again, in 32-bit RGB.
  QImage ToImage() const;

 private:
  QSize size_;
  std::vector<std::uint32_t> lengths_;    // of each run, row after row
  std::vector<QRgb> colours_;             // of each run
  std::vector<std::uint32_t> rowStarts_;  // first run of each row, then the end
};

}  // namespace quillet
