// Pictures kept as runs of equal pixels give back every pixel, whatever the runs are like,
// and write only where they reach.
#include <QImage>

#include <gtest/gtest.h>

#include "quillet/PixelRuns.h"

namespace quillet_test {
namespace {

using quillet::PixelRuns;

QImage Picture(QSize size, QRgb (*pixel)(int x, int y)) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, pixel(x, y));
  }
  return image;
}

struct Case {
  const char* name;
  QSize size;
  QRgb (*pixel)(int x, int y);
};

const Case kCases[] = {
    {"flat", {64, 48}, [](int, int) -> QRgb { return qRgb(30, 60, 120); }},
    {"row gradient", {300, 200}, [](int, int y) -> QRgb { return qRgb(y % 256, 100, 255 - y % 256); }},
    {"every pixel new", {97, 31}, [](int x, int y) -> QRgb { return qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256); }},
    {"runs across rows", {50, 40}, [](int x, int y) -> QRgb { return (x + y * 50) / 37 % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }},
    {"one column", {1, 9}, [](int, int y) -> QRgb { return qRgb(y, y, y); }},
    {"one row", {9, 1}, [](int x, int) -> QRgb { return qRgb(x / 3, 0, 0); }},
};

TEST(PixelRunsTest, GiveBackEveryPixel) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QImage image = Picture(c.size, c.pixel);
    const PixelRuns runs(image);
    EXPECT_EQ(runs.size(), c.size);
    EXPECT_EQ(runs.ToImage(), image);
    // A premultiplied target, as a window's back buffer may be, takes the same pixels.
    QImage target(c.size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    runs.DrawInto(target);
    EXPECT_EQ(target.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(qAlpha(target.pixel(c.size.width() - 1, c.size.height() - 1)), 255);
  }
  EXPECT_TRUE(PixelRuns(QImage()).isNull());
  EXPECT_TRUE(PixelRuns().ToImage().isNull());
}

TEST(PixelRunsTest, WriteOnlyWhereBothReach) {
  const QImage image = Picture({40, 30}, kCases[3].pixel);
  const PixelRuns runs(image);
  const QRgb ground = qRgb(1, 2, 3);
  for (QSize size : {QSize(60, 50), QSize(25, 12), QSize(40, 10), QSize(10, 30)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    QImage target(size, QImage::Format_RGB32);
    target.fill(ground);
    runs.DrawInto(target);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb want = x < 40 && y < 30 ? image.pixel(x, y) : ground;
        ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
      }
    }
  }
  // Another format is left as it was.
  QImage other(40, 30, QImage::Format_RGB888);
  other.fill(Qt::red);
  const QImage before = other;
  runs.DrawInto(other);
  EXPECT_EQ(other, before);
}

// A flat picture costs its runs, not its pixels.
TEST(PixelRunsTest, FlatRowsAreSmall) {
  const QImage image = Picture({799, 599}, kCases[1].pixel);
  EXPECT_LT(PixelRuns(image).Bytes(), static_cast<std::size_t>(image.sizeInBytes()) / 50);
}

}  // namespace
}  // namespace quillet_test
