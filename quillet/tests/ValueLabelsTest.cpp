// The graph's value labels, kept once laid out, against drawText of the same single line
// aligned right and top: texts of several widths, wider than their rectangle too, at
// several positions, colours and fonts, drawn again from what was kept and after the font
// changed.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "quillet/ValueLabels.h"

namespace quillet_test {
namespace {

TEST(ValueLabelsTest, KeptLabelsGiveThePixelsOfDrawText) {
  const QString texts[] = {"10.0", "0", "-3.25", "1234.5678", "8.00", "-0.001", "99999", "1e+30", "nan", "7.1", "-12"};
  QFont big;
  big.setPixelSize(23);
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(14);
  bold.setBold(true);
  const QFont fonts[] = {QFont(), big, bold, QFont()};  // the first again: laid out anew
  const QColor colours[] = {Qt::black, QColor(200, 30, 30), QColor(20, 160, 40)};
  quillet::ValueLabels labels;
  for (const QFont& font : fonts) {
    // Twice each: laid out, then drawn from what was kept.
    for (int pass = 0; pass < 2; ++pass) {
      for (const QString& text : texts) {
        for (const QRect rect : {QRect(10, 20, 70, 18), QRect(13, 27, 71, 18), QRect(40, 5, 20, 10)}) {
          for (const QColor& colour : colours) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << rect.x() << "," << rect.y() << " "
                                            << rect.width() << "x" << rect.height() << ", font "
                                            << font.toString().toStdString() << ", pass " << pass);
            QImage expected(120, 60, QImage::Format_RGB32), shown(120, 60, QImage::Format_RGB32);
            expected.fill(QColor(250, 250, 240));
            shown.fill(QColor(250, 250, 240));
            {
              QPainter painter(&expected);
              painter.setFont(font);
              painter.setPen(colour);
              painter.drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
            }
            {
              QPainter painter(&shown);
              painter.setFont(font);
              painter.setPen(colour);
              labels.Draw(painter, rect, text);
            }
            ASSERT_NE(expected, QImage(expected.size(), expected.format()));
            EXPECT_EQ(shown, expected);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillet_test
