#pragma once
// A program started by a benchmark, with its own environment, never outliving the
// benchmark's scope: it is ended (SIGTERM, then SIGKILL) and reaped when it goes.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `argv` with this process's environment changed by `environment` (a value
  // sets a variable, nullopt removes it). `keepFd` stays open in the child.
  bool Start(const std::vector<std::string>& argv,
             const std::map<std::string, std::optional<std::string>>& environment, int keepFd = -1);
  pid_t Pid() const { return pid_; }
  bool Running();
  // SIGTERM, then SIGKILL when it has not ended within `grace`. True when it ended on
  // the first signal.
  bool Stop(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
};

// Descendants that were orphaned under this process (it makes itself their reaper) are
// ended and reaped, except those in `keep`: a logger starts helpers that are not waited
// for.
void BecomeReaperOfDescendants();
void EndOrphans(const std::vector<pid_t>& keep);

// Processor time of a running process (all its threads, also ended ones), in ms; a
// negative value when it cannot be read.
double ProcessCpuMs(pid_t pid);

}  // namespace bench
