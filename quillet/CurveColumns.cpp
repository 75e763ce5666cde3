#include "quillet/CurveColumns.h"

#include <algorithm>

namespace quillet {

namespace {

// Runs shorter than two blocks are scanned whole.
constexpr std::int64_t kShortRun = 2 << SampleSummary::kBlockShift[0];
// How far ahead of a column its records are asked for.
constexpr std::size_t kAhead = 8192;

}  // namespace

const std::vector<CurveColumns::Column>& CurveColumns::Update(std::int64_t start, double left, double step,
                                                              std::int64_t first, std::int64_t last,
                                                              const tessaro::SampleRecord* samples,
                                                              SampleSummary* summary) {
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
  const double inverse = 1.0 / step;
  // Byte offsets into the records, so that no pointer beyond them is formed.
  const auto* const bytes = reinterpret_cast<const char*>(samples);
  const std::size_t end = static_cast<std::size_t>(last + 1) * sizeof(tessaro::SampleRecord);
  std::size_t ahead = 0;
  std::int64_t n = columns_.empty() ? first : columns_.back().Last + 1;
  if (n > last) return columns_;
  // Pixel column after pixel column, each one's last sample worked out from the column
  // alone (the inverse of the map, rounded up, checked against the map itself), so that
  // a column's work does not wait on the column before's; a pixel column without
  // samples is passed by.
  for (int at = x(n), to = x(last); at <= to; ++at) {
    const double bound = (at + 1 - left) * inverse;
    std::int64_t m = static_cast<std::int64_t>(bound);
    m += static_cast<double>(m) < bound ? 1 : 0;
    m = std::clamp(start + m - 1, n - 1, last);
    while (m >= n && x(m) > at) --m;
    while (m < last && x(m + 1) <= at) ++m;
    if (m < n) continue;
    // Made in place, field by field: a column put together on the stack and copied was
    // read back in wider words than it had been written in, which the processor cannot
    // forward from its stores and waits for.
    Column& c = columns_.emplace_back();
    c.X = at;
    c.First = n;
    c.Last = m;
    if (m - n < kShortRun) {
      // A short run is scanned whole, which costs less than putting it together from the
      // summary's blocks and the samples around them. Such runs read every record: those
      // some columns on are asked for now, as they seldom are in the cache and a
      // column's work is too short to wait for memory.
      ahead = std::max(ahead, static_cast<std::size_t>(n) * sizeof(tessaro::SampleRecord));
      for (const std::size_t want = std::min(end, static_cast<std::size_t>(m + 1) * sizeof(tessaro::SampleRecord) + kAhead);
           ahead < want; ahead += 64) {
        __builtin_prefetch(bytes + ahead);
      }
      if (m > n) c.Extent = SampleSummary::Scan(samples, static_cast<int>(n), static_cast<int>(m));
    } else {
      // The next column's first and last records, which its extent reads, on their way.
      __builtin_prefetch(&samples[std::min(m + 1, last)]);
      __builtin_prefetch(&samples[std::min(2 * m - n + 1, last)]);
      if (summary == nullptr) {
        c.Extent = SampleSummary::Scan(samples, static_cast<int>(n), static_cast<int>(m));
      } else {
        // The blocks are taken in as far as a run needs them, with the records it reads:
        // a paint that needs none (short runs) builds none.
        if (summary->Covered() <= m) summary->Extend(samples, static_cast<int>(m + 1));
        c.Extent = summary->Of(samples, static_cast<int>(n), static_cast<int>(m));
      }
    }
    c.LastValue = samples[m].Value;
    if (m < last) c.NextValue = samples[m + 1].Value;
    n = m + 1;
  }
  return columns_;
}

}  // namespace quillet
