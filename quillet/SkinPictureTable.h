#pragma once
// The logger's built-in pictures: 131 the skin, and the button, label, tool, mode,
// wide-button, mascot and dial strips at the sizes and frame counts the view cuts them by.
// The picture generator draws them to this table and the view reads them by it. Pixels of
// the key colour in a keyed picture are not drawn.
#include <QColor>

#include <array>

namespace quillet {

struct LoggerPicture {
  int Id;
  int Width;
  int Height;
  int Frames;
  bool Keyed;  // drawn with the key colour around its shape
};

inline constexpr std::array<LoggerPicture, 23> kLoggerPictures = {{
    {131, 799, 599, 1, false},
    {132, 156, 51, 3, false},
    {133, 156, 51, 3, false},
    {134, 156, 51, 3, false},
    {135, 156, 51, 3, false},
    {136, 156, 51, 3, false},
    {137, 156, 51, 3, false},
    {138, 210, 108, 3, true},
    {139, 111, 36, 3, false},
    {140, 78, 26, 3, false},
    {141, 78, 26, 3, false},
    {142, 78, 26, 3, false},
    {143, 78, 26, 3, false},
    {144, 204, 21, 3, false},
    {145, 204, 21, 3, false},
    {146, 204, 21, 3, false},
    {147, 204, 21, 3, false},
    {149, 411, 31, 4, true},
    {150, 72, 21, 3, false},
    {151, 72, 21, 3, false},
    {152, 72, 21, 3, false},
    {153, 72, 21, 3, false},
    {154, 385, 55, 7, true},
}};

inline const LoggerPicture* FindLoggerPicture(int id) {
  for (const LoggerPicture& p : kLoggerPictures) {
    if (p.Id == id) return &p;
  }
  return nullptr;
}

inline QColor KeyColour() { return QColor(255, 0, 255); }

// The magnifier cursors 163 (zoom out) and 165 (zoom box) are 32 x 32; the hot spot is
// the lens centre.
inline constexpr int kMagnifierHotSpot = 12;

}  // namespace quillet
