/*
 * Finds the children of this process in /proc, kills and reaps them, and reads a process's
 * processor time. Orphans become children of this process only after BecomeReaperOfDescendants, so
 * that call comes first.
 */
#include "bench/Descendants.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

void BecomeReaperOfDescendants() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Direct children that were never orphaned match too, so any that should live must be in `keep`.
void EndOrphans(const std::vector<pid_t>& keep) {
  const pid_t self = ::getpid();
  std::vector<pid_t> orphans;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0 || std::find(keep.begin(), keep.end(), pid) != keep.end()) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      // A process may end between the listing and this read; it is then skipped.
      if (!std::getline(stat, line)) continue;
      // The name may hold blanks and parentheses: the fields follow its last ')'.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == self) orphans.push_back(pid);
    }
    ::closedir(proc);
  }
  // All are signalled before the first wait, so they end side by side.
  for (pid_t pid : orphans) ::kill(pid, SIGKILL);
  for (pid_t pid : orphans) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

double ProcessCpuMs(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0) return -1.0;
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace bench
