#pragma once
// The graph's value labels, each a single line aligned right and top in its rectangle:
// laid out once and kept with its size, then drawn where drawText puts it, the same
// pixels (one that does not fit is left to drawText). A pan draws the same sixteen labels every time.
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <map>

namespace quillet {

class ValueLabels {
 public:
  void Draw(QPainter& painter, const QRect& rect, const QString& text);

 private:
  struct Label {
    QStaticText Text;
    qreal Width = 0, Height = 0;
  };
  static constexpr std::size_t kKept = 64;
  QFont font_;
  std::map<QString, Label> labels_;
};

}  // namespace quillet
