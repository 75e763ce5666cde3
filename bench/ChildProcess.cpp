/*
 * Starts a program with fork and execve, ends it by signal and reaps it, and clears orphaned
 * descendants found through /proc. The state is pid_: Start sets it, and Running or Stop puts it
 * back to -1 once the child is reaped, after which Start may be called again. EndOrphans sees only
 * direct children of this process, so BecomeReaperOfDescendants has to run before the helpers lose
 * their own parent.
 */
#include "bench/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace bench {

using namespace std::chrono_literals;

ChildProcess::~ChildProcess() { Stop(5000ms); }

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& environment, int keepFd) {
  // A child that has ended still counts as started until Running or Stop has reaped it.
  if (pid_ > 0 || argv.empty()) return false;
  // Everything the child needs is prepared before the fork: only exec-safe calls after it.
  std::vector<std::string> env;
  // Every variable named in `environment` is dropped here, whether it is to be set or removed, so
  // the second loop can append new values without leaving duplicates.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (environment.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : environment) {
    if (value) env.push_back(name + "=" + *value);
  }
  // These arrays only point into `argv` and `env`, so neither may change before execve; each needs
  // a closing null.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (devNull >= 0) ::close(devNull);
    return false;
  }
  if (pid == 0) {
    // The program's chatter would mix into the benchmark's table.
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
    }
    // Clearing the close-on-exec flag acts on the child's copy of the descriptor alone.
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  if (devNull >= 0) ::close(devNull);
  pid_ = pid;
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  // waitpid gives 0 while the child runs. ECHILD means it was reaped elsewhere, for instance by
  // EndOrphans.
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (!Running()) return true;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    if (!Running()) return true;
    std::this_thread::sleep_for(5ms);
  }
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return false;
}

void BecomeReaperOfDescendants() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// A child started through ChildProcess also has this process as its parent, so its pid must be in
// `keep` to survive.
void EndOrphans(const std::vector<pid_t>& keep) {
  const pid_t self = ::getpid();
  std::vector<pid_t> orphans;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      // atoi gives 0 for entries such as "self", which are no processes.
      if (pid <= 0 || std::find(keep.begin(), keep.end(), pid) != keep.end()) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // The name may hold blanks and parentheses: the fields follow its last ')'.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      // For "12 (a) b) S 7" the rest is " S 7": state S, parent 7.
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == self) orphans.push_back(pid);
    }
    ::closedir(proc);
  }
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
