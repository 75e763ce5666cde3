#pragma once
// The microcontroller's reset (RST) and test (TEST) lines, as the firmware download drives
// them: through the port's DTR and RTS lines, or through the GPIO latch of the CP210x
// bridge (bit 0 RST, bit 1 TEST, written whole under mask 0x0F, so bits 2 and 3 are 0).
// The driver comes from a factory that tests and tools replace.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

enum class BslLine { kRst, kTest };

class ResetTestLines {
 public:
  virtual ~ResetTestLines() = default;
  virtual void Set(BslLine line, bool on) = 0;
};

// What a driver is made for: the open port, and whether the bridge's latch drives the lines.
struct LineDriverRequest {
  int Fd = -1;
  bool Latch = false;
  QString UsbPath;  // the bridge's USB path ("1-2.4"); empty when the port is no USB device
};

using LineDriverFactory = std::function<std::unique_ptr<ResetTestLines>(const LineDriverRequest&)>;

// Replaces the factory; null brings back the standard one (latch or DTR/RTS).
void SetLineDriverFactory(LineDriverFactory factory);
std::unique_ptr<ResetTestLines> MakeLineDriver(const LineDriverRequest& request);
std::unique_ptr<ResetTestLines> MakeStandardLineDriver(const LineDriverRequest& request);

// The modem line (TIOCM_DTR or TIOCM_RTS) that stands for `line` without the latch.
int ModemLineBit(BslLine line);
// The latch byte after `line` is set to `on`.
std::uint8_t LatchAfter(std::uint8_t latch, BslLine line, bool on);
inline constexpr std::uint8_t kLatchMask = 0x0F;

// One step of a line sequence: set a line, or wait.
struct LineStep {
  enum Kind { kSet, kWait } Kind = kSet;
  BslLine Line = BslLine::kRst;
  bool On = false;
  int WaitMs = 0;
  bool operator==(const LineStep&) const = default;
};
// Entry into the bootstrap loader (true) or a reset into the program (false): RST 1,
// TEST 1, 250 ms, RST 0; for the entry TEST 1, 0, 1, 0, RST 1, TEST 1; for the reset RST 1;
// 250 ms.
std::vector<LineStep> InvokeBslSequence(bool entry);

}  // namespace tessaro
