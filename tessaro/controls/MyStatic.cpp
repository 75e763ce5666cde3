#include "tessaro/controls/MyStatic.h"

#include <QFontMetrics>

#include <algorithm>

namespace tessaro {

QFont CellHeightFont(int height) {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  if (height <= 0) return font;  // no height asked for: the default size
  font.setPixelSize(height);
  // Qt sizes by em; scale once so that the cell comes out at the height asked for.
  const int cell = QFontMetrics(font).height();
  if (cell > 0 && cell != height) font.setPixelSize(std::max(1, (height * height + cell / 2) / cell));
  return font;
}

namespace {

// Text that touches the control's edge looks cut (a closing parenthesis at the right edge
// of a band, a reading's sign): right-aligned text and readings keep this room there.
constexpr int kEdgeRoom = 3;

bool FitsOneLine(QSize box, int height, const QString& text) {
  const QFontMetrics metrics(CellHeightFont(height));
  if (metrics.height() > box.height()) return false;
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width()) <= box.width();
}

}  // namespace

int FittingFontHeight(QSize box, int fontHeight, const QString& text) {
  if (FitsOneLine(box, fontHeight, text)) return fontHeight;
  const int start = fontHeight > 0 ? fontHeight : QFontMetrics(CellHeightFont(0)).height();
  // Widths grow with the height: the largest height that fits lies in [low, high).
  int low = 1;
  int high = start;
  if (!FitsOneLine(box, low, text)) return low;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (FitsOneLine(box, middle, text)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

void CMyStatic::SetColorText(platform::COLORREF background, platform::COLORREF textColour, const QString& text,
                             int fontHeight, int alignment, int breakColumn) {
  background_ = background;
  textColour_ = textColour;
  SetText(text, fontHeight, alignment, breakColumn);
}

void CMyStatic::SetText(const QString& text, int fontHeight, int alignment, int breakColumn) {
  text_ = text;
  fontHeight_ = fontHeight;
  alignment_ = alignment;
  breakColumn_ = breakColumn;
  Invalidate(false);
}

void CMyStatic::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect().ToQRect();
  painter.fillRect(client, platform::ToQColor(background_));
  const QSize room = client.size() - QSize(2 * kEdgeRoom, 0);
  painter.setFont(CellHeightFont(alignment_ == 3 ? FittingFontHeight(room, fontHeight_, text_) : fontHeight_));
  painter.setPen(platform::ToQColor(textColour_));
  painter.setClipRect(client);

  QString shown = text_;
  QRect area = client;
  int flags = 0;
  switch (alignment_) {
    case 1: flags = Qt::AlignHCenter | Qt::AlignTop; break;
    case 2:
      flags = Qt::AlignRight | Qt::AlignTop;
      area.setRight(area.right() - kEdgeRoom);
      break;
    case 3: flags = Qt::AlignCenter | Qt::TextSingleLine; break;
    default:
      flags = Qt::AlignLeft | Qt::AlignTop;
      // A copy: the stored text is never changed by painting.
      if (breakColumn_ > 0 && shown.size() >= breakColumn_) shown.insert(breakColumn_, QLatin1String("\r\n"));
      break;
  }
  if ((flags & Qt::TextSingleLine) == 0) {
    // CR LF, CR and LF each end a line, as in the system's text drawing.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  painter.drawText(area, flags, shown);
}

}  // namespace tessaro
