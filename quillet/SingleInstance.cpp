/*
 * Lets one process per folder hold a lock file and turns later starts into a message to that
 * holder. Acquire decides by the lock alone: the winner listens on a local socket, and a loser
 * connects to it, sends a short request and reports itself second. Both sides build the two paths
 * from the folder, so they meet only when given the same one.
 */
#include "quillet/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace quillet {

namespace {
constexpr char kName[] = "Veltrin Quillet";
constexpr char kRequest[] = "forward\n";
}  // namespace

QString SingleInstance::DefaultFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

SingleInstance::SingleInstance(QString folder) : folder_(std::move(folder)) {}

// The body runs before members are destroyed, so the server stops listening while the lock is
// still held.
SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
}

QString SingleInstance::LockPath() const { return folder_ + QLatin1Char('/') + QLatin1String(kName) + ".lock"; }

QString SingleInstance::ServerName() const { return folder_ + QLatin1Char('/') + QLatin1String(kName) + ".socket"; }

SingleInstance::Result SingleInstance::Acquire() {
  lock_ = std::make_unique<QLockFile>(LockPath());
  // Never stale by age: a logger may run for days. A dead owner still frees it.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    const QLockFile::LockError error = lock_->error();
    // The error is read first, since the reset destroys the lock object that holds it.
    lock_.reset();
    if (error != QLockFile::LockFailedError) return Result::kFailed;
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (socket.waitForConnected(2000)) {
      socket.write(kRequest);
      socket.waitForBytesWritten(2000);
      socket.disconnectFromServer();
    }
    return Result::kSecond;
  }
  // The lock is ours: a server socket left by a dead owner goes.
  QLocalServer::removeServer(ServerName());
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (server_->listen(ServerName())) {
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
          // The callback is looked up when a request arrives, so it may be set after Acquire.
          if (socket->readAll().contains(kRequest) && bringForward_) bringForward_();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  return Result::kFirst;
}

}  // namespace quillet
