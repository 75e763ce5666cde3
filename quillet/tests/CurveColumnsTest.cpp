// The graph's pixel columns against the plain definition: sample n on the column
// trunc(left + step × (n − start)), each column's extent scanned sample by sample, its
// last value and the next one's; and the rows of values, four at once against one by one
// and against the plain mapping.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "quillet/CurveColumns.h"
#include "quillet/CurveRows.h"
#include "quillet/QuilletView.h"
#include "quillet/SampleSummary.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

using quillet::CQuilletView;
using quillet::CurveColumns;
constexpr int kLength = tessaro::kSampleArrayLength;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Window {
  std::int64_t start;
  double left, step;
  std::int64_t first, last;
};

std::vector<CurveColumns::Column> Plain(const Window& w, const SampleRecord* samples) {
  std::vector<CurveColumns::Column> columns;
  for (std::int64_t n = w.first; n <= w.last; ++n) {
    const int x = static_cast<int>(w.left + w.step * static_cast<double>(n - w.start));
    if (columns.empty() || columns.back().X != x) {
      columns.push_back({x, n, n, {}, 0.0f, 0.0f});
    } else {
      columns.back().Last = n;
    }
  }
  for (CurveColumns::Column& c : columns) {
    c.Extent = {kInf, -kInf, false};
    for (std::int64_t n = c.First; n <= c.Last; ++n) {
      const float v = samples[n].Value;
      c.Extent.Gap = c.Extent.Gap || std::isnan(v);
      if (v < c.Extent.Min) c.Extent.Min = v;
      if (v > c.Extent.Max) c.Extent.Max = v;
    }
    c.LastValue = samples[c.Last].Value;
    if (c.Last < w.last) c.NextValue = samples[c.Last + 1].Value;
  }
  return columns;
}

void ExpectSameValue(float got, float want) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got));
  } else {
    EXPECT_EQ(got, want);
  }
}

void ExpectSameColumns(const std::vector<CurveColumns::Column>& got, const Window& w, const SampleRecord* samples) {
  const std::vector<CurveColumns::Column> want = Plain(w, samples);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const CurveColumns::Column &g = got[i], &p = want[i];
    SCOPED_TRACE(testing::Message() << "column " << i << " at " << p.X << ", samples " << p.First << ".." << p.Last);
    ASSERT_EQ(g.X, p.X);
    ASSERT_EQ(g.First, p.First);
    ASSERT_EQ(g.Last, p.Last);
    if (p.Last > p.First) {
      EXPECT_EQ(g.Extent.Gap, p.Extent.Gap);
      if (!p.Extent.Gap) {
        EXPECT_EQ(g.Extent.Min, p.Extent.Min);
        EXPECT_EQ(g.Extent.Max, p.Extent.Max);
      }
    }
    ExpectSameValue(g.LastValue, p.LastValue);
    if (p.Last < w.last) ExpectSameValue(g.NextValue, p.NextValue);
  }
}

// Windows of every width of column, from zoomed in past one sample a column (columns
// without samples) to runs beyond what is scanned whole, with steps whose inverse rounds
// either way (so that a column's last sample taken from it alone is one off), at the
// start, the end and past the edges of the samples; over samples with NaNs, infinities,
// signed zeros and values far off any plot; with and without a summary, worked out
// afresh and grown from a shorter count.
TEST(CurveColumnsTest, ColumnsEqualThePlainDefinition) {
  std::mt19937 random(5);
  std::normal_distribution<float> noise(5.0f, 3.0f);
  std::unique_ptr<SampleRecord[]> samples(new SampleRecord[kLength]());
  for (int i = 0; i < kLength; ++i) {
    float v = noise(random);
    if (i % 997 == 3 || i == 41 || i == kLength - 1) v = kNaN;
    if (i % 1231 == 7) v = i % 2 ? kInf : -kInf;
    if (i % 611 == 9) v = i % 2 ? 1e30f : -3e29f;
    if (i % 401 == 11) v = i % 2 ? 0.0f : -0.0f;
    samples[i].Value = v;
    samples[i].Index = -1;  // fields beside the value that read as NaN
    samples[i].Reserved1[0] = samples[i].Reserved1[1] = kNaN;
  }
  const double w1920 = 1556.0 / 65535.0;
  const Window windows[] = {
      {0, 155.0, w1920, 0, kLength - 2},            // the whole store at 1920 pixels
      {-1, 155.0, w1920, 0, kLength - 2},           // moved by one sample
      {0, 155.0, w1920, 0, kLength - 1},            // up to the last sample, a NaN
      {0, 86.0, 715.0 / 65535.0, 0, kLength - 2},   // 799 pixels: about 92 a column
      {0, 86.0, 1.0 / 4, 0, 4000},                  // four a column
      {3, 86.5, 1.0 / 3, 3, 4000},                  // three, the inverse rounding
      {0, 86.0, 1.0 / 5, 17, 3000},
      {0, 10.0, 0.7, 0, 5000},                      // the inverse rounded down: a sample too few
      {0, 86.0, 1.0 / 98, 0, 20000},                // rounded up: a sample too many
      {0, 10.0, 1.0 / 7, 0, 5000},
      {0, 10.0, 1.0 / 63, 0, 9000},                 // runs below, at and above 64
      {0, 10.0, 1.0 / 64, 0, 9000},
      {0, 10.0, 1.0 / 65, 0, 9000},
      {0, 10.0, 1.0 / 700, 0, kLength - 1},
      {0, 10.0, 0.5, 0, 300},                       // two a column
      {0, 10.0, 1.0, 0, 300},                       // one a column
      {100, 10.0, 2.7, 100, 400},                   // columns without samples between
      {-5000, 155.0, 0.05, 0, 20000},               // the window starting before the samples
      {0, -3.5, 0.3, 0, 200},                       // the map below 0 at its start, truncated up
      {-40, -3.5, 0.3, 0, 200},
      {1000, 20.0, 0.01, 1000, 1000},               // a single sample
      {65000, 155.0, 0.37, 65000, kLength - 1},     // the last samples
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(testing::Message() << "start " << w.start << ", left " << w.left << ", step " << w.step << ", samples "
                                    << w.first << ".." << w.last);
    for (bool summarised : {false, true}) {
      SCOPED_TRACE(summarised ? "with a summary" : "without a summary");
      quillet::SampleSummary summary;
      quillet::SampleSummary* s = summarised ? &summary : nullptr;
      CurveColumns fresh;
      ExpectSameColumns(fresh.Update(w.start, w.left, w.step, w.first, w.last, samples.get(), s), w, samples.get());
      // Grown: the columns of a shorter count kept, the rest worked out.
      CurveColumns grown;
      Window shorter = w;
      shorter.last = w.first + (w.last - w.first) / 3;
      grown.Update(w.start, w.left, w.step, w.first, shorter.last, samples.get(), s);
      ExpectSameColumns(grown.Update(w.start, w.left, w.step, w.first, w.last, samples.get(), s), w, samples.get());
    }
  }
}

// The rows of values on and off the plot, exactly on a row's edge and a little either
// side, infinite, NaN, signed zeros and the least and greatest floats, over ranges rising,
// falling, flat, tiny, huge, infinite and NaN, in plots at either screen size and one at
// the screen's top.
TEST(CurveRowsTest, FourAtOnceEqualOneByOneAndThePlainMapping) {
  const QRect plots[] = {CQuilletView::PlotOf(CQuilletView::DataArea(QSize(1920, 1080))),
                         CQuilletView::PlotOf(CQuilletView::DataArea(QSize(799, 599))), QRect(0, 0, 300, 7)};
  struct Range {
    float min, max;
  };
  const Range ranges[] = {{0.0f, 10.0f}, {10.0f, 0.0f}, {5.0f, 5.0f},  {-1e-30f, 1e-30f}, {0.0f, 1e30f}, {-kInf, kInf},
                          {kNaN, 1.0f},  {-3.0f, -2.5f}, {0.0f, 1.0f},  {2.0f, 7.0f},       {-4.5f, 10.3f}};
  std::vector<float> values = {0.0f, -0.0f, 10.0f, 5.0f, 2.5f, 7.5f, kNaN, kInf, -kInf, 1e30f, -1e30f,
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(), 1e-30f, -2.75f, 0.5f, 1.0f};
  for (float v : {0.0f, 10.0f, 5.0f, 1.0f}) {
    values.push_back(std::nextafter(v, kInf));
    values.push_back(std::nextafter(v, -kInf));
  }
  std::mt19937 random(3);
  std::uniform_real_distribution<float> around(-12.0f, 22.0f);
  for (int i = 0; i < 200; ++i) values.push_back(around(random));
  for (const QRect& plot : plots) {
    for (const Range& range : ranges) {
      SCOPED_TRACE(testing::Message() << "plot " << plot.top() << ".." << plot.bottom() << ", range " << range.min
                                      << ".." << range.max);
      // The mapping as the graph drew it before its rows were taken four at a time.
      const int low = plot.top() - 4 * plot.height(), high = plot.bottom() + 4 * plot.height();
      const double slope = (static_cast<double>(plot.top()) - plot.bottom()) /
                           (static_cast<double>(range.max) - static_cast<double>(range.min));
      auto plain = [&](float v) {
        if (range.min == range.max) return (plot.top() + plot.bottom()) / 2;
        const double r = plot.bottom() + slope * (static_cast<double>(v) - static_cast<double>(range.min));
        if (std::isnan(r)) return std::clamp(plot.bottom(), low, high);
        return static_cast<int>(std::clamp(r, static_cast<double>(low), static_cast<double>(high)));
      };
      // Values on the edges between rows, and the floats either side of them.
      std::vector<float> all = values;
      for (int row = plot.top(); row <= plot.bottom(); ++row) {
        const float edge = range.min + static_cast<float>((row - plot.bottom()) / slope);
        for (float v : {edge, std::nextafter(edge, kInf), std::nextafter(edge, -kInf)}) all.push_back(v);
      }
      const quillet::CurveRows rows(range.min, range.max, plot);
      for (std::size_t i = 0; i + 4 <= all.size(); ++i) {
        int four[4];
        rows.Rows(all[i], all[i + 1], all[i + 2], all[i + 3], four);
        for (int k = 0; k < 4; ++k) {
          SCOPED_TRACE(testing::Message() << "value " << all[i + static_cast<std::size_t>(k)]);
          const int want = plain(all[i + static_cast<std::size_t>(k)]);
          EXPECT_EQ(rows.Row(all[i + static_cast<std::size_t>(k)]), want);
          EXPECT_EQ(four[k], want);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillet_test
