#pragma once
// Unit conversion, calibration and the event trigger: pure functions shared by the
// receive threads and the setup dialogs.
namespace tessaro {

// The nine unit-conversion formulas (A first parameter, B second); kind 0 and any other
// kind give x unchanged. Computed in double, returned as float; a result that is not a
// finite float (a division by zero, ln 0, an overflow, a NaN) gives 0.
float ConvertValue(int kind, float x, float a, float b);

// The event trigger: type 0 v < low, 1 v > high, 2 low < v < high, 3 v < low or v > high;
// any other type false.
bool CheckTrigger(int type, float value, float low, float high);

}  // namespace tessaro
