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
#include <vector>

#include "tessaro/Records.h"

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
  // The same from the samples alone.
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

}  // namespace quillet
