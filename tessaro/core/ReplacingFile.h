#pragma once
// A file written beside its target and renamed over it at the end: until Commit
// succeeds, the file that was there stays as it was, and a save that fails part way
// leaves nothing behind.
//
// A target that its user may not write is refused, as an open for writing would refuse
// it. A writable target in a folder that takes no new file (no temporary file can be
// made there) is written in place instead: then a save that fails part way cannot keep
// the old file, and the target holds what was written before the failure (or stays as
// it was when nothing was).
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessaro {

class ReplacingFile {
 public:
  explicit ReplacingFile(const QString& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // Room for `n` more bytes of the file, to be filled before the next call; it goes out
  // with a later flush. After a write error the room is still given, and Commit fails.
  std::span<std::uint8_t> Append(std::size_t n);
  // A text as UTF-16 little-endian code units.
  void AppendUtf16(QStringView text);

  // Writes what is left, closes the file and renames it over the target; false when
  // anything failed, the target then untouched (unless it was written in place).
  bool Commit();

 private:
  bool Flush();
  void Discard();

  QByteArray target_;
  QByteArray temp_;  // empty when the target is written in place
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::int64_t written_ = 0;  // bytes that went out to the file
  bool truncate_ = false;     // an old file written in place, cut at the end of what was written
  bool failed_ = false;
};

}  // namespace tessaro
