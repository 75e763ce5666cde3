/*
 * Keeps one summary per sensor index, stamped with the experiment, array and generation it was
 * built from. A stamp that no longer matches empties the summary before the samples are read in
 * again.
 */
#include "quillet/CurveSummaries.h"

#include <algorithm>

#include "platform/SharedWord.h"

namespace quillet {

SampleSummary* CurveSummaries::For(const tessaro::Experiment& experiment, int sensor, int upTo) {
  const std::size_t sensors =
      std::min({experiment.Sensors.size(), experiment.SampleArrays.size(), static_cast<std::size_t>(kSlotCount)});
  if (sensor < 0 || static_cast<std::size_t>(sensor) >= sensors) return nullptr;
  tessaro::ExperimentSensor* record = experiment.Sensors[static_cast<std::size_t>(sensor)];
  const tessaro::SampleRecord* samples = experiment.SampleArrays[static_cast<std::size_t>(sensor)];
  if (record == nullptr || samples == nullptr) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(sensor)];
  // Read before the samples: if StoreChanged comes later in this call, the slot keeps the older
  // number and the next call rebuilds.
  const unsigned generation = generation_.load(std::memory_order_acquire);
  // The clamp keeps a negative or oversized count from running past the array.
  const int count = std::clamp(platform::LoadAcquire(record->DataCount), 0, tessaro::kSampleArrayLength);
  if (slot.Experiment != &experiment || slot.Samples != samples || slot.Generation != generation ||
      slot.Summary.Covered() > count) {
    slot.Summary.Reset();
    slot.Experiment = &experiment;
    slot.Samples = samples;
    slot.Generation = generation;
  }
  slot.Summary.Extend(samples, std::min(count, upTo));
  return &slot.Summary;
}

}  // namespace quillet
