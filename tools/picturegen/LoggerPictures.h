#pragma once
// The logger's skin: the bitmaps its view paints (131 the skin, the button, label, tool,
// mode, wide-button, mascot and dial strips), at the sizes and frame counts the view cuts
// them by, plus its two magnifier cursors. Pixels of the key colour are not drawn by the
// view. Every frame carries a solid marker block whose colour names the picture and the
// frame, so that a screenshot shows which part and frame landed where.
#include <QColor>
#include <QImage>
#include <QRect>

#include <array>

namespace picturegen {

struct LoggerPicture {
  int Id;
  int Width;
  int Height;
  int Frames;
  QRect Marker;  // inside each frame
  bool Keyed;    // drawn with the key colour around its shape
};

inline constexpr std::array<LoggerPicture, 23> kLoggerPictures = {{
    {131, 799, 599, 1, QRect(770, 70, 8, 8), false},
    {132, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {133, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {134, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {135, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {136, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {137, 156, 51, 3, QRect(40, 39, 6, 6), false},
    {138, 210, 108, 3, QRect(32, 66, 6, 6), true},
    {139, 111, 36, 3, QRect(26, 25, 6, 6), false},
    {140, 78, 26, 3, QRect(18, 18, 6, 6), false},
    {141, 78, 26, 3, QRect(18, 18, 6, 6), false},
    {142, 78, 26, 3, QRect(18, 18, 6, 6), false},
    {143, 78, 26, 3, QRect(18, 18, 6, 6), false},
    {144, 204, 21, 3, QRect(58, 8, 6, 6), false},
    {145, 204, 21, 3, QRect(58, 8, 6, 6), false},
    {146, 204, 21, 3, QRect(58, 8, 6, 6), false},
    {147, 204, 21, 3, QRect(58, 8, 6, 6), false},
    {149, 411, 31, 4, QRect(8, 13, 6, 6), true},
    {150, 72, 21, 3, QRect(17, 13, 6, 6), false},
    {151, 72, 21, 3, QRect(17, 13, 6, 6), false},
    {152, 72, 21, 3, QRect(17, 13, 6, 6), false},
    {153, 72, 21, 3, QRect(17, 13, 6, 6), false},
    {154, 385, 55, 7, QRect(25, 25, 6, 6), true},
}};

inline const LoggerPicture* FindLoggerPicture(int id) {
  for (const LoggerPicture& p : kLoggerPictures) {
    if (p.Id == id) return &p;
  }
  return nullptr;
}

inline QColor KeyColour() { return QColor(255, 0, 255); }
inline QColor MarkerColour(int id, int frame) { return QColor(id, 20 + 20 * frame, 99); }

// The picture `id` of the table above.
QImage DrawLoggerPicture(int id);
// Cursors 163 (zoom out) and 165 (zoom box): 32 x 32 with alpha; the hot spot is the
// lens centre.
QImage DrawMagnifierCursor(bool plus);
inline constexpr int kMagnifierHotSpot = 12;

}  // namespace picturegen
