#include "platform/windows/DialogTemplate.h"

#include <QGuiApplication>

namespace platform {
namespace {

// a * b / c rounded half away from zero, as dialog-unit conversion has always rounded.
int MulDivRound(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}

}  // namespace

QFont DialogFont(int points) {
  QFont font = QGuiApplication::font();
  font.setPointSize(points);
  return font;
}

int DialogUnitsToPixelsX(int dlu) { return MulDivRound(dlu, kBaseUnitX, 4); }
int DialogUnitsToPixelsY(int dlu) { return MulDivRound(dlu, kBaseUnitY, 8); }

CRect MapDialogRect(const DialogRect& r) {
  const int left = DialogUnitsToPixelsX(r.x);
  const int top = DialogUnitsToPixelsY(r.y);
  return CRect(left, top, left + DialogUnitsToPixelsX(r.cx), top + DialogUnitsToPixelsY(r.cy));
}

}  // namespace platform
