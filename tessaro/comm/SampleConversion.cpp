#include "tessaro/comm/SampleConversion.h"

#include <cmath>

namespace tessaro {

namespace {

double Converted(int kind, double X, double A, double B) {
  switch (kind) {
    case 1: return A * X + B;
    case 2: return A == 0.0 ? B : A / X + B;
    case 3: return A == 0.0 ? 0.0 : A / (X + B);
    case 4: return 1.0 / (B + A * X);
    case 5: return X == 0.0 ? 0.0 : X / (A + B * X);
    case 6: return X < 0.0 ? 0.0 : A * std::log(X) + B;
    case 7: return A * std::exp(B * X);
    case 8: return A * std::pow(X, B);
    case 9: return std::pow(B + A * X, -2.0);
    default: return X;
  }
}

}  // namespace

float ConvertValue(int kind, float x, float a, float b) {
  if (kind < 1 || kind > 9) return x;
  // An infinity or NaN would reach the arrays, the graphs and the saved files; the
  // formulas' own guards give 0 where they fail, and so does every other failure.
  const float value = static_cast<float>(Converted(kind, x, a, b));
  return std::isfinite(value) ? value : 0.0f;
}

bool CheckTrigger(int type, float value, float low, float high) {
  switch (type) {
    case 0: return value < low;
    case 1: return value > high;
    case 2: return low < value && value < high;
    case 3: return value < low || value > high;
    default: return false;
  }
}

}  // namespace tessaro
