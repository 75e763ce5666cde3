#pragma once
// A serial port with a receive thread of its own that moves every byte that arrives into
// a locked first-in, first-out queue. The owner's calls and the receive thread take the
// descriptor for one use each (AcquirePort/ReleasePort); Close clears the open flag,
// wakes the thread out of its wait and waits until no use is left before it releases
// the descriptor.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ByteQueue.h"

namespace platform {

class SerialPortEngine {
 public:
  struct Options {
    int readChunk = 128;  // bytes moved per read, at most
    // Whether open and close empty the queue; when not, the owner drains it.
    bool clearQueueOnOpenClose = true;
  };

  // Starts the receive thread.
  explicit SerialPortEngine(Options options);
  // Closes a port left open, then stops the receive thread.
  ~SerialPortEngine();
  SerialPortEngine(const SerialPortEngine&) = delete;
  SerialPortEngine& operator=(const SerialPortEngine&) = delete;

  // True when a receive thread runs (already or now).
  bool StartThread();
  void StopThread();

  // Opens port `port` (SerialPorts.h) exclusively and configures it; false when the port
  // is open already, cannot be opened or configured, or no thread can receive its bytes.
  bool Open(int port, unsigned long baud, unsigned char byteSize, unsigned char parity, unsigned char stopBits);
  void Close();
  bool Configure(unsigned long baud, unsigned char byteSize, unsigned char parity, unsigned char stopBits);
  bool IsOpen() const { return open_.load(); }

  // Writes every byte, waiting up to 10 s for room; writes never interleave.
  bool Write(const unsigned char* bytes, unsigned long count);
  // Reads what the driver holds, at most `maximum` bytes, past the queue; the number read.
  int ReadAvailable(unsigned char* buffer, int maximum);
  // TIOCM_* bits of the modem lines; -1 when closed or unreadable.
  int ModemLines();
  void SetModemLine(int line, bool on);
  // tcflush(selector) under the queue lock, optionally emptying the queue too (also when
  // closed); false when the port is closed or the driver refused.
  bool Flush(int selector, bool clearQueue);

  bool HasBytes();
  // The oldest queued byte; `taken` tells whether there was one.
  unsigned char TakeByte(bool& taken);
  void PushBytes(const unsigned char* bytes, int count);

 private:
  enum class Read { Bytes, Empty, HungUp };

  void ReceiveLoop();
  static Read ReadOnce(int fd, unsigned char* buffer, int size, int& count);
  // Reads and queues under the queue lock, so that a flush cannot fall between the read
  // and the push and leave stale bytes queued.
  Read ReadIntoQueue(int fd, unsigned char* buffer, int size);
  bool ConfigureFd(int fd, unsigned long baud, unsigned char byteSize, unsigned char parity, unsigned char stopBits);
  void FlushOnLifecycle(int fd);

  // The descriptor for one use, or -1 when closed (for the receive thread also when the
  // far side hung up).
  int AcquirePort(bool forReceiving = false);
  void ReleasePort();
  void Wake();
  void WaitForWake(int timeoutMs);

  const Options options_;

  std::thread thread_;
  std::atomic<int> runFlag_{0};
  int wakeFd_ = -1;  // eventfd: open, close and stop wake the receive thread

  std::mutex portLock_;  // guards fd_, hungUp_ and users_, and every change of open_
  std::condition_variable portIdle_;
  int fd_ = -1;
  std::atomic<bool> open_{false};
  bool hungUp_ = false;
  int users_ = 0;

  std::mutex lifecycleLock_;  // one open or close at a time
  std::mutex writeLock_;

  std::mutex queueLock_;
  ByteQueue queue_;
};

}  // namespace platform
