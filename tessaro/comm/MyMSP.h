#pragma once
// The MSP430 bootstrap-loader engine of the firmware download: it owns the COM port for
// one download, brings the microcontroller into its ROM loader through the reset and test
// lines, frames and checks every command, and writes TI-TXT files block by block. One
// worker thread uses it at a time; every wait blocks in poll.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <termios.h>

#include "tessaro/comm/BslFrames.h"
#include "tessaro/comm/BslLines.h"

namespace tessaro {

class CMyMSP {
 public:
  static constexpr int kBlockSize = 240;
  static constexpr int kProgram = 1;
  static constexpr int kVerify = 2;
  static constexpr std::uint16_t kPatchAddress = 0x0220;

  CMyMSP();
  ~CMyMSP();
  CMyMSP(const CMyMSP&) = delete;
  CMyMSP& operator=(const CMyMSP&) = delete;

  // 1: the bridge's latch drives reset and test; 0: DTR and RTS. Set before OpenPort.
  void SetLatchFlag(int latch) { latchFlag_ = latch; }
  int LatchFlag() const { return latchFlag_; }
  // Also counts the file lines read into `word`, which outlives this object (the
  // download dialog reads it while the worker may be deleting the loader).
  void SetLineCountWord(std::atomic<int>* word) { lineWord_ = word; }
  void SetPatchLoaded(bool loaded) { patchLoaded_ = loaded; }
  bool PatchLoaded() const { return patchLoaded_; }

  // "COMn": the port n of the port list, opened exclusively, 9600 baud, 8 data bits, even
  // parity, one stop bit, DTR and RTS on. Status 0, 2 (no such port, or it cannot be
  // opened) or 3 (the line settings are refused).
  int OpenPort(const QString& portName, int byteTimeoutMs, int replyFactor);
  // Status 0 or 10.
  int ClosePort();
  bool IsOpen() const { return fd_ >= 0; }
  // 1: the entry sequence into the loader; 0: a reset that starts the program.
  void InvokeBSL(int entry);
  // One command and its reply; a data reply's bytes (at most 250) go to `reply`.
  int Command(std::uint8_t command, std::uint32_t address, std::uint32_t length, const std::uint8_t* data,
              std::uint8_t* reply);
  int TxPassword();
  // Action kProgram and/or kVerify over a TI-TXT file.
  int ProgramFile(const QString& path, int action);
  // Resets the device into its program and closes the port.
  void Finish();

  int LineCounter() const { return lineCounter_; }
  int Status() const { return status_; }
  // The last data reply.
  const QByteArray& ReplyData() const { return replyData_; }

 private:
  int Synchronise();
  int AwaitReply();
  int WriteBlock(std::uint32_t address, const QByteArray& bytes, int action);
  int ReadByte(int timeoutMs);
  bool WriteByte(std::uint8_t byte);
  bool InputWaiting() const;
  void SetLine(BslLine line, bool on);
  void AddLines(int lines);

  int fd_ = -1;
  termios saved_{};
  int byteTimeoutMs_ = 300;
  int replyFactor_ = 4;
  int latchFlag_ = 0;
  bool patchLoaded_ = false;
  int status_ = 0;
  int lineCounter_ = 0;
  std::atomic<int>* lineWord_ = nullptr;
  QByteArray replyData_;
  std::unique_ptr<ResetTestLines> lines_;
};

}  // namespace tessaro
