// The text control: colours converted per component, alignment, forced line break.
#include "tessaro/controls/MyStatic.h"

#include <QFontMetrics>

#include <cfloat>

#include "tessaro/tests/controls/ControlsFixture.h"

namespace controls_test {
namespace {

using platform::CRect;
using platform::RGB;
using tessaro::CMyStatic;

// Rows and columns of the rendered control that hold text pixels (dark on white).
struct Ink {
  int top = -1;
  int bottom = -1;
  int left = -1;
  int right = -1;
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 128) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

class TextControl : public HostWindow {
 protected:
  void SetUp() override {
    HostWindow::SetUp();
    ASSERT_TRUE(text.Create(&host, CRect(0, 0, 300, 60), 1024));
  }
  CMyStatic text;
  const int kHeight = 14;
};

TEST_F(TextControl, FillsItsBackgroundFromBbGgRrComponents) {
  text.SetColorText(0xD42020, 0, "", 12, 2, 0);
  EXPECT_TRUE(AllOf(Render(text), QColor(0x20, 0x20, 0xD4)));  // the active band's blue
  text.SetText("", 12, 0, 0);  // keeps the colours
  EXPECT_TRUE(AllOf(Render(text), QColor(0x20, 0x20, 0xD4)));
  text.SetColorText(RGB(0xD4, 0xD4, 0xD4), 0, "", 12, 2, 0);
  EXPECT_TRUE(AllOf(Render(text), QColor(0xD4, 0xD4, 0xD4)));
}

TEST_F(TextControl, AlignmentPlacesTheText) {
  struct Case {
    int alignment;
    bool left;     // ink starts at the left edge
    bool right;    // ink ends near the right edge
    bool atTop;    // ink starts in the first line's rows
  };
  for (const Case& c : {Case{0, true, false, true}, Case{1, false, false, true}, Case{2, false, true, true},
                        Case{3, false, false, false}}) {
    text.SetText("WWWW", kHeight, c.alignment, 0);
    const Ink ink = InkOf(Render(text));
    ASSERT_GE(ink.top, 0) << c.alignment;
    EXPECT_EQ(ink.left < 5, c.left) << c.alignment;
    EXPECT_EQ(ink.right > 290, c.right) << c.alignment;
    EXPECT_EQ(ink.top < kHeight, c.atTop) << c.alignment;
    if (c.alignment == 1) {
      EXPECT_NEAR((ink.left + ink.right) / 2, 150, 4);
    }
    if (c.alignment == 3) {
      EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 4);
    }
  }
}

TEST_F(TextControl, BreakColumnBreaksLeftAlignedTextOnlyAndTheSameOnEveryPaint) {
  const QString eleven = "WWWWWIIIIII";
  text.SetText(eleven, kHeight, 0, 0);
  const Ink oneLine = InkOf(Render(text));
  EXPECT_LT(oneLine.bottom, kHeight);

  text.SetText(eleven, kHeight, 0, 5);
  const QImage first = Render(text);
  const Ink twoLines = InkOf(first);
  EXPECT_GE(twoLines.bottom, kHeight);  // a second line
  EXPECT_LT(twoLines.right, oneLine.right);  // the first line is the five wide letters only
  EXPECT_EQ(Render(text), first);  // painting again breaks at the same place
  EXPECT_EQ(text.Text(), eleven);

  for (int alignment : {1, 2, 3}) {
    text.SetText(eleven, kHeight, alignment, 5);
    const Ink ink = InkOf(Render(text));
    EXPECT_LT(ink.bottom - ink.top, kHeight) << alignment;
  }
  text.SetText("WWWW", kHeight, 0, 5);  // shorter than the break column: no break
  EXPECT_LT(InkOf(Render(text)).bottom, kHeight);
}

TEST_F(TextControl, LineBreaksShowExceptOnTheSingleCentredLine) {
  text.SetText("WW\r\nWW", kHeight, 0, 0);
  EXPECT_GE(InkOf(Render(text)).bottom, kHeight);
  text.SetText("WW\r\nWW", kHeight, 3, 0);
  const Ink ink = InkOf(Render(text));
  EXPECT_LT(ink.bottom - ink.top, kHeight);
}

TEST_F(TextControl, TheSingleCentredLineShrinksUntilNoDigitIsCut) {
  // 64 is the calibration dialog's reading: too wide and too high for this box.
  text.SetText("-41841.0000", 64, 3, 0);
  const Ink ink = InkOf(Render(text));
  ASSERT_GE(ink.left, 0);
  EXPECT_GT(ink.left, 0) << "the sign is cut";
  EXPECT_LT(ink.right, 299) << "the last digit is cut";
  EXPECT_GT(ink.top, 0);
  EXPECT_LT(ink.bottom, 59);
  EXPECT_NEAR((ink.left + ink.right) / 2, 150, 4);
}

// The longest text "%.4f" makes of a float reading.
QString LongestReading() { return QString::asprintf("%.4f", -static_cast<double>(FLT_MAX)); }

bool Fits(QSize box, int height, const QString& text) {
  const QFontMetrics metrics(tessaro::CellHeightFont(height));
  return metrics.horizontalAdvance(text) <= box.width() && metrics.boundingRect(text).width() <= box.width() &&
         metrics.height() <= box.height();
}

TEST(FittingFontHeight, KeepsAFontThatFitsAndElseTakesTheLargestThatDoes) {
  struct Case {
    QSize box;
    int font;
    QString text;
    int shrinks;  // 1 yes, 0 no, -1 either
  };
  const QSize calibration(249, 91);  // the calibration dialog's reading, in pixels, less its margins
  const QSize usbPage(159, 40);      // the USB device page's
  const Case cases[] = {
      {calibration, 64, "-12.5000", 0},       {calibration, 64, "-41841.0000", -1},
      {calibration, 64, "99999.5000", -1},    {calibration, 64, LongestReading(), 1},
      {usbPage, 30, "0.0000", 0},             {usbPage, 30, "-41841.0000", -1},
      {usbPage, 30, "99999.5000", -1},        {usbPage, 30, LongestReading(), 1},
      {QSize(300, 20), 30, "1", 1},           // lower than the cell
      {QSize(5, 5), 30, "-41841.0000", 1},    // nothing fits: the smallest
  };
  for (const Case& c : cases) {
    const int height = tessaro::FittingFontHeight(c.box, c.font, c.text);
    ASSERT_GE(height, 1) << c.text.toStdString();
    ASSERT_LE(height, c.font) << c.text.toStdString();
    if (c.shrinks != -1) EXPECT_EQ(height < c.font, c.shrinks == 1) << c.text.toStdString();
    if (c.box.width() < 10) continue;
    EXPECT_TRUE(Fits(c.box, height, c.text)) << c.text.toStdString() << " at " << height;
    if (height < c.font) EXPECT_FALSE(Fits(c.box, height + 1, c.text)) << c.text.toStdString() << " at " << height;
  }
}

TEST_F(TextControl, FontHeightIsTheCellHeight) {
  for (int height : {10, 13, 24, 64}) {
    EXPECT_NEAR(QFontMetrics(tessaro::CellHeightFont(height)).height(), height, 1) << height;
  }
}

}  // namespace
}  // namespace controls_test
