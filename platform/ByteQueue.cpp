#include "platform/ByteQueue.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace platform {

ByteQueue::~ByteQueue() {
  Clear();
  Release(spare_);
}

unsigned char* ByteQueue::NewBlock() {
  if (spare_ != nullptr) return std::exchange(spare_, nullptr);
  void* p = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<unsigned char*>(p);
}

void ByteQueue::Release(unsigned char* block) {
  if (block == nullptr) return;
  if (spare_ == nullptr) {
    spare_ = block;
  } else {
    ::munmap(block, kBlockBytes);
  }
}

void ByteQueue::Push(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    if (blocks_.empty() || tail_ == kBlockBytes) {
      unsigned char* block = NewBlock();
      try {
        blocks_.push_back(block);
      } catch (...) {
        Release(block);
        throw;
      }
      tail_ = 0;
      if (blocks_.size() == 1) head_ = 0;
    }
    const std::size_t n = std::min(count, kBlockBytes - tail_);
    std::memcpy(blocks_.back() + tail_, bytes, n);
    tail_ += n;
    size_ += n;
    bytes += n;
    count -= n;
  }
}

void ByteQueue::Pop() {
  if (size_ == 0) return;
  ++head_;
  --size_;
  if (size_ == 0) {
    // Emptied: the last block starts again from its beginning.
    while (blocks_.size() > 1) {
      Release(blocks_.front());
      blocks_.pop_front();
    }
    head_ = 0;
    tail_ = 0;
  } else if (head_ == kBlockBytes) {
    Release(blocks_.front());
    blocks_.pop_front();
    head_ = 0;
  }
}

void ByteQueue::Clear() {
  while (!blocks_.empty()) {
    Release(blocks_.front());
    blocks_.pop_front();
  }
  head_ = 0;
  tail_ = kBlockBytes;
  size_ = 0;
}

}  // namespace platform
