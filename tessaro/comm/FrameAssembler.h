#pragma once
// Byte-by-byte reassembly of the interface's frames: an open byte ("{" or "["), anything,
// a close byte ("}" or "]"), CR, LF. Knows nothing of ports or threads.
//
// Data frames carry binary values whose bytes may be close brackets, CR or LF: a value
// "}" then CR LF would end such a frame early, and asking again would bring the same
// bytes. While data frames are expected, a frame that starts with a data-frame head of
// the given layout is therefore taken to the length its head announces, whatever its
// bytes; every other frame ends at its close byte, CR, LF.
#include <cstdint>
#include <span>

namespace tessaro {

// The data frames expected now: none, layout A ("{NN," values, check, "}" CR LF, 4N + 8
// bytes) or layout B ("[05,NN," values, check, "]" CR LF, 4N + 11 bytes), N 1..30.
enum class DataFrameLayout { kNone, kLayoutA, kLayoutB };

class FrameAssembler {
 public:
  // No reply of the protocol is longer than 436 bytes.
  static constexpr int kBufferSize = 1056;

  // What the next frame heads are read as; a frame already counted keeps its length.
  void ExpectDataFrames(DataFrameLayout layout) { layout_ = layout; }

  // The open byte, close byte, CR and LF; discards a partial frame. The reassembly always
  // uses four terminator bytes.
  void SetTerminator(const std::uint8_t terminator[4]);
  // Feeds one byte. True when it completed a frame: the frame then stays in the buffer
  // and no byte may be fed until Clear.
  bool Feed(std::uint8_t b);
  // Forgets the handled frame.
  void Clear();
  // Back to waiting for an open byte, dropping any partial frame (after the port was
  // purged, the bytes that would complete it are gone).
  void Reset();

  bool Complete() const { return FrameComplete != 0; }
  std::span<const std::uint8_t> Frame() const {
    return {FrameBuffer, static_cast<std::size_t>(FrameLength)};
  }

  // 0 waiting for an open byte, 1 in the frame, 2 after the close byte, 3 after CR.
  int ReassemblyState = 0;
  std::uint8_t Terminator[4] = {0, 0, 0, 0};
  int FrameComplete = 0;
  int FrameLength = 0;
  std::uint8_t FrameBuffer[kBufferSize] = {};

 private:
  // The length a data-frame head has announced, once the head is complete; else 0.
  int CountedLength() const;

  DataFrameLayout layout_ = DataFrameLayout::kNone;
  int counted_ = 0;  // the length of the data frame being taken; 0 for other frames
};

}  // namespace tessaro
