#pragma once
// A first-in, first-out queue of bytes without a size limit, kept in blocks of 64 KiB
// mapped from the system. A block the reader has emptied goes back to the system at
// once (one is kept for the next bytes), so a queue that grew while its reader lagged
// holds nothing of that once it has drained. In blocks from the heap instead, what the
// queue grew to stays with the heap of the thread that filled it for the rest of the
// process. Not locked: its owner locks.
#include <cstddef>
#include <deque>

namespace platform {

class ByteQueue {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  ByteQueue() = default;
  ~ByteQueue();
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // Bytes of blocks mapped now, the kept one included.
  std::size_t MappedBytes() const { return (blocks_.size() + (spare_ != nullptr ? 1 : 0)) * kBlockBytes; }

  // Appends `count` bytes; throws std::bad_alloc when the system gives no block.
  void Push(const unsigned char* bytes, std::size_t count);
  // The oldest byte; the queue must not be empty.
  unsigned char Front() const { return blocks_.front()[head_]; }
  void Pop();
  void Clear();

 private:
  unsigned char* NewBlock();
  void Release(unsigned char* block);

  std::deque<unsigned char*> blocks_;  // oldest first
  unsigned char* spare_ = nullptr;     // an emptied block kept for the next bytes
  std::size_t head_ = 0;               // next byte to take, in the first block
  std::size_t tail_ = kBlockBytes;     // next byte to fill, in the last block
  std::size_t size_ = 0;
};

}  // namespace platform
