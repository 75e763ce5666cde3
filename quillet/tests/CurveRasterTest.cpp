// The curves' pixels against Qt drawing the same rectangles and width-2 segments in the
// same order under the plot's clip: segments of every rise into the next column, near
// each edge of the plot and across it, over several columns, with far ends, curves
// drawn over each other, and curves of spans chained column after column as the graph
// draws them, few and many.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "quillet/CurveRaster.h"
#include "tools/testsupport/ProcessMemory.h"

namespace quillet_test {
namespace {

using quillet::CurveRaster;

const QSize kImage(1920, 1080);
const QRect kPlot(QPoint(256, 253), QPoint(1812, 898));
const QRgb kColours[] = {0, qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 160, 0)};

// One thing drawn: a rectangle when `line` is null, else a segment; in curve `mark`.
struct Op {
  QRect rect;
  QLine line;
  std::uint8_t mark;
};

// Each side draws into a picture of its own, kept from call to call: a case draws only a
// segment or two, and a new picture a case would cost more than the drawing.
const QImage& ByQt(const std::vector<Op>& ops, const QRgb* colours = kColours) {
  static QImage image(kImage, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setClipRect(kPlot);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Op& op : ops) {
    if (op.line.isNull()) {
      painter.fillRect(op.rect & kPlot, QColor::fromRgb(colours[op.mark]));
    } else {
      painter.setPen(QPen(QColor::fromRgb(colours[op.mark]), 2, Qt::SolidLine));
      painter.drawLines(&op.line, 1);
    }
  }
  return image;
}

const QImage& ByRaster(CurveRaster& raster, const std::vector<Op>& ops, const QRgb* colours = kColours) {
  static QImage image(kImage, QImage::Format_RGB32);
  image.fill(Qt::white);
  raster.Begin(kPlot, kImage);
  for (const Op& op : ops) {
    if (op.line.isNull()) {
      raster.Fill(op.rect, op.mark);
    } else {
      raster.Line(op.line, op.mark);
    }
  }
  raster.Paint(image, colours);
  return image;
}

int Differing(const QImage& a, const QImage& b, QRect window = QRect(QPoint(0, 0), kImage)) {
  window &= a.rect();
  int n = 0;
  for (int y = window.top(); y <= window.bottom(); ++y)
    for (int x = window.left(); x <= window.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// Starts well inside, at and beside each edge of the plot, and outside it; one test each,
// as every start draws some 170 segments twice over the whole picture.
class SegmentStart : public testing::TestWithParam<QPoint> {};

TEST_P(SegmentStart, SegmentsIntoTheNextColumnAsQtStrokesThem) {
  const QPoint at = GetParam();
  std::vector<int> rises;
  for (int dy = -80; dy <= 80; ++dy) rises.push_back(dy);
  for (int dy : {-2580, -645, -193, -129, 129, 193, 644, 2580}) rises.push_back(dy);
  CurveRaster raster;
  for (int dy : rises) {
    SCOPED_TRACE(testing::Message() << "from " << at.x() << "," << at.y() << " rise " << dy);
    const std::vector<Op> one{{{}, QLine(at, at + QPoint(1, dy)), 1}};
    const QRect around = QRect(at, at + QPoint(1, dy)).normalized().adjusted(-4, -4, 4, 4);
    EXPECT_EQ(Differing(ByQt(one), ByRaster(raster, one), around), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(CurveRasterTest, SegmentStart,
                         testing::Values(QPoint(700, 500), QPoint(kPlot.left(), 500), QPoint(kPlot.left() + 1, 600),
                                         QPoint(kPlot.left() + 2, 600), QPoint(kPlot.right() - 1, 500),
                                         QPoint(kPlot.right(), 500), QPoint(900, kPlot.top()),
                                         QPoint(901, kPlot.top() + 1), QPoint(902, kPlot.top() + 2),
                                         QPoint(903, kPlot.bottom()), QPoint(904, kPlot.bottom() - 2),
                                         QPoint(905, kPlot.top() - 30), QPoint(kPlot.left() - 1, 400)),
                         [](const testing::TestParamInfo<QPoint>& info) {
                           return "x" + std::to_string(info.param.x()) + "y" + std::to_string(info.param.y());
                         });

// Random curves: runs of rectangles and segments of up to four columns, some reaching far
// beyond the plot, in three curves drawn over each other.
TEST(CurveRasterTest, CurvesOverEachOtherAsQtDrawsThem) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> column(kPlot.left() - 3, kPlot.right() + 3);
  std::uniform_int_distribution<int> row(kPlot.top() - 20, kPlot.bottom() + 20);
  std::uniform_int_distribution<int> rise(-120, 120);
  std::uniform_int_distribution<int> across(1, 4);
  std::uniform_int_distribution<int> kind(0, 9);
  CurveRaster raster;
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<Op> ops;
    for (std::uint8_t mark = 1; mark <= 3; ++mark) {
      for (int k = 0; k < 300; ++k) {
        const int x = column(random), y = row(random);
        switch (kind(random)) {
          case 0: ops.push_back({QRect(x - 1, y - 40, 2, 81), {}, mark}); break;
          case 1: ops.push_back({{}, QLine(x, y, x + across(random), y + rise(random)), mark}); break;
          case 2: ops.push_back({{}, QLine(x, y, x + 1, y + (k % 2 ? 4 : -4) * kPlot.height()), mark}); break;
          default: ops.push_back({{}, QLine(x, y, x + 1, y + rise(random)), mark}); break;
        }
      }
    }
    EXPECT_EQ(Differing(ByQt(ops), ByRaster(raster, ops)), 0);
  }
}

// Curves as the graph draws them: across the plot a span two columns wide for each
// column, sharing its left column with the span before, whose rows overlap, touch, just
// miss or lie far from the span before's; then the curve's segments into the next column.
// In the graph's eight curves, in curves whose colours lie at the top of a table of
// sixteen, and in curves beyond it.
TEST(CurveRasterTest, ChainedSpansOfManyCurvesAsQtDrawsThem) {
  QRgb colours[256];
  for (int m = 0; m < 256; ++m) colours[m] = qRgb((m * 67) % 256, (m * 151) % 256, (m * 29 + 60) % 200);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> row(kPlot.top() - 30, kPlot.bottom() + 30);
  std::uniform_int_distribution<int> height(0, 90);
  std::uniform_int_distribution<int> relation(0, 5);
  std::uniform_int_distribution<int> shift(-40, 40);
  std::uniform_int_distribution<int> everyFew(0, 6);
  const std::vector<std::vector<std::uint8_t>> pictures = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 12, 15}, {14, 15, 16, 40}, {200, 255}};
  CurveRaster raster;
  for (const auto& marks : pictures) {
    SCOPED_TRACE(testing::Message() << "first mark " << int(marks.front()) << ", last " << int(marks.back()));
    std::vector<Op> ops;
    for (const std::uint8_t mark : marks) {
      std::vector<Op> segments;
      int top = row(random), bottom = top + height(random);
      for (int x = kPlot.left() - 2; x <= kPlot.right() + 2; ++x) {
        ops.push_back({QRect(x - 1, top, 2, bottom - top + 1), {}, mark});
        const int rows = height(random);
        int next = top + shift(random);
        switch (relation(random)) {
          case 0: next = bottom + 1; break;         // touching below
          case 1: next = top - rows - 1; break;     // touching above
          case 2: next = bottom + 2; break;         // a row apart
          case 3: next = row(random); break;        // anywhere
          default: break;                           // overlapping, mostly
        }
        if (everyFew(random) == 0) {
          segments.push_back({{}, QLine(x, (top + bottom) / 2, x + 1, next + rows / 2), mark});
        }
        top = next;
        bottom = next + rows;
      }
      ops.insert(ops.end(), segments.begin(), segments.end());
    }
    EXPECT_EQ(Differing(ByQt(ops, colours), ByRaster(raster, ops, colours)), 0);
  }
}

// The marks of stroked segments take memory only about the rows the strokes reach, not
// the whole image's: a graph strokes few segments, near the plot's edges. Each case is a
// few segments into a large image, in a raster of its own.
TEST(CurveRasterTest, StrokedSegmentsTakeMemoryOnlyWhereTheyReach) {
  const QSize image(8000, 6000);  // 48 MB of marks if they were all resident
  const QRect plot(QPoint(100, 100), QPoint(7899, 5899));
  const struct {
    const char* name;
    std::vector<QLine> lines;
  } cases[] = {
      {"at the left edge", {QLine(100, 3000, 103, 3004)}},
      {"at the right edge", {QLine(7897, 200, 7899, 190)}},
      {"a long flat one", {QLine(200, 5000, 7800, 5002)}},
      {"several", {QLine(100, 150, 104, 151), QLine(7000, 4000, 7040, 4010), QLine(101, 5890, 102, 5899)}},
  };
  QImage target(QSize(8000, 16), QImage::Format_RGB32);  // the rows of no case
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = testsupport::ResidentKiB();
    {
      CurveRaster raster;
      raster.Begin(plot, image);
      for (const QLine& l : c.lines) raster.Line(l, 1);
      // Painted into an image of a few rows, outside the plot: the strokes are marked all
      // the same, and the marks are what is measured.
      const QRgb colours[] = {0, qRgb(255, 0, 0)};
      raster.Paint(target, colours);
      EXPECT_LT(testsupport::ResidentKiB() - before, 4 * 1024);
    }
  }
}

}  // namespace
}  // namespace quillet_test
