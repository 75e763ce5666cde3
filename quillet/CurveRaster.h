#pragma once
// The graph's curves turned into pixels of the plot area: the rectangles that the columns'
// spans cover and the segments of the curves' width-2 pen, each with its curve's number
// (given in the order of drawing, so a later curve's mark is greater and wins); then
// each pixel that some curve covers written once, in its curve's colour. The picture is
// that of Qt filling the rectangles and stroking the segments in the same order under the
// plot's clip.
//
// A segment one pixel column to the right takes the pixels Qt gives it, copied from Qt's
// own stroke of a segment of the same rise, drawn once into a small image and kept: the
// rasterizer draws the same pixels wherever a segment lies, as long as nothing clips it.
// A segment whose pen reaches the plot's edge, where Qt clips the line before it fills
// it (which moves its pixels), or any other segment, is stroked by Qt in place, into
// marks the size of the image, under the plot's clip.
//
// Fill and Line only note what they are given. Paint then works across the plot 16 pixel
// columns at a time: the pieces over those columns are marked, a byte a pixel, into marks
// of 16 columns that stay in the processor's nearest cache, and coloured into the image
// row after row, a row of the 16 columns being one line of the image's memory. The
// pieces come in runs along the plot (each curve's spans, then its segments), so each
// run is followed with a cursor of its own.
#include <QImage>
#include <QLine>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cstddef>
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
  // Columns X0 .. X1, inside the plot: of a rectangle, rows Top .. Bottom, inside the
  // plot; of a segment (Segment), its pattern's columns from a start at column X0 + 2
  // and row Top, with the rise Bottom.
  struct Piece {
    std::int32_t X0, X1, Top, Bottom;
    std::uint8_t Mark;
    bool Segment;
  };
  static constexpr int kBlockColumns = 16;

  const Pattern& PatternFor(int dy);
  Pattern Draw(int dy) const;
  void Add(int x0, int x1, int top, int bottom, std::uint8_t mark, bool segment);
  void Stroke(const QLine& line, std::uint8_t mark);
  void FlushStrokes();
  // The pieces and strokes over columns x0 .. x0 + 15 into the block's marks; the rows
  // they marked, or none (first > second).
  std::pair<int, int> MarkBlock(int x0, std::vector<std::size_t>& cursors);
  // The same, built for processors with wide vectors.
  std::pair<int, int> MarkBlockWide(int x0, std::vector<std::size_t>& cursors);
  template <bool kWide>
  std::pair<int, int> MarkBlockWith(int x0, std::vector<std::size_t>& cursors);
  // Rows top .. bottom of the block's column k as `mark`.
  template <bool kWide>
  void MarkRun(int k, int top, int bottom, std::uint8_t mark);

  QRect plot_;
  QSize imageSize_;
  std::vector<Piece> pieces_;
  std::vector<std::size_t> runStarts_;   // where each run of pieces along the plot begins
  std::vector<std::size_t> cursors_;     // each run's first piece not yet behind the blocks painted
  std::vector<std::uint8_t> block_;      // 16 columns' marks, column after column; all 0 between blocks
  std::size_t blockHeight_ = 0;          // a column's marks, with room for a 16-row read past the plot
  QImage strokes_;                       // the marks of the lines Qt strokes in place
  std::vector<QRect> strokeAreas_;       // where they may lie
  std::vector<QLine> pending_;           // lines waiting for one call, all of one mark
  std::uint8_t pendingMark_ = 0;
  std::uint8_t maxMark_ = 0;             // the greatest mark given since Begin
  // By rise: those of a plot's height or less in a table, the rest looked up.
  std::vector<Pattern> nearPatterns_;
  std::unordered_map<int, Pattern> farPatterns_;
};

// Inline: the graph gives a span for every pixel column of every curve.
__attribute__((always_inline)) inline void CurveRaster::Add(int x0, int x1, int top, int bottom, std::uint8_t mark,
                                                             bool segment) {
  // A piece left of the one before starts another run along the plot.
  if (pieces_.empty() || x0 < pieces_.back().X0) runStarts_.push_back(pieces_.size());
  // Written in place, field by field: a piece made on the stack and copied is read back in
  // wider words than it was written in, which the processor waits for.
  Piece& p = pieces_.emplace_back();
  p.X0 = x0;
  p.X1 = x1;
  p.Top = top;
  p.Bottom = bottom;
  p.Mark = mark;
  p.Segment = segment;
  maxMark_ = std::max(maxMark_, mark);
}

__attribute__((always_inline)) inline void CurveRaster::Fill(const QRect& r, std::uint8_t mark) {
  const int left = std::max(r.left(), plot_.left()), right = std::min(r.right(), plot_.right());
  const int top = std::max(r.top(), plot_.top()), bottom = std::min(r.bottom(), plot_.bottom());
  if (left > right || top > bottom) return;
  // A curve's spans are two columns wide, each sharing its left column with the span
  // before: where their rows meet, that column takes one run of both.
  if (!pieces_.empty()) {
    Piece& before = pieces_.back();
    if (!before.Segment && before.Mark == mark && before.X1 == left && before.Top <= bottom + 1 &&
        top <= before.Bottom + 1) {
      const int sharedTop = std::min(before.Top, top), sharedBottom = std::max(before.Bottom, bottom);
      if (before.X0 < before.X1) {
        --before.X1;
        Add(left, left, sharedTop, sharedBottom, mark, false);
      } else {
        before.Top = sharedTop;
        before.Bottom = sharedBottom;
      }
      if (left < right) Add(left + 1, right, top, bottom, mark, false);
      return;
    }
  }
  Add(left, right, top, bottom, mark, false);
}

}  // namespace quillet
