// The time graph drawn into an image: grid, labels, curves clipped to the plot area, the
// column-envelope drawing against drawing every segment, and the graph tools.
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

// Written as opaque 0xAARRGGBB so they compare directly with what At returns. They equal the first
// two colours Make hands out, so red stands for sensor 0 and blue for sensor 1 in the pixel
// checks.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

// A library whose load writes into the current experiment's arrays where they are.
class LoadingExports : public NullExports {
 public:
  // Run in the middle of the library call, so a test can change samples at the moment a real load
  // would. Left empty, the call changes nothing and still returns 1.
  std::function<void()> Load;
  int MyFileExperiment(int, QString, int, int) override {
    if (Load) Load();
    return 1;
  }
};

// Each test gets a fresh library, global state, view and store. Tests set up samples with Make and
// Fill, draw through Graph, and judge the result by exact pixel colours.
class GraphTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared below, and each one takes a reference
  // into an earlier one: global_ needs library_, and view_ and store_ need global_. Reordering the
  // declarations would hand out references to objects not yet constructed.
  GraphTest() : global_(library_), view_(global_, nullptr), store_(global_.Buffer) {}

  // One experiment, current, with `sensors` sensors ranged 0..10, red, blue, ...
  tessaro::Experiment& Make(int sensors, int count) {
    // Add returns the index of the new experiment. The reference returned by Make belongs to the
    // store, so after store_.Clear() a test has to call Make again and not use the old one.
    const int e = store_.Add(count, sensors);
    tessaro::Experiment& ex = store_.Experiment(e);
    const tessaro::ColorRef colours[] = {tessaro::Rgb(255, 0, 0), tessaro::Rgb(0, 0, 255), tessaro::Rgb(0, 160, 0),
                                         tessaro::Rgb(200, 0, 200), tessaro::Rgb(0, 160, 160), tessaro::Rgb(160, 80, 0),
                                         tessaro::Rgb(80, 80, 80), tessaro::Rgb(255, 128, 0)};
    // Range and Base limits start equal, so a test can later tell whether a tool moved the display
    // range and whether a reset brought it back to 0..10. Colours repeat after eight sensors.
    for (int j = 0; j < sensors; ++j) {
      auto* s = ex.Sensors[static_cast<std::size_t>(j)];
      s->RangeMin = s->BaseMin = 0.0f;
      s->RangeMax = s->BaseMax = 10.0f;
      s->Colour = colours[j % 8];
      s->DataCount = count;
      s->Decimals = 1;
    }
    // The count is kept twice, here and in each sensor's DataCount. They agree at first; the
    // replay tests make them differ to see which one limits the curve.
    ex.DataCount = count;
    global_.Buffer.CurrentExperiment = e;
    // The hand store stands in for the library, whose calls mark the store changed; its
    // records may come back at the addresses of those just freed.
    global_.Summaries.StoreChanged();
    // The window covers exactly the stored samples: with count 100 it shows samples 0 to 99.
    view_.WindowStart = 0;
    view_.WindowCount = count;
    return ex;
  }
  // Fills the whole array, not just the first DataCount samples. Drawing that ran past the count
  // would therefore find plausible values there and show up as extra curve.
  void Fill(tessaro::Experiment& ex, int j, const std::function<float(int)>& f) {
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) ex.SampleArrays[static_cast<std::size_t>(j)][i].Value = f(i);
  }
  // Draws just the graph, on a new white image, so nothing from an earlier call can remain. The
  // rest of the view is drawn by Compose, which some tests call instead.
  QImage Graph(QSize client) {
    QImage image(client, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view_.DrawGraph(painter, CQuilletView::DataArea(client));
    return image;
  }
  // Alpha is forced to opaque so that a comparison depends on red, green and blue alone. The match
  // is exact: a pixel blended with another colour does not count.
  static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }
  // Pixels of `colour` outside `inside`.
  static int CountOutside(const QImage& image, QRgb colour, const QRect& inside) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (At(image, x, y) == colour && !inside.contains(x, y)) ++n;
    return n;
  }
  // The bounding box of `colour`'s pixels, within `region` when one is given.
  static QRect Bounds(const QImage& image, QRgb colour, QRect region = {}) {
    // A null region stands for the whole image. Any other region is cut down to the image, so
    // pixel() is not asked for a point outside it, even when the plot does not fit into a tiny
    // client.
    if (region.isNull()) region = image.rect();
    region &= image.rect();
    // Starts null, and uniting a null rectangle with another yields the other, so the first match
    // sets the box. With no match the result stays null, which callers test to learn that nothing
    // was drawn in that colour.
    QRect r;
    for (int y = region.top(); y <= region.bottom(); ++y)
      for (int x = region.left(); x <= region.right(); ++x)
        if (At(image, x, y) == colour) r |= QRect(x, y, 1, 1);
    return r;
  }

  LoadingExports library_;
  CMyGlobal global_;
  CQuilletView view_;
  HandStore store_;
};

// Make is not called, so the grid is drawn with no experiment and no curve can cover the sampled
// pixels.
TEST_F(GraphTest, GridLinesAndTicksAtTheirPositions) {
  for (QSize client : {QSize(799, 599), QSize(1920, 1080)}) {
    SCOPED_TRACE(client.width());
    const QImage image = Graph(client);
    const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client));
    const int dx = p.width() / 10, dy = p.height() / 5;
    for (int i = 0; i <= 5; ++i) {
      const int y = p.top() + dy * i;
      // Solid black edges; dotted light grey inside (some pixels of the grey).
      if (i == 0 || i == 5) {
        // Sampled half a column in, away from the vertical lines, so that the black found here
        // belongs to the horizontal edge.
        EXPECT_EQ(At(image, p.left() + dx / 2, y), 0xFF000000u) << i;
      } else {
        // The dots' phase is left open: the pixels between two vertical lines are searched and
        // more than two must be the grey. Three pixels at each end are skipped to stay clear of
        // the vertical lines.
        int grey = 0;
        for (int x = p.left() + 3; x < p.left() + dx - 3; ++x) grey += At(image, x, y) == qRgb(232, 232, 232);
        EXPECT_GT(grey, 2) << i;
      }
      EXPECT_EQ(At(image, p.left() - 3, y), 0xFF000000u) << "tick " << i;
    }
    // Ticks are checked below all eleven columns, the line itself just at the two outer edges,
    // halfway between two horizontal lines.
    for (int i = 0; i <= 10; ++i) {
      const int x = p.left() + dx * i;
      EXPECT_EQ(At(image, x, p.bottom() + 3), 0xFF000000u) << "tick " << i;
      if (i == 0 || i == 10) {
        EXPECT_EQ(At(image, x, p.top() + dy / 2), 0xFF000000u) << i;
      }
    }
  }
}

TEST_F(GraphTest, ConstantMidRangeSensorLiesOnTheMiddleRowInsideP) {
  auto& ex = Make(1, 200);
  Fill(ex, 0, [](int) { return 5.0f; });
  const QSize client(799, 599);
  const QImage image = Graph(client);
  const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client));
  // The bottom of the plot is passed for the minimum and the top for the maximum, because y grows
  // downwards. The value 5 in 0..10 lies halfway between them.
  const int mid = CMyGlobal::MapValueToPixel(0.0f, 10.0f, p.bottom(), p.top(), 5.0f);
  EXPECT_EQ(At(image, (p.left() + p.right()) / 2, mid), kRed);
  // Two pixels are taken off each side so that the box describes the curve's interior. A constant
  // value must give a line at most two pixels thick there.
  const QRect curve = Bounds(image, kRed, p.adjusted(2, 2, -2, -2));
  EXPECT_LE(curve.height(), 2);
  EXPECT_TRUE(curve.contains(p.center().x(), mid));
  // Red elsewhere only in the value labels, left of P.
  const QRect labels(QPoint(0, 0), QPoint(p.left() - 1, client.height()));
  EXPECT_EQ(CountOutside(image, kRed, p.united(labels)), 0);
  // Without this the test would also pass if no value labels were drawn at all.
  EXPECT_GT(CountOutside(image, kRed, p), 0) << "the value labels";
}

TEST_F(GraphTest, OutOfRangeAndNonFiniteValuesAreClipped) {
  auto& ex = Make(1, 400);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Runs of ten equal samples, the pattern repeating every 80, so five times in 400. Samples 20 to
  // 29, for instance, are 5. Runs rather than single samples give both flat stretches and jumps
  // between huge, infinite, NaN and ordinary values.
  Fill(ex, 0, [&](int i) {
    const float cases[] = {1e30f, -1e30f, 5.0f, inf, -inf, 1e6f, nan, 5.0f};
    return cases[(i / 10) % 8];
  });
  // The tiny clients leave little or no room for the plot inside its margins; clipping has to hold
  // there as well as at the ordinary sizes.
  for (QSize client : {QSize(799, 599), QSize(1, 1), QSize(90, 60), QSize(1920, 1080)}) {
    const QImage image = Graph(client);
    const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client));
    const QRect labels(QPoint(0, 0), QPoint(p.left() - 1, client.height()));
    EXPECT_EQ(CountOutside(image, kRed, p.united(labels)), 0) << client.width();
  }
  const QImage image = Graph(QSize(799, 599));
  const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(QSize(799, 599)));
  // Clipping must cut the curve at the plot's edge, not drop it: values far above and far below
  // the range still have to reach the top and bottom rows, give or take one pixel.
  EXPECT_GE(Bounds(image, kRed, p).height(), p.height() - 1) << "the curve runs to both edges";
}

TEST_F(GraphTest, LabelsLieInTheirRectangles) {
  auto& ex = Make(2, 100);
  // With a range of 0..10, the value -5 maps below the plot, so the curve is clipped away entirely
  // and any red or blue pixel must come from a label.
  Fill(ex, 0, [](int) { return -5.0f; });
  Fill(ex, 1, [](int) { return -5.0f; });  // both curves below P: only labels show colour
  const QSize client(799, 599);
  const QRect d = CQuilletView::DataArea(client);
  const QRect p = CQuilletView::PlotOf(d);
  const QImage image = Graph(client);
  // Top labels stack below line 0, bottom: first above line 5, second below it.
  const QRect topRed(QPoint(d.left() + 3, p.top()), QPoint(p.left() - 5, p.top() + 18));
  // A label rectangle covers 19 rows, since both corner points are included. Moving it by 19 puts
  // the second sensor's label directly below the first with no shared row.
  const QRect topBlue = topRed.translated(0, 19);
  const QRect bottomRed(QPoint(d.left() + 3, p.bottom() - 18), QPoint(p.left() - 5, p.bottom()));
  const QRect bottomBlue = bottomRed.translated(0, 19);
  EXPECT_EQ(CountOutside(image, kRed, topRed.united(bottomRed)), 0);
  EXPECT_EQ(CountOutside(image, kBlue, topBlue.united(bottomBlue)), 0);
  EXPECT_TRUE(Bounds(image, kRed).intersects(topRed));
  EXPECT_TRUE(Bounds(image, kRed).intersects(bottomRed));
  EXPECT_TRUE(Bounds(image, kBlue).intersects(topBlue));
  EXPECT_TRUE(Bounds(image, kBlue).intersects(bottomBlue));
  // Without an experiment: black labels only, no colour.
  store_.Clear();
  const QImage empty = Graph(client);
  EXPECT_TRUE(Bounds(empty, 0xFF000000u).intersects(topRed));
  EXPECT_TRUE(Bounds(empty, kRed).isNull());
}

TEST_F(GraphTest, ReplayDrawsUpToTheExperimentsCount) {
  auto& ex = Make(1, 100);
  Fill(ex, 0, [](int) { return 5.0f; });
  const QSize client(799, 599);
  const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client));
  // Sensor and experiment counts now differ, 100 against 50. During a replay the experiment's
  // count must end the curve.
  global_.Buffer.ReplayFlag = 1;
  ex.DataCount = 50;
  // The 100 samples of the window span 99 steps across the plot, so the fiftieth sample, index 49,
  // lies 49/99 of the way. Two pixels are allowed for rounding and line width.
  const int x49 = p.left() + static_cast<int>(static_cast<double>(p.right() - p.left()) / 99 * 49);
  const QRect curve = Bounds(Graph(client), kRed, p);
  EXPECT_NEAR(curve.right(), x49, 2);
  global_.Buffer.ReplayFlag = 0;
  // With the flag off, the experiment's count is still 50, yet the curve must reach the right
  // edge, because the sensor's own count of 100 applies.
  EXPECT_GE(Bounds(Graph(client), kRed, p).right(), p.right() - 1);
}

// Fixes the behaviour at the limits. A single sample gives no segment and so no curve. The huge
// window ends at sample -1, just before the data, and its start plus count is exactly 0.
TEST_F(GraphTest, DecidedCases) {
  const QSize client(799, 599);
  const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(client));
  struct Case {
    const char* name;
    float min, max;
    int start, count;
    bool curve;
  };
  const Case cases[] = {
      {"equal bounds: flat in the middle", 3.0f, 3.0f, 0, 100, true},
      {"one sample window", 0.0f, 10.0f, 10, 1, false},
      {"empty window", 0.0f, 10.0f, 10, 0, false},
      {"negative start", 0.0f, 10.0f, -50, 100, true},
      {"window wholly before the data", 0.0f, 10.0f, -500, 100, false},
      {"window beyond the data", 0.0f, 10.0f, 200, 100, false},
      {"huge window", 0.0f, 10.0f, -(1 << 30), 1 << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.Clear();
    auto& ex = Make(1, 100);
    // A sawtooth from 0 to 9, within 0..10. In the equal-bounds case these varying values must all
    // collapse onto one line, which the height check below confirms.
    Fill(ex, 0, [](int i) { return static_cast<float>(i % 10); });
    ex.Sensors[0]->RangeMin = c.min;
    ex.Sensors[0]->RangeMax = c.max;
    view_.WindowStart = c.start;
    view_.WindowCount = c.count;
    const QRect curve = Bounds(Graph(client), kRed, p);
    EXPECT_EQ(!curve.isNull(), c.curve);
    if (c.min == c.max) {
      EXPECT_LE(curve.height(), 2);
    }
    // A start of -50 with 100 samples puts sample 0 at the middle of the plot, leaving the left
    // half empty. Testing against a third of the width leaves a margin.
    if (c.start < 0 && c.curve) {
      EXPECT_GT(curve.left(), p.left() + p.width() / 3);
    }
  }
}

// Every case drawn both ways gives the same pixels: each kind of curve in windows whose
// columns start and end inside the summary's blocks, zoomed in past one sample a column
// and out beyond the data; then display ranges the values pass, reversed and flat; and
// counts that end inside a block, or a replay's count below the sensors' counts.
TEST_F(GraphTest, EnvelopeEqualsEverySegment) {
  // A fixed seed, so a failing case can be repeated with the same samples.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::uniform_real_distribution<float> anywhere(0.0f, 10.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr int kLength = tessaro::kSampleArrayLength;
  struct Data {
    const char* name;
    std::function<float(int)> value;
  };
  // The random values are drawn once and kept in tables. Fill asks for sample i separately for the
  // curve and for its mirror image, and both must get the same number, as must a later refill for
  // the second image size.
  std::vector<float> noisy(kLength), wild(kLength);
  for (int i = 0; i < kLength; ++i) {
    noisy[static_cast<std::size_t>(i)] = 5.0f + 4.0f * std::sin(i * 0.01f) + 0.5f * noise(random);
    wild[static_cast<std::size_t>(i)] = anywhere(random);
  }
  const Data data[] = {
      {"sine with noise", [&](int i) { return noisy[static_cast<std::size_t>(i)]; }},
      {"smooth sine", [](int i) { return 5.0f + 4.0f * std::sin(i * 0.0005f); }},
      {"noise over the whole range", [&](int i) { return wild[static_cast<std::size_t>(i)]; }},
      {"steps", [](int i) { return static_cast<float>((i / 500) % 4) * 3.0f; }},
      {"spikes", [](int i) { return i % 997 == 0 ? 9.5f : 1.0f; }},
      {"constant", [](int) { return 4.0f; }},
      {"far beyond", [](int i) { return i % 3 == 0 ? 1e30f : (i % 3 == 1 ? -1e9f : 5.0f); }},
      {"NaN samples", [&](int i) {
         // NaN at 30, 1234 and at 17, 5020, 10023 and so on. Sample 17 falls even in the shortest
         // window, 0 to 29, while the long windows contain several.
         return i == 1234 || i == 30 || i % 5003 == 17 ? nan : noisy[static_cast<std::size_t>(i)];
       }},
  };
  struct Window {
    int start, count;
  };
  // From the full array down to 30 samples, which leaves many columns without a sample of their
  // own. Two windows start before sample 0: {-40, 100} shows samples 0 to 59 in its right part,
  // {-20000, 60000} samples 0 to 39999.
  const Window windows[] = {{0, kLength}, {0, 300}, {-40, 100}, {1000, 5000}, {8195, 40017}, {-20000, 60000}, {0, 30}};
  struct Range {
    float min, max;
  };
  // kPart shortens the sensors' counts, kReplay the experiment's count while replaying, kFull
  // neither.
  enum class Store { kFull, kPart, kReplay };
  struct Case {
    const Data* data;
    Window window;
    Range range;
    Store store;
  };
  // First all 8 curves in all 7 windows, 56 cases. Then 3 curves in 2 windows with 3 odd ranges
  // and 2 shortened stores, 30 more. The full product would add much drawing time for little new.
  // Cases point into data, which must outlive them.
  std::vector<Case> cases;
  for (const Data& d : data)
    for (const Window& w : windows) cases.push_back({&d, w, {0.0f, 10.0f}, Store::kFull});
  for (const Data* d : {&data[0], &data[1], &data[7]}) {
    for (const Window& w : {windows[0], windows[4]}) {
      for (Range r : {Range{4.0f, 6.0f}, Range{10.0f, 0.0f}, Range{5.0f, 5.0f}}) cases.push_back({d, w, r, Store::kFull});
      for (Store st : {Store::kPart, Store::kReplay}) cases.push_back({d, w, {0.0f, 10.0f}, st});
    }
  }
  for (QSize client : {QSize(799, 599), QSize(1920, 1080)}) {
    const Data* filled = nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << client.width() << " " << c.data->name << " " << c.window.start << "+"
                                      << c.window.count << " range " << c.range.min << ".." << c.range.max
                                      << " store " << static_cast<int>(c.store));
      // Filling whole arrays is slow, so it is done when the curve changes and not for each case.
      // This works because neighbouring cases share their data; the settings that differ within
      // such a group are written afresh below.
      if (c.data != filled) {
        store_.Clear();
        auto& ex = Make(2, kLength);
        Fill(ex, 0, c.data->value);
        // The second curve mirrors the first about 5, so the two cross and overlap, and the order
        // in which they are painted also has to match.
        Fill(ex, 1, [&](int i) { return 10.0f - c.data->value(i); });
        filled = c.data;
      }
      auto& ex = store_.Experiment(global_.Buffer.CurrentExperiment);
      // Range and counts are changed with no StoreChanged call, so summaries built for the
      // previous case must still give the right picture with the new count and range.
      for (auto* sensor : ex.Sensors) {
        sensor->RangeMin = c.range.min;
        sensor->RangeMax = c.range.max;
        sensor->DataCount = c.store == Store::kPart ? 50001 : kLength;
      }
      global_.Buffer.ReplayFlag = c.store == Store::kReplay ? 1 : 0;
      ex.DataCount = c.store == Store::kReplay ? 30017 : kLength;
      view_.WindowStart = c.window.start;
      view_.WindowCount = c.window.count;
      // Both images come from the same samples and window; just the drawing method is switched
      // between them. The every-segment image serves as the reference.
      view_.Curves = CQuilletView::CurveDrawing::kEverySegment;
      const QImage reference = Graph(client);
      view_.Curves = CQuilletView::CurveDrawing::kEnvelope;
      const QImage envelope = Graph(client);
      // Counting the differing pixels, not stopping at the first, makes a failure message show how
      // far apart the images are.
      int differing = 0;
      for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) differing += reference.pixel(x, y) != envelope.pixel(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
  global_.Buffer.ReplayFlag = 0;
}

// The summaries follow the store: after each change, painted as the view paints, the
// curves are those of every segment drawn from the samples as they are now.
TEST_F(GraphTest, CurvesFollowTheStoreThroughItsChanges) {
  const QSize client(799, 599);
  constexpr int kLength = tessaro::kSampleArrayLength;
  auto& ex = Make(2, kLength);
  // Each shift gives a visibly different curve, so a stale summary cannot pass unnoticed. Values
  // stay between 2 and 8.8, inside the range, and the bump on every seventh sample makes the
  // envelope differ from a smooth line.
  auto wave = [&](float shift) {
    return [=](int i) { return 5.0f + 3.0f * std::sin(i * 0.002f + shift) + (i % 7 == 0 ? 0.8f : 0.0f); };
  };
  Fill(ex, 0, wave(0.0f));
  Fill(ex, 1, wave(1.0f));
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  CMyGlobalProc worker(global_);
  // The steps run in order and build on each other: the count drops to 30001 and then grows to
  // 40007 over samples already in the array, and the exchange leaves both counts alone while the
  // arrays change places.
  const Change changes[] = {
      {"a load writes other samples over the same records",
       [&] {
         // The load is reached through global_, as in the program, so the change mark comes from
         // that call and not from the test. Records and counts stay the same; just the sample
         // values differ.
         library_.Load = [&] { Fill(ex, 0, wave(2.0f)); };
         global_.MyFileExperiment(0, QStringLiteral("other.vxk"), 0, 2);
       }},
      {"a clear, then the next run's samples in place, as many as before",
       [&] {
         store_.Live().ActiveChannelCount = 2;
         worker.ClearExperimentData(global_.Buffer.CurrentExperiment, -1);
         Fill(ex, 0, wave(3.0f));
         Fill(ex, 1, wave(4.0f));
         // The counts are put back to what they were before the clear, so comparing counts alone
         // could not reveal that the samples are new.
         for (auto* sensor : ex.Sensors) sensor->DataCount = kLength;
         ex.DataCount = kLength;
       }},
      {"samples rewritten under the busy flag, painted meanwhile, and after it",
       [&] {
         // Compose here sees half-finished data, wave(5). The samples then change again before the
         // flag drops. A summary kept from that paint would show wave(5) where the reference shows
         // wave(6).
         global_.Buffer.BusyFlag = 1;
         Fill(ex, 1, wave(5.0f));
         view_.Curves = CQuilletView::CurveDrawing::kEnvelope;
         view_.Compose(client);
         Fill(ex, 1, wave(6.0f));
         global_.Buffer.BusyFlag = 0;
       }},
      {"fewer samples", [&] { ex.Sensors[0]->DataCount = 30001; }},
      {"the worker's next samples", [&] { ex.Sensors[0]->DataCount = 40007; }},
      {"arrays exchanged", [&] { std::swap(ex.SampleArrays[0], ex.SampleArrays[1]); }},
  };
  view_.Curves = CQuilletView::CurveDrawing::kEnvelope;
  // Summaries have to exist before the first change, otherwise that change would be met by a first
  // build and prove nothing about updating.
  Graph(client);  // the summaries built
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    // The envelope is painted first, directly after the change, so the reference drawing cannot
    // have refreshed anything for it.
    view_.Curves = CQuilletView::CurveDrawing::kEnvelope;
    const QImage envelope = Graph(client);
    view_.Curves = CQuilletView::CurveDrawing::kEverySegment;
    const QImage reference = Graph(client);
    EXPECT_EQ(envelope, reference);
  }
}

// The whole view with four sensors, saved when VELTRIN_SHOTS names a folder, to be looked at.
TEST_F(GraphTest, PicturesOfTheViewWithData) {
  auto& ex = Make(4, 400);
  const char* names[] = {"Temperature", "Voltage", "Light", "Pressure"};
  const char* units[] = {"C", "V", "lx", "kPa"};
  for (int j = 0; j < 4; ++j) {
    auto* s = ex.Sensors[static_cast<std::size_t>(j)];
    const QString name = QString::fromLatin1(names[j]), unit = QString::fromLatin1(units[j]);
    std::copy_n(name.utf16(), name.size(), s->SensorName);
    std::copy_n(unit.utf16(), unit.size(), s->Unit);
    s->SensorId = 3 + j;
    s->Decimals = j + 1;
    // Amplitudes 4, 3, 2 and 1 with shifted phases keep the curves apart and inside 0..10. The
    // fourth also steps up by 1 for every other run of 50 samples.
    Fill(ex, j, [j](int i) { return 5.0f + (4.0f - j) * std::sin(i * 0.03f + j) + (j == 3 ? (i / 50) % 2 : 0); });
  }
  global_.Buffer.DeviceManagerState = 1;
  const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  for (int mode = 0; mode < 4; ++mode) {
    view_.DisplayMode = mode;
    const QImage image = view_.Compose(QSize(799, 599));
    const QRect p = CQuilletView::PlotOf(CQuilletView::DataArea(QSize(799, 599)));
    // Just mode 0 is checked for the red curve in the plot; the other modes are composed to see
    // that they run and to be saved.
    if (mode == 0) {
      EXPECT_FALSE(Bounds(image, kRed, p).isNull());
    }
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(QStringLiteral("view-mode%1.png").arg(mode)));
  }
  view_.DisplayMode = 0;
  // Sixty samples from 120 on, at a larger size, for a picture with visible segments. It is
  // composed just when a folder was named.
  view_.WindowStart = 120;
  view_.WindowCount = 60;
  if (!folder.isEmpty()) view_.Compose(QSize(1200, 800)).save(QDir(folder).filePath(QStringLiteral("view-zoomed.png")));
}

// The window's paint shows Compose's picture: composed straight into a back buffer that
// it covers whole, pixel for pixel, with the curves written into it; through an image of
// its own into any other (moved, or a part of it only), which it leaves as it was
// elsewhere.
TEST_F(GraphTest, WindowPaintShowsTheComposedPicture) {
  auto& ex = Make(3, 30000);
  for (int j = 0; j < 3; ++j) Fill(ex, j, [j](int i) { return 5.0f + (3.0f - j) * std::sin(i * 0.002f + j); });
  global_.Buffer.DeviceManagerState = 1;
  ASSERT_TRUE(view_.Create(nullptr, platform::CRect(0, 0, 799, 599), 1));
  struct Case {
    const char* name;
    QImage::Format format;
    QSize extra;     // the buffer beyond the client
    QPoint offset;   // where the window lies in it
    QRegion clip;    // the part to paint, empty for all
  };
  const QRect part(40, 60, 300, 200);
  const Case cases[] = {
      {"whole, with alpha", QImage::Format_ARGB32_Premultiplied, {0, 0}, {}, {}},
      {"whole, without alpha, larger", QImage::Format_RGB32, {31, 17}, {}, {}},
      {"moved", QImage::Format_ARGB32_Premultiplied, {31, 17}, {9, 4}, {}},
      {"a part", QImage::Format_ARGB32_Premultiplied, {0, 0}, {}, QRegion(part)},
  };
  // An unusual opaque colour marks the buffer before painting, so a pixel that still has it
  // afterwards can be counted as untouched.
  const QRgb kGround = qRgb(1, 2, 3);
  for (QSize size : {QSize(799, 599), QSize(1201, 803)}) {
    view_.MoveWindow(0, 0, size.width(), size.height(), false);
    const QSize client = view_.Widget()->size();
    ASSERT_EQ(client, size);
    const QImage composed = view_.Compose(client);
    // Makes sure the picture contains a curve; two equal pictures without one would say nothing
    // about how curves are written into the buffer.
    ASSERT_FALSE(Bounds(composed, kRed, CQuilletView::PlotOf(CQuilletView::DataArea(client))).isNull());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height() << ", " << c.name);
      QImage buffer(client + c.extra, c.format);
      buffer.fill(kGround);
      // Set on the paint engine before the painter starts, in the way Qt restricts a widget's
      // repaint to its exposed part.
      if (!c.clip.isEmpty()) buffer.paintEngine()->setSystemClip(c.clip);
      {
        // The inner scope ends the painter before the buffer is read, so all drawing has been
        // finished by then.
        QPainter painter(&buffer);
        painter.translate(c.offset);
        view_.OnPaint(painter);
      }
      // The window's area is cut out of the buffer at its offset and brought to the format of the
      // composed image, so that images with and without alpha can be compared directly.
      const QImage shown = buffer.copy(QRect(c.offset, client)).convertToFormat(QImage::Format_RGB32);
      const QRect painted = c.clip.isEmpty() ? QRect(QPoint(0, 0), client) : part;
      EXPECT_EQ(shown.copy(painted), composed.copy(painted));
      // Two counts over the pixels beyond the painted area must agree, meaning each of them kept
      // the ground colour. When the buffer is exactly the client and nothing is clipped, both are
      // 0.
      int untouched = 0, outside = 0;
      for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
          if (painted.translated(c.offset).contains(x, y)) continue;
          ++outside;
          untouched += (buffer.pixel(x, y) | 0xFF000000u) == kGround;
        }
      }
      EXPECT_EQ(untouched, outside);
    }
  }
  view_.DestroyWindow();
}

// Drives the graph tools with the mouse calls the window would make. ChooseGraphTool takes 1 for
// the zoom box, 2 for zoom out and 3 for pan; a press turns 3 into 4 until the release.
class GraphToolTest : public GraphTest {
 protected:
  const QSize client_{799, 599};
  // The plot is worked out here from its scaled corners and margins, not with PlotOf, so the tools
  // are tested against a second calculation.
  QRect Plot() const {
    const int l = CQuilletView::ScaleX(72, client_.width()), t = CQuilletView::ScaleY(139, client_.height());
    const int r = CQuilletView::ScaleX(755, client_.width()), b = CQuilletView::ScaleY(526, client_.height());
    return QRect(QPoint(l + 83, t + 3), QPoint(r - 3, b - 48));
  }
  // Press and release at one point with no move between, which is enough for zoom out.
  void Click(QPoint at) {
    view_.GraphButtonDown(at, client_);
    view_.GraphButtonUp(at, client_);
  }
  void Drag(QPoint from, QPoint to) {
    view_.GraphButtonDown(from, client_);
    view_.GraphMouseMove(to, client_);
    view_.GraphButtonUp(to, client_);
  }
};

// With one sensor a window of 100 grows by 20 to the left: start -20, count 120. With two it grows
// again by a fifth of 120, so 24 more: start -44, count 144. The first sensor's range widens once
// in both cases, by a tenth of its span at each end. Windows of 1 and 0 stay as they are.
TEST_F(GraphToolTest, ZoomOutGrowsOncePerSensor) {
  struct Case {
    int sensors, count;
    int start, window;
    float min, max;
  };
  const Case cases[] = {{1, 100, -20, 120, -1.0f, 11.0f}, {2, 100, -44, 144, -1.0f, 11.0f},
                        {1, 7, -3, 10, -1.0f, 11.0f},     {1, 1, 0, 1, -1.0f, 11.0f},
                        {1, 0, 0, 0, -1.0f, 11.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sensors << " x " << c.count);
    store_.Clear();
    auto& ex = Make(c.sensors, 100);
    // The case's count is the window's length; the store holds 100 samples throughout.
    view_.WindowCount = c.count;
    view_.ChooseGraphTool(2);
    Click(Plot().center());
    EXPECT_EQ(view_.WindowStart, c.start);
    EXPECT_EQ(view_.WindowCount, c.window);
    EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMin, c.min);
    EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMax, c.max);
  }
}

// The box runs from a quarter to half the width and from a fifth to four fifths of the height.
// Over 100 samples that gives start 24 and 25 samples. The upper edge stands for 8 and the lower
// for 2, hence the new range of about 2..8.
TEST_F(GraphToolTest, ZoomBoxEitherWayGivesTheSameResult) {
  const QRect p = Plot();
  const QPoint a(p.left() + p.width() / 4, p.top() + p.height() / 5);
  const QPoint b(p.left() + p.width() / 2, p.top() + p.height() * 4 / 5);
  const QPoint corners[][2] = {{a, b}, {b, a}, {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())}, {QPoint(b.x(), a.y()), QPoint(a.x(), b.y())}};
  int start = 0, count = 0;
  float min = 0, max = 0;
  for (const auto& pair : corners) {
    // Store, window and range are set anew for each pair, so one zoom does not build on the one
    // before.
    store_.Clear();
    auto& ex = Make(1, 100);
    view_.ChooseGraphTool(1);
    Drag(pair[0], pair[1]);
    EXPECT_EQ(view_.ZoomDragging, 0);
    // The first pair is checked against worked numbers and remembered; the other three directions
    // must then reproduce it exactly.
    if (&pair == &corners[0]) {
      start = view_.WindowStart, count = view_.WindowCount, min = ex.Sensors[0]->RangeMin, max = ex.Sensors[0]->RangeMax;
      EXPECT_EQ(start, 24);
      EXPECT_EQ(count, 25);
      EXPECT_NEAR(min, 2.0f, 0.1f);
      EXPECT_NEAR(max, 8.0f, 0.1f);
    }
    EXPECT_EQ(view_.WindowStart, start);
    EXPECT_EQ(view_.WindowCount, count);
    EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMin, min);
    EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMax, max);
  }
  // A box narrower than a sample: an empty window, which zoom out cannot widen and reset restores.
  view_.DefaultWindowCount = 100;
  view_.ChooseGraphTool(1);
  // Both ends have the same x, so the box spans no samples and the count becomes 0. Zoom out grows
  // the window in proportion to its length, and 0 stays 0.
  Drag(a, a + QPoint(0, 30));
  EXPECT_EQ(view_.WindowCount, 0);
  view_.ChooseGraphTool(2);
  Click(a);
  EXPECT_EQ(view_.WindowCount, 0);
  // Reset also puts the tool back to 0. The count comes from DefaultWindowCount, set above, and
  // the range limit returns to the 10 that Make gave as base.
  view_.ResetGraph();
  EXPECT_EQ(view_.GraphTool, 0);
  EXPECT_EQ(view_.WindowCount, 100);
  EXPECT_EQ(view_.WindowStart, 0);
  EXPECT_FLOAT_EQ(store_.Experiment(0).Sensors[0]->RangeMax, 10.0f);
}

TEST_F(GraphToolTest, PanFollowsTheMouseOnlyOnDiagonalMoves) {
  auto& ex = Make(1, 100);
  const QRect p = Plot();
  view_.ChooseGraphTool(3);
  const QPoint from = p.center();
  view_.GraphButtonDown(from, client_);
  EXPECT_EQ(view_.GraphTool, 4);
  // A move along one axis alone leaves the window where it is; both x and y have to change before
  // the graph follows.
  view_.GraphMouseMove(from + QPoint(50, 0), client_);  // x only: nothing
  EXPECT_EQ(view_.WindowStart, 0);
  // A fifth of the height is a fifth of the 0..10 range, so both limits rise by about 2 and the
  // curve sinks with the mouse. For the window just the direction is checked: moving right brings
  // in earlier samples, hence a negative start.
  view_.GraphMouseMove(from + QPoint(100, p.height() / 5), client_);  // measured from the last point
  EXPECT_LT(view_.WindowStart, 0) << "dragged right: earlier samples";
  EXPECT_NEAR(ex.Sensors[0]->RangeMin, 2.0f, 0.1f) << "dragged down by a fifth";
  // The release ends the drag without moving anything further: the tool returns to 3, ready for
  // another drag, and DragStart is cleared.
  view_.GraphButtonUp(from, client_);
  EXPECT_EQ(view_.GraphTool, 3);
  EXPECT_EQ(view_.DragStart, QPoint(0, 0));
}

TEST_F(GraphToolTest, RefusedWhileRunningAndOutsidePlot) {
  auto& ex = Make(1, 100);
  const QRect p = Plot();
  // While RunState is 1, zoom out, zoom box and pan are tried in turn, and afterwards the window
  // and range must be unchanged.
  global_.Buffer.RunState = 1;
  view_.ChooseGraphTool(2);
  Click(p.center());
  view_.ChooseGraphTool(1);
  Drag(p.center(), p.center() + QPoint(60, 60));
  EXPECT_EQ(view_.ZoomDragging, 1) << "stays set, the box is not shown";
  view_.ChooseGraphTool(3);
  Drag(p.center(), p.center() + QPoint(60, 60));
  EXPECT_EQ(view_.WindowStart, 0);
  EXPECT_EQ(view_.WindowCount, 100);
  EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMax, 10.0f);
  global_.Buffer.RunState = 0;
  view_.ChooseGraphTool(1);
  // Starts inside the plot and ends 20 pixels beyond its corner. Such a box is discarded, not cut
  // to the plot.
  Drag(p.center(), QPoint(p.right() + 20, p.bottom() + 20));
  EXPECT_EQ(view_.WindowCount, 100) << "released outside P";
  // Zoom out taking the window beyond the limit does nothing.
  view_.WindowStart = -(1 << 30) + 5;
  // Zoom out would move the start back by 20, to 15 below -(1 << 30). The whole step is refused,
  // so the range must stay unwidened too.
  view_.ChooseGraphTool(2);
  Click(p.center());
  EXPECT_EQ(view_.WindowStart, -(1 << 30) + 5);
  EXPECT_FLOAT_EQ(ex.Sensors[0]->RangeMax, 10.0f);
}

}  // namespace
}  // namespace quillet_test
