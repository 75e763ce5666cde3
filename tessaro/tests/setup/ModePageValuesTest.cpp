// The numbers of the mode pages without their windows: steps, reciprocal, totals, bands,
// value texts and the scope page's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessaro/setup/ModePageValues.h"

namespace tessaro::test {
namespace {

namespace mp = mode_pages;

// The indexes -3 and 99 show that StepAt holds the index within its table, giving the first entry
// and entry 21. The rate is a listed value of its own and not computed from the interval: 30 s is
// paired with 0.033, where a division would give 0.0333. Both sides are single precision, so exact
// comparison works.
TEST(ModePageValues, StepsAreTheListedSinglePrecisionValues) {
  struct Case {
    int step;
    float interval;
    float rate;
  } const cases[] = {{0, 0.0001f, 10000.0f}, {6, 0.008f, 125.0f}, {10, 0.05f, 20.0f}, {12, 0.2f, 5.0f},
                     {19, 30.0f, 0.033f},    {21, 60.0f, 0.0167f}, {-3, 0.0001f, 10000.0f}, {99, 60.0f, 0.0167f}};
  for (const Case& c : cases) {
    EXPECT_EQ(mp::StepAt(c.step).Interval, c.interval) << c.step;
    EXPECT_EQ(mp::StepAt(c.step).Rate, c.rate) << c.step;
  }
}

// The total is time times rate, cut off and held within 0 to 50000: 60 x 0.033 = 1.98 gives 1, and
// 20 x 10000 = 200000 gives 50000. The bound has to be applied before the conversion to int,
// because converting infinity, NaN or a product beyond int is undefined in C++.
TEST(ModePageValues, TotalCountIsTruncatedAndHeldWithinItsRange) {
  struct Case {
    int time;
    float rate;
    int total;
  } const cases[] = {
      {20, 5.0f, 100},       {20, 5.00001f, 100},  {60, 0.033f, 1},  {20, 10000.0f, 50000},
      {3000, 20.0f, 50000},  {0, 5.0f, 0},         {20, 2.0f, 40},   {std::numeric_limits<int>::max(), 5.0f, 50000},
      {-20, 5.0f, 0},        {20, -5.0f, 0},       {20, std::numeric_limits<float>::quiet_NaN(), 0},
      {20, std::numeric_limits<float>::infinity(), 50000},
  };
  for (const Case& c : cases) EXPECT_EQ(mp::TotalCount(c.time, c.rate), c.total) << c.time << " x " << c.rate;
}

TEST(ModePageValues, ReciprocalIsOneDoubleComputation) {
  EXPECT_EQ(mp::Reciprocal(0.2f, false), static_cast<float>(1.0 / 0.2f + 0.00001));
  // With true the result is exactly 2.0, so the 0.00001 added in the line above is left out here.
  EXPECT_EQ(mp::Reciprocal(0.5f, true), 2.0f);
  EXPECT_EQ(mp::Reciprocal(0.0f, false), 0.0f) << "no infinity reaches a field";
  // The interface (double) and the USB page (extended precision) agree on every
  // four-decimal value from 0.0001 to 10000.
  int differ = 0;
  // The mismatches are counted and checked once after the loop, which keeps a hundred million
  // rounds free of an assertion each.
  for (long k = 1; k <= 100000000; ++k) {
    const float v = static_cast<float>(static_cast<double>(k) / 10000.0);
    const float extended = static_cast<float>(1.0L / static_cast<long double>(v) + 0.00001L);
    if (extended != mp::Reciprocal(v, false)) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

// Each lower bound belongs to its band. As a float, 0.005f lies slightly below the double 0.005,
// so a comparison against a double constant would move it into Memory.
TEST(ModePageValues, BandsByInterval) {
  EXPECT_EQ(mp::BandOf(0.0049f), mp::Band::Memory);
  EXPECT_EQ(mp::BandOf(0.001f), mp::Band::Memory);
  EXPECT_EQ(mp::BandOf(0.005f), mp::Band::OneChannel);
  EXPECT_EQ(mp::BandOf(0.049f), mp::Band::OneChannel);
  EXPECT_EQ(mp::BandOf(0.05f), mp::Band::Normal);
  EXPECT_EQ(mp::BandOf(60.0f), mp::Band::Normal);
}

// A leading number is enough: " 7x" reads as 7, and "2,5" with a point as separator stops at the
// comma and gives 2. The text "1e39" fits a double but exceeds the float range of about 3.4e38, so
// it counts as no number.
TEST(ModePageValues, ValueTextsReadOnlyFiniteNumbers) {
  struct Case {
    const char* text;
    const char* separator;
    std::optional<float> value;
  } const cases[] = {
      {"0.5", ".", 0.5f},     {"2,5", ",", 2.5f},  {"0,05", ",", 0.05f}, {"2,5", ".", 2.0f}, {" 7x", ".", 7.0f},
      {"0", ".", 0.0f},       {"-0.5", ".", -0.5f}, {"", ".", std::nullopt}, {"-", ".", std::nullopt},
      {"abc", ".", std::nullopt}, {"nan", ".", std::nullopt}, {"inf", ".", std::nullopt},
      {"1e999", ".", std::nullopt}, {"1e39", ".", std::nullopt}, {"-1e39", ".", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mp::ReadNumber(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.value) << c.text;
  }
  EXPECT_EQ(mp::ShowNumber(u"%.4f", 0.2f, QStringLiteral(",")), QStringLiteral("0,2000"));
  EXPECT_EQ(mp::ShowNumber(u"%.3f", -10.0, QStringLiteral(",")), QStringLiteral("-10,000"));
  EXPECT_EQ(mp::ShowNumber(u"%.3f", 1.23456f, QStringLiteral(".")), QStringLiteral("1.235"));
}

// Indexes outside the tables take the nearest end, so interval 14 reads like 13 and scale 9 like
// 6. Gain 0 shows ten times the value of gain 1, as with index 4: 20.0V against 2.0V. A trigger
// level is the position minus 50, and 250 is first held at 100.
TEST(ModePageValues, ScopeTexts) {
  struct Case {
    int interval;
    const char* text;
  } const intervals[] = {{0, "20000uSec."}, {8, "40uSec."}, {13, "1uSec."}, {-1, "20000uSec."}, {14, "1uSec."}};
  for (const auto& c : intervals) EXPECT_EQ(mp::ScopeIntervalText(c.interval), QString::fromUtf8(c.text));
  struct Scale {
    int index;
    int gain;
    const char* text;
  } const scales[] = {{6, 1, "10.0V"}, {6, 0, "100.0V"}, {4, 0, "20.0V"}, {4, 1, "2.0V"}, {0, 1, "0.1V"}, {9, 0, "100.0V"}};
  for (const auto& c : scales) EXPECT_EQ(mp::ScopeScaleText(c.index, c.gain), QString::fromUtf8(c.text));
  EXPECT_EQ(mp::TriggerLevelText(0), QStringLiteral("-50%"));
  EXPECT_EQ(mp::TriggerLevelText(50), QStringLiteral("0%"));
  EXPECT_EQ(mp::TriggerLevelText(100), QStringLiteral("50%"));
  EXPECT_EQ(mp::TriggerLevelText(250), QStringLiteral("50%"));
}

}  // namespace
}  // namespace tessaro::test
