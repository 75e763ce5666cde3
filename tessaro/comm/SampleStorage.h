#pragma once
// Storing decoded sample values: each channel's calibration and unit conversion, the
// device's channel buffers, the live-data arrays and the counts that announce them. Works
// on the records alone, without ports or threads; the receive threads call it.
//
// A device's values go only to the live channels that show that device's channels (same
// device type, slot and channel), never to other devices' live channels. Values are
// written before the counts that announce them, and the counts are published with release.
#include <atomic>

#include "tessaro/Records.h"

namespace tessaro {

// Whose live values a set holds: the interface shows its digital timing sensor (id 23)
// in the digital input kind as the value / 1000; the USB modules show every value as
// measured.
enum class LiveValueRule { kInterface, kUsbModules };

// One sample set of `n` channels (0..n-1 of the device) at sample index `a`. The event
// trigger of the event-driven kind stores a set only on the rising edge of its condition;
// `triggerArmed` keeps that edge between calls. Returns a + 1 when the set was stored,
// -1 when the trigger held it back or `a` is outside 0..65535.
int StoreSampleSet(LibraryBuffer& buffer, DeviceInfo& device, int slot, int n, int a, const float* values,
                   std::atomic<int>& triggerArmed, LiveValueRule rule = LiveValueRule::kInterface);

// A block of `count` interleaved values for the channels 0..3 whose `ids` are not 0, one
// set per index from `a` on. Scope blocks (`scope`) move no sample count. Returns a plus
// the sets stored, or -1 for `a` outside 0..65523.
int StoreSampleBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, const int ids[4], int count, int a,
                     const float* values, bool scope);

// True when live data is wanted: the device manager is active and live channels exist.
bool LiveDataWanted(LibraryBuffer& buffer);

}  // namespace tessaro
