#include "tessaro/comm/FrameAssembler.h"

#include <algorithm>

namespace tessaro {

void FrameAssembler::SetTerminator(const std::uint8_t terminator[4]) {
  std::copy(terminator, terminator + 4, Terminator);
  Reset();
}

void FrameAssembler::Reset() {
  ReassemblyState = 0;
  FrameComplete = 0;
  FrameLength = 0;
  counted_ = 0;
}

void FrameAssembler::Clear() {
  FrameComplete = 0;
  FrameLength = 0;
  counted_ = 0;
}

int FrameAssembler::CountedLength() const {
  auto digit = [&](int i) { return FrameBuffer[i] >= '0' && FrameBuffer[i] <= '9'; };
  auto count = [&](int i) { return (FrameBuffer[i] - '0') * 10 + (FrameBuffer[i + 1] - '0'); };
  int n = 0;
  int fixed = 0;
  if (layout_ == DataFrameLayout::kLayoutA && FrameLength == 4) {
    if (FrameBuffer[0] != '{' || !digit(1) || !digit(2) || FrameBuffer[3] != ',') return 0;
    n = count(1);
    fixed = 8;
  } else if (layout_ == DataFrameLayout::kLayoutB && FrameLength == 7) {
    if (FrameBuffer[0] != '[' || FrameBuffer[1] != '0' || FrameBuffer[2] != '5' || FrameBuffer[3] != ',' ||
        !digit(4) || !digit(5) || FrameBuffer[6] != ',') {
      return 0;
    }
    n = count(4);
    fixed = 11;
  } else {
    return 0;
  }
  return n >= 1 && n <= 30 ? 4 * n + fixed : 0;
}

bool FrameAssembler::Feed(std::uint8_t b) {
  if (FrameComplete != 0) return false;
  if (ReassemblyState != 0) {
    // An unclosed frame that fills the buffer is junk: drop it and look at this byte
    // afresh, so that an open byte here starts the next frame.
    if (FrameLength >= kBufferSize) {
      Reset();
    } else {
      FrameBuffer[FrameLength++] = b;
    }
  }
  if (counted_ != 0) {
    // A data frame ends where its head said, whatever its value bytes are.
    if (FrameLength == counted_) {
      ReassemblyState = 0;
      FrameComplete = 1;
      counted_ = 0;
    }
    return FrameComplete != 0;
  }
  switch (ReassemblyState) {
    case 0:
      if (b == Terminator[0] || b == '[') {
        FrameBuffer[0] = b;
        FrameLength = 1;
        ReassemblyState = 1;
      }
      break;
    case 1:
      if (b == Terminator[1] || b == ']') {
        ReassemblyState = 2;
      } else if (layout_ != DataFrameLayout::kNone) {
        counted_ = CountedLength();
      }
      break;
    case 2:
      if (b == Terminator[2]) ReassemblyState = 3;
      break;
    case 3:
      if (b == Terminator[3]) {
        ReassemblyState = 0;
        FrameComplete = 1;
      }
      break;
    default:
      Reset();
      break;
  }
  return FrameComplete != 0;
}

}  // namespace tessaro
