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

// The environment of the child: this process's, changed by `changes` ("NAME=value" sets,
// "NAME" removes).
std::vector<std::string> ChildEnvironment(const QStringList& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const QString& change : changes) {
    const std::string item = change.toStdString();
    const std::size_t equals = item.find('=');
    const std::string name = item.substr(0, equals) + '=';
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    if (equals != std::string::npos) env.push_back(item);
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

bool ChildProcess::Start(const QString& program, const QStringList& args, const QStringList& env, Streams streams,
                         int keepFd) {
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

  // Quiet: the null device for input and output; Capture: a pipe each for output and error.
  int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* fd : {&out[0], &out[1], &err[0], &err[1], &status[0], &status[1]}) CloseFd(*fd);
  };
  const bool quiet = streams == Streams::Quiet;
  const bool opened = quiet ? (out[1] = ::open("/dev/null", O_RDWR | O_CLOEXEC)) >= 0
                            : ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
  if (!opened) {
    closeAll();
    return false;
  }
  // Closed by a successful exec; a failed one writes its errno there.
  if (::pipe2(status, O_CLOEXEC) != 0) {
    closeAll();
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (quiet) ::dup2(out[1], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (!quiet) ::dup2(err[1], STDERR_FILENO);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execvpe(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!::write(status[1], &error, sizeof error);
    ::_exit(127);
  }
  CloseFd(out[1]);
  CloseFd(err[1]);
  CloseFd(status[1]);
  if (pid < 0) {
    closeAll();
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

bool ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (!Running()) return true;
  Kill(SIGTERM);
  if (WaitForFinished(grace)) return true;
  Kill(SIGKILL);
  Reap(true);
  return false;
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
