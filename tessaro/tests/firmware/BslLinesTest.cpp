/*
 * Checks how the reset and test lines are moved to enter the loader or only to reset the device.
 * The sequence is a plain list of steps, so it is compared whole, without a port. The same lines
 * are then mapped to modem bits and to latch bits, and the last test runs the list through the
 * latch mapping.
 */
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include "tessaro/comm/BslLines.h"

namespace {

using namespace tessaro;

LineStep Set(BslLine line, bool on) { return {LineStep::kSet, line, on, 0}; }
const LineStep kWait250{LineStep::kWait, BslLine::kRst, false, 250};
constexpr BslLine R = BslLine::kRst;
constexpr BslLine T = BslLine::kTest;

TEST(BslLineSequence, EntryAndReset) {
  EXPECT_EQ(InvokeBslSequence(true),
            (std::vector<LineStep>{Set(R, true), Set(T, true), kWait250, Set(R, false), Set(T, true), Set(T, false),
                                   Set(T, true), Set(T, false), Set(R, true), Set(T, true), kWait250}));
  EXPECT_EQ(InvokeBslSequence(false),
            (std::vector<LineStep>{Set(R, true), Set(T, true), kWait250, Set(R, false), Set(R, true), kWait250}));
}

TEST(BslLineSequence, ResetIsDtrAndTestIsRts) {
  EXPECT_EQ(ModemLineBit(R), TIOCM_DTR);
  EXPECT_EQ(ModemLineBit(T), TIOCM_RTS);
}

TEST(BslLineSequence, ResetIsLatchBit0AndTestBit1) {
  // The other line's bit must survive: 0x03 with reset off leaves 0x02. Repeating a state changes
  // nothing.
  const struct {
    std::uint8_t before;
    BslLine line;
    bool on;
    std::uint8_t after;
  } cases[] = {
      {0x00, R, true, 0x01}, {0x00, T, true, 0x02}, {0x03, R, false, 0x02},
      {0x03, T, false, 0x01}, {0x01, R, true, 0x01}, {0x02, T, true, 0x02},
  };
  for (const auto& c : cases) EXPECT_EQ(LatchAfter(c.before, c.line, c.on), c.after);
  EXPECT_EQ(kLatchMask, 0x0F);
}

// The latch values the entry writes under mask 0x0F, from the latch byte 0 of a new loader.
TEST(BslLineSequence, LatchBytesOfTheEntry) {
  std::uint8_t latch = 0;
  std::vector<int> written;
  for (const LineStep& s : InvokeBslSequence(true)) {
    // Waits write nothing, so the 11 steps give 9 values.
    if (s.Kind != LineStep::kSet) continue;
    // Each value builds on the one before, as 1 with test on gives 3.
    latch = LatchAfter(latch, s.Line, s.On);
    written.push_back(latch);
  }
  EXPECT_EQ(written, (std::vector<int>{1, 3, 2, 2, 0, 2, 0, 1, 3}));
}

}  // namespace
