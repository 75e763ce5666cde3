#pragma once
// The numbers of the experiment mode pages, apart from their windows: the interval
// steps, the reciprocal of an interval or rate, the total count, the acquisition bands,
// how value texts are read and written, and the scope page's display tables.
#include <QString>

#include <optional>

namespace tessaro::mode_pages {

// One step of the interval scroll bars: interval in seconds, rate in Hz, as listed.
struct IntervalStep {
  float Interval;
  float Rate;
};
inline constexpr int kStepCount = 22;
// The interface's steps 0-21; the USB page uses steps 10-21 as its positions 0-11.
const IntervalStep& StepAt(int step);

// 1 / value, plus 0.00001 unless `exact` (model 5), computed in double and stored as a
// float; the same float for every caller.
float Reciprocal(float value, bool exact);
// time x rate in double, truncated toward zero, held within 0..50000.
int TotalCount(int time, float rate);

enum class Band { Memory, OneChannel, Normal };
// Below 0.005 s Memory, below 0.05 s 1CH, else Normal (single-precision comparisons).
Band BandOf(float interval);

// A value text as the pages read it: the decimal separator given back as "." first
// (when `separator` is neither empty nor "."), then read as strtod reads it. Nothing
// when the text holds no number, or one that is not finite or beyond float range.
std::optional<float> ReadNumber(QString text, const QString& separator);
// A whole-number text as strtol reads it (no digits give 0).
int ReadWhole(const QString& text);
// `format` ("%.4f" and the like) of `value`, each "." shown as `separator`.
QString ShowNumber(const char16_t* format, double value, const QString& separator);

// The scope page's texts: interval index 0..13 as "%duSec.", scale index 0..6 with the
// gain (X 10 divides by ten) as "%.1fV", and the trigger level 0..100 as "%d%%" of
// level - 50. Indexes outside their tables are held at the nearest end.
QString ScopeIntervalText(int index);
QString ScopeScaleText(int index, int gain);
QString TriggerLevelText(int level);

}  // namespace tessaro::mode_pages
