#include "quillet/CurveColumns.h"

#include <algorithm>
#include <cmath>

namespace quillet {

const std::vector<CurveColumns::Column>& CurveColumns::Update(std::int64_t start, double left, double step,
                                                              std::int64_t first, std::int64_t last,
                                                              const tessaro::SampleRecord* samples,
                                                              const SampleSummary* summary) {
  const unsigned stamp = summary != nullptr ? summary->Stamp() : 0;
  const bool same = start == start_ && left == left_ && step == step_ && first == first_ && samples == samples_ &&
                    summary == summary_ && stamp == stamp_ && last >= last_;
  if (same) {
    // The columns that ended before the last sample of then stay as they are.
    while (!columns_.empty() && columns_.back().Last >= last_) columns_.pop_back();
  } else {
    columns_.clear();
  }
  start_ = start, left_ = left, step_ = step, first_ = first, last_ = last;
  samples_ = samples, summary_ = summary, stamp_ = stamp;
  auto x = [&](std::int64_t n) { return static_cast<int>(left + step * static_cast<double>(n - start)); };
  for (std::int64_t n = columns_.empty() ? first : columns_.back().Last + 1; n <= last;) {
    Column c{};
    c.X = x(n);
    c.First = n;
    // The column's last sample, from the inverse of the map and checked against it.
    std::int64_t m = start + static_cast<std::int64_t>(std::ceil((c.X + 1 - left) / step)) - 1;
    m = std::clamp(m, n, last);
    while (m > n && x(m) > c.X) --m;
    while (m < last && x(m + 1) <= c.X) ++m;
    c.Last = m;
    // The next column's first and last samples, which its extent reads, on their way
    // while this one is worked out: the records seldom are in the cache.
    __builtin_prefetch(&samples[std::min(m + 1, last)]);
    __builtin_prefetch(&samples[std::min(2 * m - n + 1, last)]);
    if (m > n) {
      c.Extent = summary != nullptr ? summary->Of(samples, static_cast<int>(n), static_cast<int>(m))
                                    : SampleSummary::Scan(samples, static_cast<int>(n), static_cast<int>(m));
    }
    c.LastValue = samples[m].Value;
    if (m < last) c.NextValue = samples[m + 1].Value;
    columns_.push_back(c);
    n = m + 1;
  }
  return columns_;
}

}  // namespace quillet
