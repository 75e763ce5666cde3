#pragma once
// The sample summaries behind the graph's curves, one per sample array of the experiment
// the view draws. The view asks for a sensor's summary at each paint: it is rebuilt when
// the experiment, the array or the store's generation differs from what it was built
// for, or the sensor holds fewer samples than it covers, and otherwise takes in the
// samples the worker has published since, all of them or as many as asked; the graph's
// columns take in the rest as far as they use its blocks.
//
// A summary is only compared with the records it was built for, never read through them:
// an experiment may be freed and another allocated at its address, which is why every
// change of the store that keeps the records but not their samples (a load, a clear, an
// experiment deleted and another added) must call StoreChanged.
//
// Threads: the summaries are the GUI thread's, each lent during a paint to the one view
// helper that works on its curve, which has ended before the curves are drawn. The worker
// appends samples meanwhile; the view reads only those below the counts it reads (values
// first, counts after).
#include <array>
#include <atomic>

#include "quillet/SampleSummary.h"
#include "tessaro/Records.h"

namespace quillet {

class CurveSummaries {
 public:
  static constexpr int kSlotCount = tessaro::kExperimentArrayCount;

  // Every summary is rebuilt before it is used again. Any thread.
  void StoreChanged() { generation_.fetch_add(1, std::memory_order_acq_rel); }

  // GUI thread: the summary of sensor `sensor`'s sample array in `experiment`, up to
  // date with its published count, or with `upTo` samples when that is fewer (the graph's
  // columns then extend it); null for a sensor without a record, an array or a slot.
  SampleSummary* For(const tessaro::Experiment& experiment, int sensor, int upTo = tessaro::kSampleArrayLength);

 private:
  struct Slot {
    const tessaro::Experiment* Experiment = nullptr;
    const tessaro::SampleRecord* Samples = nullptr;
    unsigned Generation = 0;
    SampleSummary Summary;
  };

  std::atomic<unsigned> generation_{1};
  std::array<Slot, kSlotCount> slots_;
};

}  // namespace quillet
