#include "tools/testsupport/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The environment of the child: this process's, with `extra` added or replacing.
std::vector<std::string> ChildEnvironment(const QStringList& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const QString& entry : extra) {
    const std::string item = entry.toStdString();
    const std::string name = item.substr(0, item.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(item);
  }
  return env;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
}

bool ChildProcess::Start(const QString& program, const QStringList& args, const QStringList& env) {
  if (pid_ > 0) return false;
  // Everything the child needs is built before the fork: after it only exec may run.
  std::vector<std::string> words{program.toStdString()};
  for (const QString& a : args) words.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2], status[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  // Closed by a successful exec; a failed one writes its errno there.
  if (::pipe2(status, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execvpe(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!::write(status[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(status[1]);
  if (pid < 0) {
    for (int fd : {out[0], err[0], status[0]}) ::close(fd);
    return false;
  }
  pid_ = pid;
  outFd_ = out[0];
  errFd_ = err[0];
  int error = 0;
  ssize_t n;
  do {
    n = ::read(status[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  if (n > 0) {
    Reap(true);
    return false;
  }
  return true;
}

void ChildProcess::Collect(std::chrono::milliseconds wait) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return;
  if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  for (int k = 0; k < 2; ++k) {
    if (fds[k].fd < 0 || fds[k].revents == 0) continue;
    const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
    if (n > 0) {
      (k == 0 ? out_ : err_).append(buffer, n);
    } else if (n == 0 || errno != EINTR) {
      CloseFd(k == 0 ? outFd_ : errFd_);
    }
  }
}

bool ChildProcess::Reap(bool block) {
  if (pid_ <= 0) return false;
  if (ended_) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  ended_ = true;
  normal_ = WIFEXITED(status);
  code_ = normal_ ? WEXITSTATUS(status) : -1;
  return true;
}

bool ChildProcess::WaitForFinished(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (pid_ <= 0 || Clock::now() >= deadline) return false;
    if (outFd_ >= 0 || errFd_ >= 0) {
      Collect(std::chrono::milliseconds(10));
    } else {
      ::usleep(10000);
    }
  }
  // What the child left in the pipes; a descendant still holding them open is not waited for.
  const auto drained = Clock::now() + std::chrono::seconds(1);
  while ((outFd_ >= 0 || errFd_ >= 0) && Clock::now() < drained) Collect(std::chrono::milliseconds(10));
  return true;
}

bool ChildProcess::WaitForOutputLines(int lines, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (out_.count('\n') < lines) {
    if (Clock::now() >= deadline || (outFd_ < 0 && errFd_ < 0)) return false;
    Collect(std::chrono::milliseconds(10));
  }
  return true;
}

bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

void ChildProcess::Kill(int signal) {
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

int RunProgram(const QString& program, const QStringList& args, std::chrono::milliseconds timeout, QByteArray* output,
               const QStringList& env) {
  ChildProcess child;
  if (!child.Start(program, args, env)) return -1;
  if (!child.WaitForFinished(timeout)) {
    child.Kill();
    child.WaitForFinished(std::chrono::seconds(10));
    return -1;
  }
  if (output != nullptr) *output = child.Output();
  return child.ExitCode();
}

}  // namespace testsupport
