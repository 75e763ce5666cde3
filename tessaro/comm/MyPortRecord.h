#pragma once
// One open interface port of the serial receive thread: the port, the state of the
// exchange with the interface on it, and the frame being assembled. The record at list
// position k serves the interface device record of slot k.
#include <atomic>

#include "hobrin/MyComDLL.h"
#include "tessaro/comm/FrameAssembler.h"
#include "tessaro/comm/MemoryItem.h"

namespace tessaro {

class CMyPortRecord {
 public:
  static constexpr int kMemoryItems = kTarnMemoryItems;

  // A record for list position `index` with the port's settings; the port is not opened.
  CMyPortRecord(int index, int portNumber, int baud, int dataBits, int parity, int stopBits);
  CMyPortRecord(const CMyPortRecord&) = delete;
  CMyPortRecord& operator=(const CMyPortRecord&) = delete;

  // The exchange back to its start: nothing measured, nothing requested.
  void InitPortSettings();

  int Index = 0;
  int IdleCount = 0;  // receive-thread passes since the last byte
  int ZeroSettingSets = 0;  // zero-setting value sets since the last sensor-id question
  MemoryItem MemoryItems[kMemoryItems];
  int ItemCount = 0;
  // Written by the senders on the caller's thread while the receive thread reads them.
  std::atomic<int> Measuring{0};     // 1 measuring, 2 paused, 0 otherwise
  std::atomic<int> RequestState{0};  // what the thread expects next
  std::atomic<int> StopCount{100};
  std::atomic<int> MemoryPending{0};
  std::atomic<int> FirstPacket{0};
  std::atomic<int> EndPacket{0};
  std::atomic<int> NextPacket{0};
  std::atomic<int> ItemCursor{0};
  std::atomic<int> PacketNumber{0};
  std::atomic<int> PacketTotal{0};
  std::atomic<int> HighSpeed{0};  // 99 while Ostra III runs high-speed, 1 after, 0 never
  int PortNumber = 0;
  int Baud = 0;
  int DataBits = 0;
  int Parity = 0;
  int StopBits = 0;
  int TerminatorLength = 4;
  // ReassemblyState, Terminator, FrameComplete, FrameLength and FrameBuffer.
  FrameAssembler Frames;
  CMyComDLL Port;

  // Set when the port was purged from another thread: the partial frame lost its end, and
  // the receive thread starts afresh at its next pass.
  std::atomic<int> Resync{0};
  // 1 from the request of an Ostra III recording until its end: the blocks that arrive
  // meanwhile are the recording, also after high-speed mode was switched off.
  std::atomic<int> Uploading{0};
};

}  // namespace tessaro
