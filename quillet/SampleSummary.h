#pragma once
// The least and greatest value of a sensor's samples in blocks of 32, 512 and 8192
// samples, so that the extent of any run of samples comes from a few blocks plus the
// samples at the run's two ends. A block that holds a NaN keeps NaN as both bounds: a
// NaN breaks the curve, so a run over it is looked at sample by sample.
//
// One thread owns a summary. The samples it reads are those below a published count,
// which the worker never writes again while the count stands.
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

#include "tessaro/Records.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace quillet {

class SampleSummary {
 public:
  static constexpr int kLevelCount = 3;
  // Each level's block is a whole number of the level below.
  static constexpr std::array<int, kLevelCount> kBlockShift = {5, 9, 13};

  // The bounds of a run of samples; when Gap is set a NaN lies among them and Min and
  // Max say nothing.
  struct Extent {
    float Min;
    float Max;
    bool Gap;
  };

  explicit SampleSummary(int capacity = tessaro::kSampleArrayLength);
  SampleSummary(const SampleSummary&) = delete;
  SampleSummary& operator=(const SampleSummary&) = delete;

  // Nothing covered; the stamp changes.
  void Reset() {
    covered_ = 0;
    ++stamp_;
  }
  // Changes whenever the summary starts again, so that what was worked out from it can
  // tell.
  unsigned Stamp() const { return stamp_; }
  // Takes in the whole blocks of samples 0 .. count - 1 not covered yet; a partial block
  // waits for its last sample.
  void Extend(const tessaro::SampleRecord* samples, int count);
  // Samples covered by blocks.
  int Covered() const { return covered_; }

  // The extent of samples first .. last (0 <= first <= last < capacity), which the
  // caller may read: blocks below Covered(), the samples themselves elsewhere.
  Extent Of(const tessaro::SampleRecord* samples, int first, int last) const;
  // The same from the samples alone (inline: the graph's columns scan their short runs
  // with it).
  static Extent Scan(const tessaro::SampleRecord* samples, int first, int last);

  // The memory the blocks take.
  std::size_t Bytes() const;

 private:
  struct Bounds {
    float Min;
    float Max;
  };
  static Bounds BlockOf(const tessaro::SampleRecord* samples);
  static Bounds Merge(const Bounds* bounds, int count);

  int capacity_;
  int covered_ = 0;
  unsigned stamp_ = 0;
  std::array<std::vector<Bounds>, kLevelCount> levels_;
};

inline SampleSummary::Extent SampleSummary::Scan(const tessaro::SampleRecord* samples, int first, int last) {
  // Branch-free, as a NaN is rare; every sample a pan or a load reads passes here.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float low = kInf, high = -kInf;
  bool nan = false;
  int i = first;
#if defined(__SSE2__)
  // Four records' values side by side, so that each bound is a chain of one step per four
  // samples rather than one per sample. minps and maxps go astray next to a NaN, which
  // only matters when the NaN test flags a gap, and then the bounds say nothing.
  if (last - first >= 3) {
    __m128 lows = _mm_set1_ps(kInf), highs = _mm_set1_ps(-kInf), nans = _mm_setzero_ps();
    for (; i + 3 <= last; i += 4) {
      const __m128 v = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(&samples[i].Value), _mm_load_ss(&samples[i + 1].Value)),
                                     _mm_unpacklo_ps(_mm_load_ss(&samples[i + 2].Value), _mm_load_ss(&samples[i + 3].Value)));
      lows = _mm_min_ps(lows, v);
      highs = _mm_max_ps(highs, v);
      nans = _mm_or_ps(nans, _mm_cmpunord_ps(v, v));
    }
    lows = _mm_min_ps(lows, _mm_movehl_ps(lows, lows));
    lows = _mm_min_ss(lows, _mm_shuffle_ps(lows, lows, 1));
    highs = _mm_max_ps(highs, _mm_movehl_ps(highs, highs));
    highs = _mm_max_ss(highs, _mm_shuffle_ps(highs, highs, 1));
    low = _mm_cvtss_f32(lows);
    high = _mm_cvtss_f32(highs);
    nan = _mm_movemask_ps(nans) != 0;
  }
#endif
  for (; i <= last; ++i) {
    const float v = samples[i].Value;
    nan |= v != v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  return {low, high, nan};
}

}  // namespace quillet
