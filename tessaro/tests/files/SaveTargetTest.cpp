// Where each of the three savers (binary file, Unicode text file, separated export) may
// write: a file its user may not write is refused and kept, any name the file system
// takes is saved, a writable file in a folder that takes no new file is written in
// place, and a write that fails part way keeps the old file whenever a second file could
// be made. Each case runs in a child process as a user without privileges, since root
// writes whatever it likes.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include "tessaro/tests/files/FileFixture.h"

namespace tessaro::test {
namespace {

constexpr uid_t kNobody = 65534;

// The result of `save` run by an unprivileged user, in a child process so that the user
// and a file-size limit end with it; -1 when the child did not get to its result.
int RunUnprivileged(const std::function<int()>& save, rlim_t fileSizeLimit) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      ::_exit(100);
    }
    ::umask(022);
    if (fileSizeLimit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = fileSizeLimit;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(101);
    }
    ::_exit(save());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
}

// Makes a path the unprivileged user's own, with a mode.
void Own(const QString& path, mode_t mode) {
  const QByteArray name = QFile::encodeName(path);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(name.constData(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct Saver {
  std::string Name;
  int Mode;  // of MyFileExperiment
  int Kind;
};

void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.Name; }

enum class After { Old, New, NewUpToTheLimit, Missing };

struct TargetCase {
  std::string Name;
  QString FileName;
  mode_t FolderMode;
  mode_t FileMode;  // 0: no old file
  rlim_t SizeLimit;
  int Result;
  After Content;
  mode_t ModeAfter;
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.Name; }

const QByteArray kOld = "the old file";
constexpr rlim_t kSmall = 64;  // more than the old file, less than any save
constexpr rlim_t kNone = RLIM_INFINITY;

// 82 Korean letters and an extension: 255 bytes, the longest name a folder takes.
QString LongName() { return QString(82, QChar(0xD55C)) + QStringLiteral("12345.dat"); }

class SaveTargetTest : public FileFixture, public ::testing::WithParamInterface<std::tuple<Saver, TargetCase>> {
 protected:
  int Save(const Saver& saver, const QString& path) { return MyFileExperiment(saver.Mode, path, 1, saver.Kind); }
};

TEST_P(SaveTargetTest, SavesWhereAnOpenForWritingWouldAndKeepsWhatItMust) {
  const auto& [saver, c] = GetParam();
  // A store of every part, with one experiment current for the export.
  MakeExperiment(QStringLiteral("Run"), {{40, 1, 1}, {40}}, 40);
  buffer_.CurrentExperiment = 0;
  const QString reference = Path(QStringLiteral("reference"));
  ASSERT_EQ(Save(saver, reference), 1);
  const QByteArray saved = ReadAll(reference);
  ASSERT_GT(saved.size(), static_cast<qsizetype>(kSmall));

  // The folders on the way must be open to the unprivileged user.
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0711), 0);
  const QString folder = Path(QStringLiteral("folder"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + QLatin1Char('/') + c.FileName;
  ASSERT_LE(QFile::encodeName(c.FileName).size(), 255);
  if (c.FileMode != 0) {
    WriteAll(path, kOld);
    Own(path, c.FileMode);
  }
  Own(folder, c.FolderMode);

  EXPECT_EQ(RunUnprivileged([&] { return Save(saver, path); }, c.SizeLimit), c.Result);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  switch (c.Content) {
    case After::Old: EXPECT_EQ(ReadAll(path), kOld); break;
    case After::New: EXPECT_EQ(ReadAll(path), saved); break;
    case After::NewUpToTheLimit: EXPECT_EQ(ReadAll(path), saved.left(static_cast<qsizetype>(c.SizeLimit))); break;
    case After::Missing: EXPECT_FALSE(QFile::exists(path)); break;
  }
  if (c.Content != After::Missing) {
    EXPECT_EQ(ModeOf(path), c.ModeAfter);
  }
  // Nothing is left beside the target.
  const QStringList expected = c.Content == After::Missing ? QStringList() : QStringList{c.FileName};
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveTargetTest,
    ::testing::Combine(
        ::testing::Values(Saver{"Binary", 0, 2}, Saver{"UnicodeText", 1, 2}, Saver{"Separated", 2, 1}),
        ::testing::Values(
            // A new file takes the mode of the user's umask; a replaced one keeps its own.
            TargetCase{"NewFile", QStringLiteral("store.dat"), 0755, 0, kNone, 1, After::New, 0644},
            TargetCase{"WritableFileReplaced", QStringLiteral("store.dat"), 0755, 0640, kNone, 1, After::New, 0640},
            TargetCase{"ProtectedFileKept", QStringLiteral("store.dat"), 0755, 0444, kNone, 0, After::Old, 0444},
            TargetCase{"LongestNameNew", LongName(), 0755, 0, kNone, 1, After::New, 0644},
            TargetCase{"LongestNameReplaced", LongName(), 0755, 0600, kNone, 1, After::New, 0600},
            TargetCase{"ClosedFolderWritableFileInPlace", QStringLiteral("store.dat"), 0555, 0644, kNone, 1,
                       After::New, 0644},
            TargetCase{"ClosedFolderNoNewFile", QStringLiteral("store.dat"), 0555, 0, kNone, 0, After::Missing, 0},
            TargetCase{"ClosedFolderProtectedFileKept", QStringLiteral("store.dat"), 0555, 0444, kNone, 0,
                       After::Old, 0444},
            // A write that fails part way, as on a full disk: the old file stays whole when a
            // second file could be made; in place it ends where the write stopped.
            TargetCase{"FullDiskKeepsTheOldFile", QStringLiteral("store.dat"), 0755, 0644, kSmall, 0, After::Old,
                       0644},
            TargetCase{"FullDiskInPlace", QStringLiteral("store.dat"), 0555, 0644, kSmall, 0,
                       After::NewUpToTheLimit, 0644})),
    [](const auto& info) { return std::get<0>(info.param).Name + "_" + std::get<1>(info.param).Name; });

}  // namespace
}  // namespace tessaro::test
