#pragma once
// The memory this process holds, as the system counts it, for tests that check memory is
// given back.
#include <fstream>
#include <string>

namespace testsupport {

// Resident kibibytes of this process, from its status; -1 when they cannot be read.
inline long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace testsupport
