#pragma once
// One logger a user: a lock file "Veltrin Quillet.lock" and a local server beside it
// that only the user can reach. The first start holds both; a second finds the lock held,
// asks the first through the server to come forward, and ends. The lock of a process that
// died blocks nothing (the lock file names its process).
#include <QLockFile>
#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>

namespace quillet {

class SingleInstance {
 public:
  enum class Result { kFirst, kSecond, kFailed };

  // $XDG_RUNTIME_DIR, else the temporary folder.
  static QString DefaultFolder();

  explicit SingleInstance(QString folder = DefaultFolder());
  ~SingleInstance();

  // kFirst: this process is the logger (and answers later starts); kSecond: another one
  // runs and was asked to come forward; kFailed: the lock could not be set up.
  Result Acquire();
  // Run on the first when a second start asks.
  void OnBringForward(std::function<void()> bringForward) { bringForward_ = std::move(bringForward); }

  QString LockPath() const;
  QString ServerName() const;

 private:
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> bringForward_;
};

}  // namespace quillet
