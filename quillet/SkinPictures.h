#pragma once
// The view's pictures, built into the program: loaded once, the key colour turned into
// transparency before any scaling (so no pink fringe is blended in), and scaled copies of
// each frame kept per size, so a repaint at an unchanged size scales nothing. A frame
// shown at its own size is drawn from the picture itself, without a copy. A picture no
// frame is read from in place (the icon sheet, and strips whose frames are all drawn
// scaled) is held only while a paint cuts or scales from it, and decoded again for a frame
// not scaled before; most parts are drawn a pixel or more off their frames' size. The
// skin, which covers the whole window at every paint, is kept as runs of equal pixels at
// the size it is shown, not as an image.
#include <QCursor>
#include <QImage>
#include <QSize>

#include <map>
#include <set>
#include <tuple>

#include "quillet/PixelRuns.h"

namespace quillet {

class SkinPictures {
 public:
  static SkinPictures& Instance();

  // The whole picture (130 the icon sheet, 131 the skin, 132..154 the strips); null
  // when it is not built in.
  const QImage& Picture(int id);
  // Frame `frame` of `frames` side by side (cells of `cell` pixels for the icon sheet),
  // scaled to `size`; null for a frame outside the picture or an empty size.
  const QImage& Frame(int id, int frame, int frames, QSize size);
  const QImage& Cell(int id, int column, int row, int cell, QSize size);
  // Opaque picture `id` (the skin, not keyed) scaled to `size`, as runs; null as Frame's
  // would be. Its image is decoded only to take the runs from, and not kept.
  const PixelRuns& Runs(int id, QSize size);
  // Bytes of pixels and runs held, copies only (a frame read in place holds nothing).
  std::size_t HeldBytes() const;
  // Cursor 163 or 165 (the magnifiers); the arrow for others.
  QCursor Cursor(int id);
  // Drops the scaled copies and runs (the client size changed).
  void DropScaled();
  // Drops the pictures decoded only to cut cells or scale frames from (a paint has taken
  // its cells and frames).
  void DropSheets();

 private:
  SkinPictures() = default;
  static QImage Load(int id);
  // `source` of picture `id` at `size`; `whole` holds the picture's pixels from `origin`
  // on (the picture itself, or a cell cut from it).
  const QImage& Scaled(int id, const QRect& source, QSize size, const QImage& whole, QPoint origin = QPoint());

  // Node-based maps: references handed out stay valid while others are added.
  std::map<int, QImage> pictures_;
  std::map<int, QImage> sheets_;
  std::map<std::tuple<int, int, int, int>, QImage> cells_;  // cut from a sheet, unscaled
  std::map<std::tuple<int, int, int, int, int, int, int>, QImage> scaled_;
  std::map<std::tuple<int, int, int, int, int>, const QImage*> frames_;  // id, frame, frames, size
  std::set<int> inPlace_;  // pictures a frame is read from in place
  std::map<int, PixelRuns> runs_;                             // at the picture's own size
  std::map<std::tuple<int, int, int>, PixelRuns> scaledRuns_;  // id, width, height
  PixelRuns nullRuns_;
  QImage null_;
};

}  // namespace quillet
