#pragma once
// A program that a test or a benchmark runs, started by fork and exec. QProcess starts its
// children with a clone that ThreadSanitizer does not follow, after which it misses the
// locks this process takes later and reports races that are not there; tests use this
// instead.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>

namespace testsupport {

class ChildProcess {
 public:
  // Capture: standard output and error are collected (Output, Error). Quiet: standard
  // input reads nothing and standard output goes nowhere, so a long-running program's
  // chatter neither fills a pipe nobody drains nor mixes into a benchmark's table; its
  // errors still reach this process's error stream.
  enum class Streams { Capture, Quiet };

  ChildProcess() = default;
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (searched on PATH when it has no slash) with `args`. `env` changes
  // this process's environment for the child: "NAME=value" sets a variable, a bare "NAME"
  // removes it. `keepFd` stays open in the child. False when the program could not be run.
  bool Start(const QString& program, const QStringList& args, const QStringList& env = {},
             Streams streams = Streams::Capture, int keepFd = -1);
  // Waits up to `timeout` for the end, collecting output meanwhile; true once ended.
  bool WaitForFinished(std::chrono::milliseconds timeout);
  // Waits up to `timeout` for `lines` complete lines of standard output in all.
  bool WaitForOutputLines(int lines, std::chrono::milliseconds timeout);
  bool Running();
  pid_t Pid() const { return pid_; }
  void Kill(int signal = 9);
  // SIGTERM, then SIGKILL when the child has not ended within `grace`; reaped either way.
  // True when it ended on the first signal (or had ended already).
  bool Stop(std::chrono::milliseconds grace);
  // After the end: whether it exited by itself, and its exit code (-1 otherwise).
  bool ExitedNormally() const { return ended_ && normal_; }
  int ExitCode() const { return ended_ && normal_ ? code_ : -1; }
  // Everything written so far.
  const QByteArray& Output() const { return out_; }
  const QByteArray& Error() const { return err_; }

 private:
  // Moves what the pipes hold into the buffers, waiting up to `wait` for something.
  void Collect(std::chrono::milliseconds wait);
  bool Reap(bool block);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool ended_ = false;
  bool normal_ = false;
  int code_ = -1;
  QByteArray out_;
  QByteArray err_;
};

// Runs a program to its end; its exit code, or -1 when it could not run, was killed by a
// signal or outlived `timeout` (then it is killed). `output` receives standard output.
int RunProgram(const QString& program, const QStringList& args, std::chrono::milliseconds timeout,
               QByteArray* output = nullptr, const QStringList& env = {});

}  // namespace testsupport
