#pragma once
// The processes a benchmark leaves behind: a logger starts helpers that nobody waits for.
#include <sys/types.h>

#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Descendants that were orphaned under this process (it makes itself their reaper) are
// ended and reaped, except those in `keep`.
void BecomeReaperOfDescendants();
void EndOrphans(const std::vector<pid_t>& keep);

// Processor time of a running process (all its threads, also ended ones), in ms; a
// negative value when it cannot be read.
double ProcessCpuMs(pid_t pid);

}  // namespace bench
