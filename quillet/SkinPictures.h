#pragma once
// The view's pictures, built into the program: loaded once, the key colour turned into
// transparency before any scaling (so no pink fringe is blended in), and scaled copies of
// each frame kept per size, so a repaint at an unchanged size scales nothing.
#include <QCursor>
#include <QImage>
#include <QSize>

#include <map>
#include <tuple>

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
  // Cursor 163 or 165 (the magnifiers); the arrow for others.
  QCursor Cursor(int id);
  // Drops the scaled copies (the client size changed).
  void DropScaled();

 private:
  SkinPictures() = default;
  const QImage& Scaled(int id, const QRect& source, QSize size);

  // Node-based maps: references handed out stay valid while others are added.
  std::map<int, QImage> pictures_;
  std::map<std::tuple<int, int, int, int, int, int, int>, QImage> scaled_;
  QImage null_;
};

}  // namespace quillet
