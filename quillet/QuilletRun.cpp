// The view's side of a run that ends: Stop, the stopped look, and the 100 ms view timer
// with its elapsed-time text, progress dial and blinking Start button.
#include <QString>

#include <algorithm>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletView.h"

namespace quillet {

QString CQuilletView::FormatRunTime(int mode, int interval, int count) {
  if (mode == 0) return QString::number(count);
  // 64-bit: an interval of seconds times 65,536 samples overflows 32 bits.
  const std::int64_t u = interval, dc = count;
  if (u > 2000) {
    const std::int64_t t = u * dc / 10000;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                             static_cast<long long>(t / 60 % 60), static_cast<long long>(t % 60));
  }
  if (u > 10) {
    const std::int64_t c = u * dc / 100;
    return QString::asprintf("%02lld:%02lld.%02lld", static_cast<long long>(c / 100 / 60),
                             static_cast<long long>(c / 100 % 60), static_cast<long long>(c % 100));
  }
  const std::int64_t c = u * dc;
  return QString::asprintf("%02lld.%04lld", static_cast<long long>(c / 10000), static_cast<long long>(c % 10000));
}

int CQuilletView::DialFrame(int frame, int count, int stopCount) {
  const int q = stopCount / 7;
  if (count <= 0) return 0;
  if (q <= 0) return frame;
  if (count <= q) return 1;
  if (count <= 2 * q) return frame;
  for (int k = 2; k <= 6; ++k) {
    if (count <= (k + 1) * q) return k;
  }
  return frame;
}

int CQuilletView::CurrentDataCount() const {
  const tessaro::Experiment* e = CurrentExperiment();
  return e == nullptr ? 0 : ExperimentSamples(*e);
}

QString CQuilletView::StartCaption() {
  return global_.MyGetResourceString(1, 5, 3, QStringLiteral("Start"));
}

int CQuilletView::StopTableRow(int back) const {
  const int n = CurrentDataCount();
  return n > 13 ? n - back : 0;
}

int CQuilletView::StopExperiment() {
  tessaro::LibraryBuffer& b = global_.Buffer;
  global_.MyStopAllDevice(0);
  if (b.LiveData != nullptr) platform::StoreRelease(b.LiveData->Running, 0);
  platform::StoreRelease(b.RunState, 0);
  tessaro::Experiment* e = CurrentExperiment();
  if (e == nullptr || platform::LoadAcquire(e->DataCount) == 0) return 0;
  tessaro::LiveData* live = b.LiveData;
  if (live != nullptr && live->CompareMode != 0) {
    // A loaded file's run index is unchecked: one outside the five counts stores nothing.
    const int n = platform::LoadAcquire(e->DataCount);
    if (live->CompareIndex >= 0 && live->CompareIndex < 5) live->CompareCounts[live->CompareIndex] = n;
    if (e->CompareRun >= 0 && e->CompareRun < 5) e->RunDataCounts[e->CompareRun] = n;
    platform::StoreRelease(e->DataCount, *std::max_element(std::begin(e->RunDataCounts), std::end(e->RunDataCounts)));
  }
  const int sensors = std::min(e->SensorCount, static_cast<int>(e->Sensors.size()));
  for (int s = 0; s < sensors; ++s) {
    tessaro::ExperimentSensor* sensor = e->Sensors[static_cast<std::size_t>(s)];
    if (sensor == nullptr || live == nullptr || static_cast<std::size_t>(s) >= live->Channels.size() ||
        live->Channels[static_cast<std::size_t>(s)] == nullptr)
      continue;
    sensor->BaseMin = live->Channels[static_cast<std::size_t>(s)]->Ranges[0][0];
    sensor->BaseMax = live->Channels[static_cast<std::size_t>(s)]->Ranges[0][1];
  }
  DefaultWindowStart = WindowStart;
  DefaultWindowCount = WindowCount;
  return 0;
}

void CQuilletView::SetStoppedState() {
  ButtonCaption[0] = StartCaption();
  KillTimer(kViewTimer);
  ButtonState[20] = 1;
  TableTopRow = StopTableRow(14);
  if (CurrentDataCount() != 0) ButtonState[23] = 1;
  Invalidate(false);
}

void CQuilletView::OnTimer(int id) {
  if (id != kViewTimer) return;
  const tessaro::LibraryBuffer& b = global_.Buffer;
  if (TimerTicks < 5) {
    ++TimerTicks;
    if (CurrentExperiment() == nullptr) return;
    const int count = CurrentDataCount();
    TimeCaption = FormatRunTime(TimeMode, ViewInterval, count);
    const int stopCount = b.LiveData != nullptr ? b.LiveData->StopCount : 0;
    ButtonState[25] = DialFrame(ButtonState[25], count, stopCount);
    return;
  }
  TimerTicks = 0;
  ButtonState[20] = ButtonState[20] == 4 ? 1 : 4;
  if (platform::LoadAcquire(const_cast<std::int32_t&>(b.RunState)) != 0) {
    ButtonState[23] = 0;
    return;
  }
  KillTimer(kViewTimer);
  ButtonState[20] = 1;
  ButtonCaption[0] = StartCaption();
  TableTopRow = StopTableRow(13);
  if (CurrentDataCount() != 0) ButtonState[23] = 1;
}

int CQuilletView::StartStopExperiment(int start) { return start != 0 ? 0 : StopExperiment(); }

int CQuilletView::LoadOrSaveExperiment(int load) { return load != 0 ? 1 : 0; }

}  // namespace quillet
