/*
 * Converts between what the mode pages show and the numbers they work with, from fixed tables and
 * plain arithmetic. No function keeps state. Indexes are clamped before a table is read, and
 * values that cannot be represented come back as 0 or as nothing.
 */
#include "tessaro/setup/ModePageValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace tessaro::mode_pages {

namespace {

constexpr std::array<IntervalStep, kStepCount> kSteps{{
    {0.0001f, 10000.0f}, {0.0002f, 5000.0f}, {0.0005f, 2000.0f}, {0.001f, 1000.0f}, {0.002f, 500.0f},
    {0.005f, 200.0f},    {0.008f, 125.0f},   {0.01f, 100.0f},    {0.02f, 50.0f},    {0.04f, 25.0f},
    {0.05f, 20.0f},      {0.1f, 10.0f},      {0.2f, 5.0f},       {0.5f, 2.0f},      {1.0f, 1.0f},
    {2.0f, 0.5f},        {5.0f, 0.2f},       {10.0f, 0.1f},      {20.0f, 0.05f},    {30.0f, 0.033f},
    {50.0f, 0.02f},      {60.0f, 0.0167f},
}};

constexpr int kMaxTotal = 50000;
constexpr std::array<int, 14> kScopeIntervals{20000, 10000, 4000, 2000, 1000, 400, 200, 100, 40, 20, 10, 4, 2, 1};
constexpr std::array<int, 7> kScopeScales{1, 2, 5, 10, 20, 50, 100};

}  // namespace

const IntervalStep& StepAt(int step) { return kSteps[static_cast<std::size_t>(std::clamp(step, 0, kStepCount - 1))]; }

// A value of 0 makes the quotient infinite, which comes back as 0 rather than as an infinite rate.
float Reciprocal(float value, bool exact) {
  const double r = 1.0 / static_cast<double>(value) + (exact ? 0.0 : 0.00001);
  if (!std::isfinite(r) || std::fabs(r) > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(r);
}

// The limit is tested on the double, before the cast, so a huge product cannot overflow int. 60 s
// at 20 Hz give 1200; 3000 s at 20 Hz give 60000, held at 50000.
int TotalCount(int time, float rate) {
  const double total = std::trunc(static_cast<double>(time) * static_cast<double>(rate));
  if (!(total > 0.0)) return 0;  // also NaN
  return total >= kMaxTotal ? kMaxTotal : static_cast<int>(total);
}

// The limits are float literals like the table's, so a listed step compares exactly: 0.05 is
// Normal, 0.04 and 0.005 are OneChannel, 0.002 is Memory.
Band BandOf(float interval) {
  if (interval < 0.005f) return Band::Memory;
  if (interval < 0.05f) return Band::OneChannel;
  return Band::Normal;
}

std::optional<float> ReadNumber(QString text, const QString& separator) {
  if (!separator.isEmpty() && separator != QStringLiteral(".")) text.replace(separator, QStringLiteral("."));
  qsizetype used = 0;
  const double value = platform::StrToDouble(text, &used);
  // A count of 0 used characters tells a text without a number from a typed 0, which is a valid
  // result.
  if (used == 0 || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(value);
}

int ReadWhole(const QString& text) { return platform::StrToLong(text); }

QString ShowNumber(const char16_t* format, double value, const QString& separator) {
  QString text = platform::Format(format, value);
  if (!separator.isEmpty() && separator != QStringLiteral(".")) text.replace(QLatin1Char('.'), separator);
  return text;
}

QString ScopeIntervalText(int index) {
  return platform::Format(u"%duSec.", kScopeIntervals[static_cast<std::size_t>(std::clamp(index, 0, 13))]);
}

// Index 4 stands for 20, shown as "20.0V", or as "2.0V" with gain 1.
QString ScopeScaleText(int index, int gain) {
  double value = kScopeScales[static_cast<std::size_t>(std::clamp(index, 0, 6))];
  if (gain == 1) value /= 10.0;
  return platform::Format(u"%.1fV", value);
}

QString TriggerLevelText(int level) { return platform::Format(u"%d%%", std::clamp(level, 0, 100) - 50); }

}  // namespace tessaro::mode_pages
