#pragma once
// One recording in a Tarn logger's memory, as its item header describes it.
namespace tessaro {

struct MemoryItem {
  int Number = 0;        // slot 1..16 in the logger
  int LowInterval = 0;   // ms, 0..60000
  int HighInterval = 0;  // 0.1 ms, 0..49; 0 for a low-speed item
  int SensorA = 0;       // sensor ids of channels A to C, 0..256
  int SensorB = 0;
  int SensorC = 0;
  int Samples = 0;       // 1..50000
};

// The logger memory owns this many packets per slot: slot n starts at (n - 1) x 3126.
inline constexpr int kTarnSlotPackets = 3126;
inline constexpr int kTarnMemoryItems = 16;

}  // namespace tessaro
