// The pieces under the file formats: bounded little-endian images and the save that
// replaces a file only when it is complete.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cstdint>

#include "tessaro/core/LittleEndian.h"
#include "tessaro/core/ReplacingFile.h"

namespace tessaro {
namespace {

TEST(ByteImageTest, FieldsAreLittleEndianWithTheirWidths) {
  std::array<std::uint8_t, 22> image{};
  ByteWriter w(image);
  w.U8(0xAB);
  w.I32(-2);
  w.F32(1.0f);
  const char16_t text[4] = {u'h', u'\u20AC', 0, u'x'};
  w.Text(text, 6);
  EXPECT_FALSE(w.Failed());
  EXPECT_EQ(w.Offset(), image.size() - 1);
  const std::array<std::uint8_t, 22> expected = {0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 'h', 0,
                                                 0xAC, 0x20, 0,    0,    0,    0,    0,    0,    0,    0, 0};
  EXPECT_EQ(image, expected);

  ByteReader r(image);
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.F32(), 1.0f);
  char16_t back[3];
  r.Text(back, 6);  // two units fit the field, and its terminator
  EXPECT_EQ(back[0], u'h');
  EXPECT_EQ(back[1], u'\u20AC');
  EXPECT_EQ(back[2], 0);
  EXPECT_FALSE(r.Failed());
}

// Neither side goes past its span: the field that would is not touched and the side
// reports the failure.
TEST(ByteImageTest, NothingIsReadOrWrittenPastTheSpan) {
  std::array<std::uint8_t, 6> image{1, 2, 3, 4, 5, 6};
  ByteReader r(std::span<const std::uint8_t>(image).first(5));
  r.I32();
  EXPECT_EQ(r.I32(), 0);
  EXPECT_TRUE(r.Failed());
  char16_t text[8] = {u'a', u'b'};
  ByteReader r2(std::span<const std::uint8_t>(image).first(3));
  r2.Text(text, 4);
  EXPECT_TRUE(r2.Failed());
  EXPECT_EQ(text[0], 0);

  ByteWriter w(std::span<std::uint8_t>(image).first(5));
  w.I32(0);
  w.I32(-1);
  w.U8(9);
  EXPECT_TRUE(w.Failed());
  EXPECT_EQ(image[4], 5);
  EXPECT_EQ(image[5], 6);
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("target.dat")); }
  QByteArray Read() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

  void Write(const QByteArray& bytes, bool commit) {
    ReplacingFile file(Path());
    ASSERT_TRUE(file.IsOpen());
    const auto room = file.Append(static_cast<std::size_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), room.begin());
    if (commit) {
      ASSERT_TRUE(file.Commit());
    }
  }

  QTemporaryDir dir_;
};

TEST_F(ReplacingFileTest, TheTargetChangesOnlyOnCommit) {
  Write("old", true);
  Write("abandoned", false);
  EXPECT_EQ(Read(), QByteArray("old"));
  EXPECT_EQ(Files(), QStringList{QStringLiteral("target.dat")});
  // Larger than the write buffer, in pieces of every size.
  QByteArray large;
  for (int i = 0; i < 3'000'000; ++i) large.append(static_cast<char>(i * 7));
  Write(large, true);
  EXPECT_EQ(Read(), large);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("target.dat")});
}

TEST_F(ReplacingFileTest, TheReplacedFileKeepsItsPermissions) {
  Write("old", true);
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  Write("new", true);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ReplacingFileTest, ATargetThatCannotBeReplacedFailsAndLeavesNothing) {
  // A folder cannot be opened for writing: refused before anything is made.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("target.dat")));
  ReplacingFile file(Path());
  EXPECT_FALSE(file.IsOpen());
  file.AppendUtf16(u"text");
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(QFileInfo(Path()).isDir());
  ReplacingFile nowhere(dir_.filePath(QStringLiteral("missing/target.dat")));
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Commit());
}

}  // namespace
}  // namespace tessaro
