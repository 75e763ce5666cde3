#include "tessaro/core/SampleArrays.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace tessaro {

namespace {

// Numbers `count` records from position `first` on.
void Number(SampleRecord* records, int first, int count) {
  for (int i = 0; i < count; ++i) {
    records[i].Valid = 1;
    records[i].Index = first + i;
  }
}

// One numbered array, written once a process into a memory file and sealed against any
// change; -1 when the system gives no such file. Every experiment's array maps it
// privately: it costs nothing until a record is written, and a write copies only the page
// it falls in. Numbering an experiment's 12 MiB page by page instead took each page's
// first fault before the logger's first window (tens of milliseconds), and held 6 MiB for
// the arrays of sensors that a run of four never writes. The file is written a chunk at a
// time, so that the system fills its pages without a fault on each.
int NumberedPattern() {
  static const int pattern = [] {
    const int fd = ::memfd_create("tessaro-numbered-samples", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    constexpr int kChunk = 4096;
    static_assert(kSampleArrayLength % kChunk == 0);
    std::vector<SampleRecord> chunk(kChunk);
    constexpr auto kChunkBytes = static_cast<ssize_t>(kChunk * sizeof(SampleRecord));
    bool written = true;
    for (int first = 0; written && first < kSampleArrayLength; first += kChunk) {
      Number(chunk.data(), first, kChunk);
      written = ::pwrite(fd, chunk.data(), kChunkBytes, static_cast<off_t>(first * sizeof(SampleRecord))) == kChunkBytes;
    }
    if (!written || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }();
  return pattern;
}

}  // namespace

SampleRecord* AllocateNumberedSampleArray() {
  if (const int pattern = NumberedPattern(); pattern >= 0) {
    void* p = ::mmap(nullptr, kSampleArrayBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, pattern, 0);
    if (p != MAP_FAILED) return static_cast<SampleRecord*>(p);
  }
  SampleRecord* array = AllocateSampleArray(true);
  Number(array, 0, kSampleArrayLength);
  return array;
}

}  // namespace tessaro
