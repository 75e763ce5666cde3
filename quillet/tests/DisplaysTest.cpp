// The meter, readout and table rendered into an image: faces and needles by their
// colours, quadrants with and without sensors, the table's rows, time column and
// scrolling by drag steps.
#include <QPainter>

#include <cmath>

#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

// Draws an experiment built by hand into an off-screen image and judges the result by single
// pixels, boxes of one colour and counts of text pixels. Make fills the store and selects the new
// experiment, Draw paints one display of it, and the geometry helpers repeat the displays' own
// layout, so a layout change has to be made in them too. The scrolling test mostly leaves painting
// out and sends mouse steps straight to the view. The constant is the colour Make gives the first
// sensor, 200 being C8 in hexadecimal, by which the needle is found.
constexpr QRgb kMagenta = 0xFFC800C8u;

class DisplaysTest : public ::testing::Test {
 protected:
  DisplaysTest() : global_(library_), view_(global_, nullptr), store_(global_.Buffer) {}

  tessaro::Experiment& Make(int sensors, int count, float value) {
    const int e = store_.Add(count, sensors);
    tessaro::Experiment& ex = store_.Experiment(e);
    const tessaro::ColorRef colours[] = {tessaro::Rgb(200, 0, 200), tessaro::Rgb(0, 0, 200), tessaro::Rgb(0, 150, 0),
                                         tessaro::Rgb(150, 80, 0)};
    for (int j = 0; j < sensors; ++j) {
      auto* s = ex.Sensors[static_cast<std::size_t>(j)];
      s->RangeMin = 0.0f;
      s->RangeMax = 10.0f;
      s->Colour = colours[j % 4];
      s->DataCount = count;
      s->Decimals = 2;
      // Every slot of the array gets the value, not just the first `count`, so a test can raise
      // the count later and still draw known samples.
      for (int i = 0; i < tessaro::kSampleArrayLength; ++i) ex.SampleArrays[static_cast<std::size_t>(j)][i].Value = value;
    }
    ex.DataCount = count;
    global_.Buffer.CurrentExperiment = e;
    return ex;
  }
  QImage Draw(int mode) {
    QImage image(client_, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect d = CQuilletView::DataArea(client_);
    if (mode == 1) view_.DrawMeter(painter, d);
    if (mode == 2) view_.DrawDigital(painter, d, 20);
    if (mode == 3) view_.DrawTable(painter, d);
    return image;
  }
  // Quadrant k as the displays place it (right and bottom exclusive).
  QRect Quadrant(int k) const {
    const QRect d = CQuilletView::DataArea(client_);
    const int w = d.width(), h = d.height(), c = k % 2;
    const int left = d.left() + 1 + (w * c) / 2, right = d.left() + 1 + w / 2 + (w * c) / 2;
    const int top = k < 2 ? d.top() + 1 : d.top() + 1 + h / 2, bottom = k < 2 ? d.top() + 1 + h / 2 : d.top() + h - 1;
    // The QRect constructor taking two points counts both corners as inside, hence the 1 taken off
    // the exclusive right and bottom.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  }
  static QRgb At(const QImage& image, QPoint p) { return image.pixel(p) | 0xFF000000u; }
  // The smallest box around the pixels of exactly this colour; blended edge pixels do not match.
  // It stays null when there are none, which callers must check before using its centre.
  static QRect Bounds(const QImage& image, QRgb colour, const QRect& region) {
    QRect r;
    for (int y = region.top(); y <= region.bottom(); ++y)
      for (int x = region.left(); x <= region.right(); ++x)
        if (At(image, QPoint(x, y)) == colour) r |= QRect(x, y, 1, 1);
    return r;
  }
  // A point of the table bitmap (684 x 387) on the screen.
  QPoint TablePoint(int x, int y) const {
    const QRect d = CQuilletView::DataArea(client_);
    return QPoint(d.left() + 1 + x * (d.width() - 2) / 684, d.top() + 1 + y * (d.height() - 2) / 387);
  }
  // Pixels in cell (row, column)'s inside that are not its fill: its text.
  int Ink(const QImage& image, int row, int column) const {
    // Column 0 spans 10 to 90, column 1 spans 90 to 170 and each sensor column is 126 wide, so
    // column 3 spans 296 to 422. Rows are 26 high from 10 on, row 0 being the header. The insets
    // of 3 and 4 keep the cell borders from being counted as text.
    const int left = column == 0 ? 10 : column == 1 ? 90 : 170 + 126 * (column - 2);
    const int right = column == 0 ? 90 : column == 1 ? 170 : 296 + 126 * (column - 2);
    const QPoint a = TablePoint(left + 3, 10 + 26 * row + 3), b = TablePoint(right - 4, 36 + 26 * row - 4);
    // The inside's top left pixel stands for the fill, so text must not reach that corner.
    const QRgb fill = At(image, a);
    int n = 0;
    for (int y = a.y(); y <= b.y(); ++y)
      for (int x = a.x(); x <= b.x(); ++x) n += At(image, QPoint(x, y)) != fill;
    return n;
  }

  const QSize client_{799, 599};
  NullExports library_;
  CMyGlobal global_;
  CQuilletView view_;
  HandStore store_;
};

TEST_F(DisplaysTest, ThreeSensorsGiveThreeColouredFacesAndOneGrey) {
  Make(3, 10, 5.0f);
  const QImage meter = Draw(1);
  const QImage digital = Draw(2);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const QRect q = Quadrant(k);
    const QPoint c(q.left() + q.width() / 2, q.top() + q.height() / 2);
    EXPECT_EQ(At(meter, c + QPoint(6, 6)), k < 3 ? qRgb(0, 128, 128) : qRgb(128, 128, 128)) << "hub";
    // For a sensor's quadrant, a point near the corner and one far to the lower right must agree,
    // which shows one fill over the whole area; the fourth quadrant must be white inside its
    // frame.
    EXPECT_EQ(At(digital, q.topLeft() + QPoint(3, 3)), k < 3 ? At(digital, q.center() + QPoint(q.width() / 3, q.height() / 3)) : 0xFFFFFFFFu);
    if (k == 3) {
      EXPECT_EQ(At(digital, q.topLeft()), 0xFF000000u) << "the empty quadrant is framed";
    }
    if (k < 3) {
      EXPECT_NE(At(digital, q.topLeft() + QPoint(3, 3)), 0xFFFFFFFFu) << "filled in the sensor's colour";
    }
  }
}

TEST_F(DisplaysTest, NeedleStandsByTheValue) {
  struct Case {
    const char* name;
    int count;
    float value, min, max;
    int side;  // -1 lower left (minimum), 0 up, 1 lower right (maximum)
  };
  const Case cases[] = {
      {"no data: minimum", 0, 7.0f, 0.0f, 10.0f, -1}, {"middle: up", 5, 5.0f, 0.0f, 10.0f, 0},
      {"below the range", 5, -50.0f, 0.0f, 10.0f, -1}, {"above the range", 5, 1e30f, 0.0f, 10.0f, 1},
      {"NaN", 5, std::nanf(""), 0.0f, 10.0f, -1},      {"equal bounds: minimum", 5, 5.0f, 3.0f, 3.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.Clear();
    auto& ex = Make(1, c.count, c.value);
    ex.Sensors[0]->RangeMin = c.min;
    ex.Sensors[0]->RangeMax = c.max;
    const QImage meter = Draw(1);
    const QRect q = Quadrant(0);
    const QPoint centre(q.left() + q.width() / 2, q.top() + q.height() / 2);
    const QRect needle = Bounds(meter, kMagenta, QRect(centre - QPoint(74, 74), centre + QPoint(74, 74)));
    ASSERT_FALSE(needle.isNull());
    // The box's centre relative to the hub gives the needle's direction; y grows downwards, so an
    // upright needle has a negative y.
    const QPoint m = needle.center() - centre;
    if (c.side == 0) {
      EXPECT_LT(m.y(), -20);
      EXPECT_LT(std::abs(m.x()), 8);
    } else {
      EXPECT_GT(m.y(), 15);
      // Multiplying by the side folds left and right into one check: at side -1 an x of -30
      // becomes 30.
      EXPECT_GT(m.x() * c.side, 15);
    }
  }
}

TEST_F(DisplaysTest, TableRowsAndTimeColumn) {
  Make(2, 5, 1.0f);
  view_.TimeMode = 1;
  QImage table = Draw(3);
  EXPECT_GT(Ink(table, 0, 1), 0) << "time header";
  EXPECT_GT(Ink(table, 5, 0), 0) << "row 5 numbered";
  EXPECT_GT(Ink(table, 5, 1), 0);
  EXPECT_GT(Ink(table, 5, 3), 0) << "sensor B's value";
  EXPECT_EQ(Ink(table, 6, 0), 0) << "rows beyond the count stay empty";
  EXPECT_EQ(Ink(table, 5, 4), 0) << "no sensor C";
  view_.TimeMode = 0;
  table = Draw(3);
  // With the time mode off the header goes too, so the loop starts at row 0 and covers it and the
  // 13 sample rows.
  for (int row = 0; row < 14; ++row) EXPECT_EQ(Ink(table, row, 1), 0) << row;
  // No experiment: headers only.
  store_.Clear();
  table = Draw(3);
  EXPECT_GT(Ink(table, 0, 2), 0);
  EXPECT_EQ(Ink(table, 1, 0), 0);
}

TEST_F(DisplaysTest, TableFollowsARunAndScrollsByDragSteps) {
  auto& ex = Make(1, 20, 1.0f);
  const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client_));
  view_.DisplayMode = 3;
  view_.GraphButtonDown(p.center(), client_);
  QPoint at = p.center();
  // Each move counts as one row, but 20 samples with 13 visible rows leave 7 as the last top row,
  // so the 12 steps stop there.
  for (int step = 0; step < 12; ++step) view_.GraphMouseMove(at -= QPoint(0, 3), client_);  // up: later rows
  EXPECT_EQ(view_.TableFirstRow(), 7) << "numbers 8..20";
  view_.GraphMouseMove(at, client_);  // no vertical change: nothing
  EXPECT_EQ(view_.TableTopRow, 7);
  view_.GraphMouseMove(at += QPoint(0, 40), client_);  // down: one row whatever the distance
  EXPECT_EQ(view_.TableTopRow, 6);
  // Ten steps from row 6 would pass the start; the top row stops at 0.
  for (int step = 0; step < 10; ++step) view_.GraphMouseMove(at += QPoint(0, 1), client_);
  EXPECT_EQ(view_.TableTopRow, 0);
  view_.GraphButtonUp(at, client_);
  // During a run the table shows the newest 13, whatever the top row holds.
  ex.DataCount = 50;
  global_.Buffer.RunState = 1;
  view_.TableTopRow = 3;
  EXPECT_EQ(view_.TableFirstRow(), 37) << "numbers 38..50";
  // A loaded count beyond the arrays reads only inside them.
  global_.Buffer.RunState = 0;
  ex.DataCount = 1 << 30;
  view_.TableTopRow = 1 << 29;
  EXPECT_EQ(view_.TableFirstRow(), tessaro::kSampleArrayLength - 13);
  // With these oversized counts still set, the three displays only have to return; a read far
  // outside the arrays would be likely to crash here.
  Draw(1);
  Draw(2);
  Draw(3);
}

}  // namespace
}  // namespace quillet_test
