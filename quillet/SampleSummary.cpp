#include "quillet/SampleSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr int Size(int level) { return 1 << SampleSummary::kBlockShift[static_cast<std::size_t>(level)]; }

void Fold(SampleSummary::Extent& into, const SampleSummary::Extent& part) {
  into.Gap = into.Gap || part.Gap;
  into.Min = std::min(into.Min, part.Min);
  into.Max = std::max(into.Max, part.Max);
}

}  // namespace

SampleSummary::SampleSummary(int capacity) : capacity_(std::max(capacity, 0)) {
  for (int level = 0; level < kLevelCount; ++level) {
    levels_[static_cast<std::size_t>(level)].resize(static_cast<std::size_t>(capacity_ / Size(level)));
  }
}

SampleSummary::Bounds SampleSummary::BlockOf(const tessaro::SampleRecord* s) {
  const Extent e = Scan(s, 0, Size(0) - 1);
  return e.Gap ? Bounds{kNaN, kNaN} : Bounds{e.Min, e.Max};
}

SampleSummary::Bounds SampleSummary::Merge(const Bounds* bounds, int count) {
  Bounds r = bounds[0];
  for (int i = 1; i < count; ++i) {
    if (bounds[i].Min != bounds[i].Min || r.Min != r.Min) return {kNaN, kNaN};
    r.Min = std::min(r.Min, bounds[i].Min);
    r.Max = std::max(r.Max, bounds[i].Max);
  }
  return r;
}

void SampleSummary::Extend(const tessaro::SampleRecord* samples, int count) {
  const int to = std::min(count, capacity_) >> kBlockShift[0] << kBlockShift[0];
  if (samples == nullptr || to <= covered_) return;
  // The records some blocks on asked for now: a load takes in every sample, seldom from
  // the cache, and a block's work is too short to wait for memory. A short extension
  // (the graph's columns extend their summary as they go) asks for nothing.
  // Byte offsets into the records, so that no pointer beyond them is formed.
  constexpr std::size_t kAhead = 8192, kRecord = sizeof(tessaro::SampleRecord);
  const auto* const bytes = reinterpret_cast<const char*>(samples);
  const std::size_t end = static_cast<std::size_t>(to) * kRecord;
  std::size_t ahead = static_cast<std::size_t>(covered_) * kRecord + kAhead;
  for (int block = covered_ >> kBlockShift[0]; block < to >> kBlockShift[0]; ++block) {
    for (const std::size_t want = std::min(end, static_cast<std::size_t>((block + 1) << kBlockShift[0]) * kRecord + kAhead);
         ahead < want; ahead += 64) {
      __builtin_prefetch(bytes + ahead);
    }
    levels_[0][static_cast<std::size_t>(block)] = BlockOf(samples + (block << kBlockShift[0]));
    // A block that completes one of the level above completes that one too.
    int index = block;
    for (int level = 1; level < kLevelCount; ++level) {
      const int ratio = Size(level) / Size(level - 1);
      if ((index + 1) % ratio != 0) break;
      index /= ratio;
      const auto& below = levels_[static_cast<std::size_t>(level - 1)];
      levels_[static_cast<std::size_t>(level)][static_cast<std::size_t>(index)] =
          Merge(&below[static_cast<std::size_t>(index * ratio)], ratio);
    }
  }
  covered_ = to;
}

SampleSummary::Extent SampleSummary::Of(const tessaro::SampleRecord* samples, int first, int last) const {
  const int covered = std::min(covered_, last + 1);
  if (first + Size(0) > covered) return Scan(samples, first, last);
  // The samples up to the first block, blocks growing to the largest level while they
  // fit, shrinking again towards the end, and the samples after the last block.
  const int head = std::min(covered, (first + Size(0) - 1) >> kBlockShift[0] << kBlockShift[0]);
  Extent r = Scan(samples, first, head - 1);
  float low = r.Min, high = r.Max;
  bool nan = r.Gap;
  int i = head;
  auto take = [&](int level) {
    const Bounds& b = levels_[static_cast<std::size_t>(level)][static_cast<std::size_t>(i >> kBlockShift[static_cast<std::size_t>(level)])];
    nan |= b.Min != b.Min;
    low = b.Min < low ? b.Min : low;
    high = b.Max > high ? b.Max : high;
    i += Size(level);
  };
  int level = 0;
  for (; level + 1 < kLevelCount; ++level) {
    while ((i & (Size(level + 1) - 1)) != 0 && i + Size(level) <= covered) take(level);
    if (i + Size(level + 1) > covered) break;
  }
  for (; level >= 0; --level) {
    while (i + Size(level) <= covered) take(level);
  }
  r = {low, high, nan};
  if (i <= last) Fold(r, Scan(samples, i, last));
  return r;
}

std::size_t SampleSummary::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& level : levels_) bytes += level.size() * sizeof(Bounds);
  return bytes;
}

}  // namespace quillet
