#pragma once
// Sample arrays of the live list, the device channels and the experiments: 65,536
// records each. They are mapped straight from the system: the pages arrive zeroed and
// cost nothing until written, so the 84 MiB that the start allocates are neither
// cleared by hand nor resident before the receive threads use them. (malloc would serve
// them from the heap once its mapping threshold has grown, and calloc would then clear
// every byte.)
#include <sys/mman.h>

#include <new>

#include "tessaro/Records.h"

namespace tessaro {

constexpr std::size_t kSampleArrayBytes = kSampleArrayLength * sizeof(SampleRecord);

// `clear` says whether the records must start zeroed; mapped pages always are.
inline SampleRecord* AllocateSampleArray(bool /*clear*/) {
  void* p = ::mmap(nullptr, kSampleArrayBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<SampleRecord*>(p);
}

// An array whose records are numbered as an experiment's start: each valid (1), its index
// its position, its values zero. Freed with FreeSampleArray.
SampleRecord* AllocateNumberedSampleArray();

inline void FreeSampleArray(SampleRecord* array) {
  if (array != nullptr) ::munmap(array, kSampleArrayBytes);
}

}  // namespace tessaro
