#include "quillet/CurveColumns.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quillet {

namespace {

// Runs shorter than two blocks are scanned whole.
constexpr std::int64_t kShortRun = 2 << SampleSummary::kBlockShift[0];

#if defined(__SSE2__)
static_assert(sizeof(tessaro::SampleRecord) == 24 && offsetof(tessaro::SampleRecord, Value) == 8,
              "four records are three vectors, their values in lanes 2, 8, 14 and 20");

// The values of records i .. i + 3 in lanes 0, 2, 4 and 6 (the other lanes hold the
// records' other fields).
__attribute__((target("avx2"))) inline __m256 FourValues(const tessaro::SampleRecord* records) {
  const auto* f = reinterpret_cast<const float*>(records);
  return _mm256_blend_ps(_mm256_blend_ps(_mm256_loadu_ps(f), _mm256_loadu_ps(f + 8), 0x41), _mm256_loadu_ps(f + 16),
                         0x10);
}

// The extents of runs of four samples or more, four records at a time, and the values
// of each run's last sample and of the one after it (when that is drawn, up to `last`).
__attribute__((target("avx2"))) void ScanRuns(CurveColumns::Column* c, CurveColumns::Column* end,
                                              const tessaro::SampleRecord* samples, std::int64_t last) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (; c != end; ++c) {
    const std::int64_t f = c->First, m = c->Last;
    __m256 lows = _mm256_set1_ps(kInf), highs = _mm256_set1_ps(-kInf), nans = _mm256_setzero_ps();
    // The last four end at the run's end, whatever they share with those before.
    for (std::int64_t i = f;; i += 4) {
      const __m256 v = FourValues(samples + std::min(i, m - 3));
      lows = _mm256_min_ps(lows, v);
      highs = _mm256_max_ps(highs, v);
      nans = _mm256_or_ps(nans, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
      if (i >= m - 3) break;
    }
    lows = _mm256_min_ps(lows, _mm256_permute_ps(lows, 0x02));
    highs = _mm256_max_ps(highs, _mm256_permute_ps(highs, 0x02));
    const __m128 low = _mm_min_ss(_mm256_castps256_ps128(lows), _mm256_extractf128_ps(lows, 1));
    const __m128 high = _mm_max_ss(_mm256_castps256_ps128(highs), _mm256_extractf128_ps(highs, 1));
    c->Extent = {_mm_cvtss_f32(low), _mm_cvtss_f32(high), (_mm256_movemask_ps(nans) & 0x55) != 0};
    c->LastValue = samples[m].Value;
    if (m < last) c->NextValue = samples[m + 1].Value;
  }
}
#endif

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
  std::int64_t n = columns_.empty() ? first : columns_.back().Last + 1;
  if (n > last) return columns_;
  // First each pixel column's samples, then their extents: the first pass is arithmetic
  // alone, the second reads the records, column after column.
  // Each column's last sample is worked out from the column alone (the inverse of the
  // map, rounded up, checked against the map itself), so that a column's work does not
  // wait on the column before's; a pixel column without samples is passed by.
  const std::size_t from = columns_.size();
  for (int at = x(n), to = x(last); at <= to; ++at) {
    const double next = at + 1;
    const double bound = (next - left) * inverse;
    double up = static_cast<double>(static_cast<std::int64_t>(bound));
    up += up < bound ? 1.0 : 0.0;
    std::int64_t m = start + static_cast<std::int64_t>(up) - 1;
    // Where the map is not below 0, x(k) <= at is its value below at + 1: sample m is
    // on the column and m + 1 beyond it when both hold, as they do but where the inverse
    // rounded the other way. The map's own arithmetic, so that both agree.
    const double on = left + step * (up - 1.0);
    const bool exact = on >= 0 && on < next && !(left + step * up < next);
    m = std::clamp(m, n - 1, last);
    if (!exact) {
      while (m >= n && x(m) > at) --m;
      while (m < last && x(m + 1) <= at) ++m;
    }
    if (m < n) continue;
    // Made in place, field by field: a column put together on the stack and copied was
    // read back in wider words than it had been written in, which the processor cannot
    // forward from its stores and waits for.
    Column& c = columns_.emplace_back();
    c.X = at;
    c.First = n;
    c.Last = m;
    n = m + 1;
  }
#if defined(__SSE2__)
  static const bool wide = __builtin_cpu_supports("avx2");
#else
  constexpr bool wide = false;
#endif
  // Runs of four samples or more and shorter than two blocks, where the processor reads
  // four records at a time, are taken in stretches of such columns.
  auto fours = [&](const Column& c) { return wide && c.Last - c.First >= 3 && c.Last - c.First < kShortRun; };
  for (std::size_t i = from; i < columns_.size();) {
    std::size_t j = i;
    while (j < columns_.size() && fours(columns_[j])) ++j;
#if defined(__SSE2__)
    if (j > i) {
      ScanRuns(columns_.data() + i, columns_.data() + j, samples, last);
      i = j;
      continue;
    }
#endif
    Column& c = columns_[i++];
    const std::int64_t f = c.First, m = c.Last;
    if (m - f < kShortRun) {
      // A short run is scanned whole, which costs less than putting it together from the
      // summary's blocks and the samples around them.
      if (m > f) c.Extent = SampleSummary::Scan(samples, static_cast<int>(f), static_cast<int>(m));
    } else if (summary == nullptr) {
      c.Extent = SampleSummary::Scan(samples, static_cast<int>(f), static_cast<int>(m));
    } else {
      // The blocks are taken in as far as a run needs them, with the records it reads:
      // a paint that needs none (short runs) builds none.
      if (summary->Covered() <= m) summary->Extend(samples, static_cast<int>(m + 1));
      c.Extent = summary->Of(samples, static_cast<int>(f), static_cast<int>(m));
    }
    c.LastValue = samples[m].Value;
    if (m < last) c.NextValue = samples[m + 1].Value;
  }
  return columns_;
}

}  // namespace quillet
