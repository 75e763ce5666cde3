#include "quillet/ValueLabels.h"

#include <QTextLayout>

#include <utility>

namespace quillet {

void ValueLabels::Draw(QPainter& painter, const QRect& rect, const QString& text) {
  if (painter.font() != font_) {
    labels_.clear();
    font_ = painter.font();
  }
  auto found = labels_.find(text);
  if (found == labels_.end()) {
    // A few screens' worth: labels of other ranges are laid out again.
    if (labels_.size() >= kKept) labels_.clear();
    Label label;
    label.Text = QStaticText(text);
    label.Text.setTextFormat(Qt::PlainText);
    label.Text.prepare(QTransform(), font_);
    QTextLayout layout(text, font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    layout.endLayout();
    label.Width = line.naturalTextWidth();
    label.Height = line.height();
    found = labels_.emplace(text, std::move(label)).first;
  }
  // A text that does not fit drawText clips to its rectangle: left to it, with a pixel's
  // margin.
  if (found->second.Width > rect.width() - 1 || found->second.Height > rect.height() - 1) {
    painter.drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
    return;
  }
  painter.drawStaticText(QPointF(rect.x() + rect.width() - found->second.Width, rect.y()), found->second.Text);
}

}  // namespace quillet
