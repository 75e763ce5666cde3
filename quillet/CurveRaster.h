#pragma once
// The graph's curves turned into pixels of the plot area: the rectangles that the columns'
// spans cover and the segments of the curves' width-2 pen, each marked with its curve's
// number (given in the order of drawing, so a later curve's mark is greater and wins);
// then each marked pixel written once, in its curve's colour, a strip of rows across the
// image at a time. The picture is that of Qt filling the rectangles and stroking the
// segments in the same order under the plot's clip.
//
// A segment one pixel column to the right takes the pixels Qt gives it, copied from Qt's
// own stroke of a segment of the same rise, drawn once into a small image and kept: the
// rasterizer draws the same pixels wherever a segment lies, as long as nothing clips it.
// A segment whose pen reaches the plot's edge, where Qt clips the line before it fills
// it (which moves its pixels), or any other segment, is stroked by Qt in place, into
// marks the size of the image, under the plot's clip.
//
// The marks are kept column by column, as the spans and segments run down the columns.
#include <QImage>
#include <QLine>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillet {

class CurveRaster {
 public:
  // A new picture of `plot` in an image of `imageSize`, nothing marked.
  void Begin(const QRect& plot, QSize imageSize);
  // The pixels of `r`, as `mark` (1 to 255), clipped to the plot.
  void Fill(const QRect& r, std::uint8_t mark);
  // The pixels of the width-2 pen's segment `line`, as `mark`, clipped to the plot.
  void Line(const QLine& line, std::uint8_t mark);
  // The marked pixels into `image` (32-bit, of the size given to Begin), each in
  // `colours` [its mark].
  void Paint(QImage& image, const QRgb* colours);

 private:
  // The rows a segment from (0, 0) to (1, dy) covers in pixel columns -2 .. 3, relative
  // to its start; Valid is false when a column's rows are not one run.
  struct Pattern {
    bool Known = false;  // drawn and taken
    bool Valid = false;
    std::array<std::int16_t, 6> Top{};
    std::array<std::int16_t, 6> Bottom{};  // below Top: none
  };
  const Pattern& PatternFor(int dy);
  Pattern Draw(int dy) const;
  void Mark(int x, int top, int bottom, std::uint8_t mark);
  // Every mark gone.
  void Clear();
  void Stroke(const QLine& line, std::uint8_t mark);
  void FlushStrokes();

  QRect plot_;
  QSize imageSize_;
  std::vector<std::uint8_t> columns_;  // the plot's marks, column after column
  std::vector<std::pair<int, int>> marked_;  // each column's first and last marked row
  QImage strokes_;                     // the marks of the lines Qt strokes in place
  std::vector<QRect> strokeAreas_;     // where they may lie
  std::vector<QLine> pending_;         // lines waiting for one call, all of one mark
  std::uint8_t pendingMark_ = 0;
  // By rise: those of a plot's height or less in a table, the rest looked up.
  std::vector<Pattern> nearPatterns_;
  std::unordered_map<int, Pattern> farPatterns_;
};

}  // namespace quillet
