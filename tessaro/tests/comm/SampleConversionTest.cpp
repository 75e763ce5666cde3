// Unit conversion and the event trigger as tables of facts.
#include "tessaro/comm/SampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tessaro::CheckTrigger;
using tessaro::ConvertValue;

TEST(ConvertValue, TheNineFormulas) {
  const struct {
    int kind;
    float x, a, b;
    float expected;
  } cases[] = {
      {0, 3, 2, 1, 3},
      {1, 3, 2, 1, 7},
      {2, 4, 2, 1, 1.5f},
      {2, 0, 0, 5, 5},          // A 0: B whatever x is
      {2, 123, 0, -1, -1},
      {3, 3, 6, 1, 1.5f},
      {3, -1, 0, 1, 0},         // A 0: 0
      {4, 2, 3, 1, 1.0f / 7},
      {5, 2, 1, 1, 2.0f / 3},
      {5, 0, 0, 0, 0},          // x 0: 0
      {6, std::exp(2.0f), 3, 1, 7},
      {6, -1, 3, 1, 0},         // x below 0: 0
      {7, 2, 3, 0.5f, 3 * std::exp(1.0f)},
      {8, 4, 2, 0.5f, 4},
      {9, 1, 1, 1, 0.25f},
      {10, 3, 2, 1, 3},
      {-1, 3, 2, 1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(ConvertValue(c.kind, c.x, c.a, c.b), c.expected) << "kind " << c.kind << " x " << c.x;
  }
}

// A result that is not a finite float gives 0, as the formulas' own guards do; kind 0
// and unknown kinds hand x on untouched.
TEST(ConvertValue, ResultsThatAreNotFiniteGiveZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    int kind;
    float x, a, b;
  } cases[] = {
      {"A/(x + B) at x = -B", 3, -1, 1, 1},
      {"A/x + B at x = 0", 2, 0, 1, 5},
      {"1/(Ax + B) with A = B = 0", 4, 7, 0, 0},
      {"1/(Ax + B) at x = -B/A", 4, -2, 1, 2},
      {"x/(A + Bx) with A = B = 0", 5, 3, 0, 0},
      {"A ln 0", 6, 0, 1, 0},
      {"0 ln 0", 6, 0, 0, 0},
      {"exp overflow", 7, 10, 1, 100},
      {"0 * exp overflow", 7, 10, 0, 100},
      {"0 to a negative power", 8, 0, 1, -1},
      {"a negative base to a fraction", 8, -1, 1, 0.5f},
      {"(Ax + B)^-2 at 0", 9, 5, 0, 0},
      {"Ax + B beyond the float range", 1, 10, 3e38f, 0},
      {"an infinite raw value", 1, inf, 1, 0},
      {"a NaN raw value", 1, nan, 1, 0},
      {"an infinite coefficient", 1, 1, inf, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertValue(c.kind, c.x, c.a, c.b), 0.0f) << c.name;
  }
  EXPECT_EQ(ConvertValue(0, inf, 1, 1), inf);
  EXPECT_TRUE(std::isnan(ConvertValue(10, nan, 1, 1)));
  // The largest finite result is kept.
  EXPECT_EQ(ConvertValue(1, 1, std::numeric_limits<float>::max(), 0), std::numeric_limits<float>::max());
}

TEST(CheckTrigger, StrictComparisonsByType) {
  const struct {
    int type;
    float value;
    bool expected;
  } cases[] = {
      {0, -3, true},  {0, -2.5f, false}, {1, 3, true},   {1, 2.5f, false}, {2, 0, true},
      {2, 2.5f, false}, {2, -2.5f, false}, {3, -3, true}, {3, 3, true},     {3, 0, false},
      {4, 100, false}, {-1, -100, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTrigger(c.type, c.value, -2.5f, 2.5f), c.expected) << "type " << c.type << " value " << c.value;
  }
}

}  // namespace
