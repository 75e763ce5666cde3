#include "tessaro/core/SampleArrays.h"

#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

namespace {

void Number(SampleRecord* array) {
  for (int i = 0; i < kSampleArrayLength; ++i) {
    array[i].Valid = 1;
    array[i].Index = i;
  }
}

// One numbered array, written once a process into a memory file and sealed against any
// change; -1 when the system gives no such file. Every experiment's array maps it
// privately: it costs nothing until a record is written, and a write copies only the page
// it falls in. Numbering an experiment's 12 MiB page by page instead cost the logger's
// start tens of milliseconds before its first window, and held 6 MiB for the arrays of
// sensors that a run of four never writes.
int NumberedPattern() {
  static const int pattern = [] {
    const int fd = ::memfd_create("tessaro-numbered-samples", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    void* p = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(kSampleArrayBytes)) == 0) {
      p = ::mmap(nullptr, kSampleArrayBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    }
    if (p == MAP_FAILED) {
      ::close(fd);
      return -1;
    }
    Number(static_cast<SampleRecord*>(p));
    ::munmap(p, kSampleArrayBytes);
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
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
  Number(array);
  return array;
}

}  // namespace tessaro
