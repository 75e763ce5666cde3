/*
 * Copies a page's collected settings word by word into a device record, with kind, interval and
 * time going into the live record as well. Both writers share the helpers for those three and for
 * the trigger; they differ in the stop count and in the fields that only the interface has.
 */
#include "tessaro/setup/DeviceSettings.h"

#include "tessaro/comm/RecordWords.h"

namespace tessaro {

namespace {

constexpr int kScopeKind = 3;

// Kind, interval and time go to the device and to the live record alike.
void WriteKindIntervalTime(int kind, float interval, int time, ExperimentSettings& r, LiveData& live) {
  Put(r.Kind, kind);
  Put(live.ExperimentKind, kind);
  Put(r.Interval, interval);
  Put(live.Interval, interval);
  Put(r.Time, time);
  Put(live.ExperimentTime, time);
}

void WriteTrigger(const DevicePageSettings& s, ExperimentSettings& r) {
  Put(r.TriggerOn, s.TriggerMode);
  Put(r.TriggerChannel, s.TriggerChannel);
  Put(r.TriggerLow, s.LowerLimit);
  Put(r.TriggerHigh, s.UpperLimit);
  Put(r.TriggerType, s.TriggerCondition);
}

}  // namespace

// For a total of 100: 101 at 0.2 s, 116 at 0.01 s, 132 at 0.001 s.
int InterfaceStopCount(int totalCount, float interval) {
  if (interval >= 0.05f) return totalCount + 1;
  // The f suffix matters: 0.005f is slightly less than the double 0.005, so against a double an
  // interval of 0.005f would get thirty-two more.
  if (interval >= 0.005f) return totalCount + 16;
  return totalCount + 32;
}

int MemoryModeOfInterval(float interval) { return interval < 0.005f ? 1 : 0; }

void WriteInterfaceSettings(const DevicePageSettings& s, ExperimentSettings& r, LiveData& live) {
  WriteKindIntervalTime(s.Kind, s.Interval, s.ExperimentTime, r, live);
  Put(r.MemoryCode, s.HighSpeedChannel);
  Put(r.StopCount, InterfaceStopCount(s.TotalCount, s.Interval));
  Put(r.GateSet, s.GateTiming);
  Put(r.GateCount, s.SlitCount);
  Put(r.OldModeValue, s.OldModeValue);
  WriteTrigger(s, r);
  // Reads back the kind that WriteKindIntervalTime has just stored, so that call must stay ahead
  // of this test.
  if (Get(live.ExperimentKind) != kScopeKind) return;
  Put(r.ScopeOn, s.ScopeChannelCount);
  Put(r.ScopeCount, s.ScopeSampleCount);
  Put(r.ScopeStep, s.ScopeIntervalStep);
  for (int i = 0; i < 2; ++i) {
    Put(r.ScopeGain[i], s.ScopeGain[i]);
    Put(r.ScopeSlope[i], s.ScopeSlope[i]);
    Put(r.ScopeScale[i], s.ScopeScale[i]);
    Put(r.ScopeTriggerLevel[i], s.ScopeTriggerLevel[i]);
  }
  Put(r.ScopeIntervalIndex, s.ScopeInterval[0]);
  Put(r.ScopeIntervalIndexSet1, s.ScopeInterval[1]);
}

void WriteUsbSettings(const DevicePageSettings& t, ExperimentSettings& u, LiveData& live) {
  WriteKindIntervalTime(t.Kind, t.Interval, t.ExperimentTime, u, live);
  Put(u.StopCount, t.TotalCount + 1);
  Put(u.GateSet, t.GateTiming);
  Put(u.GateCount, t.SlitCount);
  WriteTrigger(t, u);
}

}  // namespace tessaro
