#pragma once
// What became of a zero command or a calibration sent to a device.

namespace tessaro {

enum class ZeroResult {
  kSent,          // every command or packet went out
  kNotComputed,   // the points give no calibration that can be sent: nothing went out
  kNotDelivered,  // no device took it (none there, or a module pulled out or swapped)
};

}  // namespace tessaro
