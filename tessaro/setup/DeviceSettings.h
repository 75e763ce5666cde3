#pragma once
// What the device manager's OK writes: the device record's settings from a device page's
// collected settings, the live record's copies, and the counts derived from the interval.
#include "tessaro/Records.h"
#include "tessaro/setup/DevicePage.h"

namespace tessaro {

// The interface's stop count for a total count: one more from 0.05 s up, sixteen more
// from 0.005 s up, thirty-two more below (compared in single precision).
int InterfaceStopCount(int totalCount, float interval);
// 1 (the interface's memory mode) below 0.005 s, else 0.
int MemoryModeOfInterval(float interval);

// The Interface page's settings into device settings `r`; kind, interval and time also
// into the live record, and the scope fields only when the new kind is Scope. The fields
// the page does not carry keep their values.
void WriteInterfaceSettings(const DevicePageSettings& s, ExperimentSettings& r, LiveData& live);
// The USB Sensor page's settings into the USB record's settings `u`, likewise, with a
// stop count one more than the total count at every interval.
void WriteUsbSettings(const DevicePageSettings& t, ExperimentSettings& u, LiveData& live);

}  // namespace tessaro
