#include "quillet/MyGlobalProc.h"

#include <algorithm>
#include <system_error>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "tessaro/BusyFlag.h"

namespace quillet {

using platform::LoadAcquire;
using platform::LoadRelaxed;
using platform::StoreRelaxed;
using platform::StoreRelease;

namespace {
constexpr int kIdleMs = 100;
constexpr int kPassMs = 1;

// Auto range: a value outside the range moves the nearer bound a tenth of its magnitude
// beyond it; the first batch of a run sets both bounds to each value in turn.
void WidenRange(tessaro::ExperimentSensor& sensor, float v, bool firstBatch) {
  if (firstBatch) {
    StoreRelaxed(sensor.RangeMin, v);
    StoreRelaxed(sensor.RangeMax, v);
    return;
  }
  // Most values lie inside the range: the tenth is worked out only for one that does not.
  if (LoadRelaxed(sensor.RangeMin) > v) StoreRelaxed(sensor.RangeMin, v < 0 ? v + v / 10.0f : v - v / 10.0f);
  if (LoadRelaxed(sensor.RangeMax) < v) StoreRelaxed(sensor.RangeMax, v < 0 ? v - v / 10.0f : v + v / 10.0f);
}
}  // namespace

CMyGlobalProc::CMyGlobalProc(CMyGlobal& global) : global_(global) {}

CMyGlobalProc::~CMyGlobalProc() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool CMyGlobalProc::Start(QWidget* owner) {
  if (thread_.joinable()) return false;
  owner_.store(owner);
  runFlag_.exchange(1);
  {
    std::lock_guard lock(endMutex_);
    running_ = true;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    runFlag_.exchange(0);
    std::lock_guard lock(endMutex_);
    running_ = false;
    return false;
  }
  return true;
}

int CMyGlobalProc::Stop() {
  int previous = 0;
  {
    // Under the sleep's mutex, so that a thread about to sleep sees the flag or the wake.
    std::lock_guard lock(wakeMutex_);
    previous = runFlag_.exchange(0);
  }
  wake_.notify_all();
  owner_.store(nullptr);
  return previous;
}

bool CMyGlobalProc::Wait() {
  if (thread_.joinable()) thread_.join();
  return true;
}

bool CMyGlobalProc::WaitFor(std::chrono::milliseconds limit) {
  {
    std::unique_lock lock(endMutex_);
    if (!ended_.wait_for(lock, limit, [this] { return !running_; })) return false;
  }
  return Wait();
}

void CMyGlobalProc::Run() {
  while (runFlag_.load() == 1) {
    const int wait = Pass();
    passes_.fetch_add(1);
    // The pause of an ordinary pass is too short to be worth a wake-up from Stop, and a
    // plain sleep costs an idle loop of a thousand passes a second less than a timed
    // wait on the condition.
    if (wait <= kPassMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      continue;
    }
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return runFlag_.load() != 1; });
  }
  std::lock_guard lock(endMutex_);
  running_ = false;
  ended_.notify_all();
}

tessaro::Experiment* CMyGlobalProc::Current(int* index) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  const int cur = LoadAcquire(b.CurrentExperiment);
  const int count = LoadAcquire(b.ExperimentCount);
  if (b.ExperimentStore == nullptr || cur < 0 || cur >= count) return nullptr;
  auto& experiments = b.ExperimentStore->Experiments;
  if (static_cast<std::size_t>(cur) >= experiments.size() || experiments[cur] == nullptr) return nullptr;
  *index = cur;
  return experiments[cur];
}

int CMyGlobalProc::Pass() {
  tessaro::LibraryBuffer& b = global_.Buffer;
  // 1. Paused: resume once the flag is seen clear, on the 100 ms poll.
  if (pauseFlag_.load() == 1) {
    if (LoadAcquire(b.BusyFlag) == 0) pauseFlag_.store(0);
    return kIdleMs;
  }
  // 2. Nothing to fill.
  if (LoadAcquire(b.ExperimentCount) == 0) return kIdleMs;
  // 3. The store is being rebuilt: pause.
  tessaro::WorkerPass pass(b);
  if (!pass.Entered()) {
    pauseFlag_.store(1);
    return kIdleMs;
  }
  if (b.LiveData == nullptr) return kPassMs;
  int cur = -1;
  tessaro::Experiment* e = Current(&cur);
  // 4. Replay: one more sample revealed a step; the step's wait follows the pass.
  if (LoadAcquire(b.ReplayFlag) != 0) {
    if (e == nullptr) return kPassMs;
    const int limit = std::min(LoadRelaxed(b.ReplayLimit), tessaro::kSampleArrayLength);
    const int count = LoadRelaxed(e->DataCount);
    if (count < limit) {
      StoreRelease(e->DataCount, count + 1);
    } else {
      StoreRelease(b.ReplayFlag, 0);
    }
    StoreRelease(b.HostEventCode, static_cast<std::int32_t>(tessaro::kHostRefresh));
    return kPassMs + std::clamp(LoadRelaxed(b.ReplayStep), 0, kMaxReplayStep);
  }
  // 5. No device.
  if (LoadAcquire(b.DeviceManagerState) == -1) return kPassMs;
  if (e == nullptr) return kPassMs;
  const int run = e->CompareMode != 0 ? e->CompareRun : kNoRun;
  if (LoadAcquire(b.RunState) == 1) {
    // 6. Running.
    const int live = LoadAcquire(b.LiveData->SampleCount);
    if (live == 0 || live == LoadRelaxed(e->DataCount)) return kPassMs;
    CopyNew(*e, cur, run, true);
    StoreRelease(b.HostEventCode, static_cast<std::int32_t>(tessaro::kHostRefresh));
  } else if (LoadAcquire(b.LiveData->MemoryMode) != 0) {
    // 7. A logger-memory transfer arriving.
    if (CopyNew(*e, cur, kNoRun, false)) {
      StoreRelease(b.HostEventCode, static_cast<std::int32_t>(tessaro::kHostRefresh));
    }
  }
  return kPassMs;
}

bool CMyGlobalProc::CopyNew(tessaro::Experiment& e, int cur, int run, bool running) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  tessaro::LiveData& live = *b.LiveData;
  const int done = LoadRelaxed(e.DataCount);
  // Bounded by the experiment's stop count too: the copy refuses what passes it, and
  // counting refused samples would publish values that were never written.
  const int end = std::min({LoadAcquire(live.SampleCount), LoadRelaxed(live.StopCount), e.StopCount});
  const int n = end - done;
  if (n <= 0) return false;
  const std::size_t sensors = std::min({static_cast<std::size_t>(std::max(e.SensorCount, 0)), e.Sensors.size(),
                                        live.SampleArrays.size(), static_cast<std::size_t>(tessaro::kExperimentArrayCount)});
  const int total = done + n;
  for (std::size_t s = 0; s < sensors; ++s) {
    CopySamples(cur, static_cast<int>(s), done, n, live.SampleArrays[s], run);
    int count = s < live.Channels.size() && live.Channels[s] != nullptr ? LoadAcquire(live.Channels[s]->SampleCount) : 0;
    // A sensor never counts more than its experiment.
    count = std::clamp(count, 0, total);
    if (e.Sensors[s] != nullptr) StoreRelease(e.Sensors[s]->DataCount, count);
  }
  StoreRelease(e.DataCount, total);
  if (total >= e.StopCount) {
    for (std::size_t s = 0; s < e.Sensors.size(); ++s) {
      if (e.Sensors[s] != nullptr) StoreRelease(e.Sensors[s]->DataCount, e.StopCount);
    }
    StoreRelease(e.DataCount, e.StopCount);
    if (running) StoreRelease(b.RunState, 0);
  }
  return true;
}

void CMyGlobalProc::CopySamples(int experiment, int sensor, int first, int count,
                                const tessaro::SampleRecord* source, int run) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  if (b.ExperimentStore == nullptr || source == nullptr) return;
  auto& experiments = b.ExperimentStore->Experiments;
  if (experiment < 0 || first < 0 || count <= 0 || static_cast<std::size_t>(experiment) >= experiments.size()) return;
  tessaro::Experiment* e = experiments[experiment];
  if (e == nullptr || sensor < 0 || static_cast<std::size_t>(sensor) >= e->SampleArrays.size() ||
      e->SampleArrays[sensor] == nullptr) {
    return;
  }
  const std::int64_t stop = e->StopCount;
  if (stop < static_cast<std::int64_t>(first) + count) return;
  const std::int64_t base = run == kNoRun ? 0 : static_cast<std::int64_t>(run) * stop;
  // Only records inside the arrays: a compare run beyond them, or a negative run from a
  // loaded file, is neither read nor written.
  const std::int64_t from = std::max<std::int64_t>(base + first, 0);
  const std::int64_t to = std::min<std::int64_t>(base + first + count, tessaro::kSampleArrayLength);
  tessaro::SampleRecord* target = e->SampleArrays[sensor];
  tessaro::ExperimentSensor* info =
      static_cast<std::size_t>(sensor) < e->Sensors.size() ? e->Sensors[sensor] : nullptr;
  const bool autoRange = info != nullptr && info->AutoRange != 0;
  const bool firstBatch = LoadRelaxed(e->DataCount) == 0;
  for (std::int64_t i = from; i < to; ++i) target[i].Value = source[i].Value;
  if (!autoRange) return;
  // The range after the copy, from the values it left in the cache (nobody reads them
  // before the counts). Most batches lie inside the range and change nothing: they are
  // found so in one pass without a branch, and only the others widen it value by value.
  if (!firstBatch) {
    const float low = LoadRelaxed(info->RangeMin);
    const float high = LoadRelaxed(info->RangeMax);
    bool outside = false;
    for (std::int64_t i = from; i < to; ++i) outside |= (low > target[i].Value) | (high < target[i].Value);
    if (!outside) return;
  }
  for (std::int64_t i = from; i < to; ++i) WidenRange(*info, target[i].Value, firstBatch);
}

void CMyGlobalProc::ClearLiveCounts(tessaro::LiveData& live) {
  const std::size_t active = std::min(static_cast<std::size_t>(std::max(LoadAcquire(live.ActiveChannelCount), 0)),
                                      live.Channels.size());
  for (std::size_t c = 0; c < active; ++c) {
    if (live.Channels[c] != nullptr) StoreRelease(live.Channels[c]->SampleCount, 0);
  }
  StoreRelease(live.SampleCount, 0);
}

void CMyGlobalProc::ClearExperimentData(int experiment, int /*run*/) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  if (experiment < 0 || b.LiveData == nullptr || b.ExperimentStore == nullptr) return;
  ClearLiveCounts(*b.LiveData);
  auto& experiments = b.ExperimentStore->Experiments;
  if (static_cast<std::size_t>(experiment) >= experiments.size() || experiments[experiment] == nullptr) return;
  tessaro::Experiment& e = *experiments[experiment];
  for (tessaro::ExperimentSensor* s : e.Sensors) {
    if (s != nullptr) StoreRelease(s->DataCount, 0);
  }
  StoreRelease(e.DataCount, 0);
  // The next samples overwrite the old ones in place.
  global_.Summaries.StoreChanged();
}

}  // namespace quillet
