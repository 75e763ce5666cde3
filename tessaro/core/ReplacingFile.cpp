#include "tessaro/core/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <utility>

namespace tessaro {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// In the target's folder under a short name of its own, so that a target whose name is as
// long as the file system takes still has one. Unique among the saves of this process;
// O_EXCL settles a clash with anything else.
QByteArray TempPath(const QByteArray& target) {
  static std::atomic<unsigned> counter{0};
  const qsizetype slash = target.lastIndexOf('/');
  return target.left(slash + 1) + ".~" + QByteArray::number(static_cast<qint64>(::getpid()), 16) + '-' +
         QByteArray::number(counter.fetch_add(1), 16) + ".tmp";
}

}  // namespace

ReplacingFile::ReplacingFile(const QString& path) {
  // Replacing a link would cut it; the file it names is replaced instead.
  const QFileInfo info(path);
  target_ = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
  if (target_.isEmpty()) return;

  // The target as an open for writing finds it: a file its user may not write (or a
  // folder) is refused before anything is made. Not blocking on a pipe without a reader.
  int existing = ::open(target_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (existing < 0 && errno != ENOENT) return;
  struct stat old {};
  if (existing >= 0 && ::fstat(existing, &old) != 0) {
    ::close(existing);
    return;
  }
  if (existing >= 0 && !S_ISREG(old.st_mode)) {
    // A device or a pipe takes the writes; it is not replaced by a file.
    ::fcntl(existing, F_SETFL, ::fcntl(existing, F_GETFL) & ~O_NONBLOCK);
    fd_ = existing;
    buffer_.resize(kChunkBytes);
    return;
  }

  int error = 0;
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = TempPath(target_);
    // 0666 under the process's umask, as a newly created target would be.
    fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = errno;
    if (fd_ < 0 && error != EEXIST) break;
  }
  if (fd_ >= 0) {
    // The replacement keeps the mode of the file it replaces, which its user may write.
    if (existing >= 0) ::fchmod(fd_, old.st_mode & 07777);
  } else {
    temp_.clear();
    // A folder that takes no new file: the writable target itself is written. Any other
    // failure (a full disk among them) leaves the old file whole.
    if (existing >= 0 && (error == EACCES || error == EPERM)) {
      ::fcntl(existing, F_SETFL, ::fcntl(existing, F_GETFL) & ~O_NONBLOCK);
      fd_ = std::exchange(existing, -1);
      truncate_ = true;
    }
  }
  if (existing >= 0) ::close(existing);
  if (fd_ >= 0) buffer_.resize(kChunkBytes);
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (fd_ >= 0) {
    // In place, the old file is not left with the new bytes over its start and its own
    // tail after them.
    if (truncate_ && written_ > 0) (void)::ftruncate(fd_, written_);
    ::close(fd_);
  }
  fd_ = -1;
  if (!temp_.isEmpty()) ::unlink(temp_.constData());
  temp_.clear();
}

bool ReplacingFile::Flush() {
  const std::uint8_t* data = buffer_.data();
  std::size_t n = failed_ ? 0 : used_;
  while (n > 0) {
    const ssize_t put = ::write(fd_, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
    written_ += put;
  }
  used_ = 0;
  return !failed_;
}

std::span<std::uint8_t> ReplacingFile::Append(std::size_t n) {
  if (n > buffer_.size() - used_) {
    Flush();
    if (n > buffer_.size()) buffer_.resize(n);
  }
  const std::span<std::uint8_t> room(buffer_.data() + used_, n);
  used_ += n;
  return room;
}

void ReplacingFile::AppendUtf16(QStringView text) {
  constexpr qsizetype kPiece = 4096;
  for (qsizetype at = 0; at < text.size(); at += kPiece) {
    const QStringView piece = text.mid(at, kPiece);
    std::uint8_t* p = Append(static_cast<std::size_t>(piece.size()) * 2).data();
    for (const QChar c : piece) {
      *p++ = static_cast<std::uint8_t>(c.unicode());
      *p++ = static_cast<std::uint8_t>(c.unicode() >> 8);
    }
  }
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  // Not synced to disk first: that would more than double the time of a large save,
  // and the rename already keeps the old file whole until every byte is written.
  bool ok = Flush();
  // In place, the file ends where the save ended; a failure before any byte went out
  // leaves it as it was.
  if (truncate_ && (ok || written_ > 0)) ok = ::ftruncate(fd_, written_) == 0 && ok;
  truncate_ = false;
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  if (temp_.isEmpty()) return ok;
  if (ok && ::rename(temp_.constData(), target_.constData()) == 0) {
    temp_.clear();
    return true;
  }
  Discard();
  return false;
}

}  // namespace tessaro
