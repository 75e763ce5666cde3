#pragma once
// A text in chosen colours and size, painted by the control itself (not the window text).
// Alignment 0 left, 1 centred, 2 right (a little clear of the right edge), each from the
// top with line breaks; 3 centred both ways on one line, in a smaller font when it would
// not fit the control (a reading is never shown with digits or its sign cut off). With alignment 0 a break column n > 0
// breaks a text of at least n characters after its n-th character; every paint starts
// from the text last set.
#include <QSize>
#include <QString>

#include "platform/windows/Wnd.h"

namespace tessaro {

class CMyStatic : public platform::CWnd {
 public:
  void SetColorText(platform::COLORREF background, platform::COLORREF textColour, const QString& text, int fontHeight,
                    int alignment, int breakColumn);
  // As SetColorText, keeping both colours.
  void SetText(const QString& text, int fontHeight, int alignment, int breakColumn);
  const QString& Text() const { return text_; }

  bool OnEraseBkgnd(QPainter&) override { return false; }
  void OnPaint(QPainter& painter) override;

 private:
  platform::COLORREF background_ = platform::RGB(255, 255, 255);
  platform::COLORREF textColour_ = 0;
  int alignment_ = 0;
  int fontHeight_ = 10;
  int breakColumn_ = 0;
  QString text_;
};

// The control's font: a sans-serif face whose cell (ascent plus descent) is `height`
// pixels, the way the system sizes fonts by cell height.
QFont CellHeightFont(int height);

// The cell height at which `text` fits `box` on one line, ink and advance within its
// width and the cell within its height: `fontHeight` when it fits there, else the
// largest smaller height that fits (at least 1).
int FittingFontHeight(QSize box, int fontHeight, const QString& text);

}  // namespace tessaro
