#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace platform {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("Veltrin/registry.ini")); }

  void WriteFile(const QByteArray& bytes) {
    QDir().mkpath(dir_.filePath(QStringLiteral("Veltrin")));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  QByteArray ReadFile() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

const QString kVersionKey = QStringLiteral("Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion");
const QString kQuilletKey = QStringLiteral("Software\\Palvern\\Quillet");

// Written one way, read another: key paths keep their inner backslashes, lose their outer
// ones, and compare without case, as value names do.
TEST_F(RegistryTest, KeyPathsAndNamesAsTheSystemWritesAndReadsThem) {
  struct Case {
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion",
       "\\Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion\\"},
      {"\\Software\\VB and VBA Program Settings\\Veltrin\\Diduvizo\\1042",
       "Software\\VB and VBA Program Settings\\Veltrin\\Diduvizo\\1042"},
      {"Software\\Palvern\\Quillet", "SOFTWARE\\palvern\\QUILLET"},
      {"Software\\Palvern\\Quillet\\Settings", "Software\\Palvern\\Quillet\\Settings\\\\"},
  };
  Registry registry(Path());
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("Value%1").arg(n++);
    ASSERT_TRUE(registry.WriteString(QString::fromUtf8(c.written), name, QStringLiteral("text ") + name));
    EXPECT_EQ(registry.ReadString(QString::fromUtf8(c.read), name.toUpper()), QStringLiteral("text ") + name)
        << c.read;
    EXPECT_TRUE(registry.KeyExists(QString::fromUtf8(c.read)));
  }
  // A parent key is a key of its own: its values are not its children's.
  EXPECT_FALSE(registry.ReadString(kQuilletKey, QStringLiteral("Value3")).has_value());
  EXPECT_TRUE(registry.ReadString(kQuilletKey + QStringLiteral("\\Settings"), QStringLiteral("Value3")));
  EXPECT_FALSE(registry.KeyExists(QStringLiteral("Software")));
}

TEST_F(RegistryTest, TextsAndIntegersKeepTheirTypeAndValue) {
  Registry registry(Path());
  const QString texts[] = {QStringLiteral("3.0|0.9"), QString(), QStringLiteral("quote \" backslash \\ end"),
                           QStringLiteral("two\nlines\r\n\ttab"), QStringLiteral("한국어 = 日本語; [x]"),
                           QStringLiteral("  padded  ")};
  for (const QString& text : texts) {
    ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("Quillet"), text));
    EXPECT_EQ(registry.ReadString(kVersionKey, QStringLiteral("Quillet")), text);
    EXPECT_FALSE(registry.ReadInt(kVersionKey, QStringLiteral("Quillet")).has_value()) << "a text is no integer";
  }
  for (int value : {1042, 0, -1, 1033, INT_MAX, INT_MIN}) {
    ASSERT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), value));
    EXPECT_EQ(registry.ReadInt(kQuilletKey, QStringLiteral("Language")), value);
    EXPECT_FALSE(registry.ReadString(kQuilletKey, QStringLiteral("Language")).has_value());
  }
  // Rewriting one value keeps the others, in their order.
  ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("Zozurudez"), QStringLiteral("1.0|0.1")));
  ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("quillet"), QStringLiteral("3.0|0.9")));
  EXPECT_EQ(registry.ValueNames(kVersionKey), (std::vector<QString>{QStringLiteral("Quillet"),
                                                                   QStringLiteral("Zozurudez")}));
  EXPECT_EQ(registry.ReadInt(kQuilletKey, QStringLiteral("Language")), INT_MIN);
  EXPECT_TRUE(registry.DeleteValue(kVersionKey, QStringLiteral("ZOZURUDEZ")));
  EXPECT_FALSE(registry.DeleteValue(kVersionKey, QStringLiteral("Zozurudez")));
  EXPECT_EQ(registry.ValueNames(kVersionKey), std::vector<QString>{QStringLiteral("Quillet")});
}

TEST_F(RegistryTest, MissingAndMalformedEntriesReadAsAbsent) {
  Registry registry(Path());
  // No file at all.
  EXPECT_FALSE(registry.ReadInt(kQuilletKey, QStringLiteral("Language")).has_value());
  EXPECT_FALSE(registry.KeyExists(kQuilletKey));
  EXPECT_TRUE(registry.ValueNames(kQuilletKey).empty());

  WriteFile(
      "garbage before any section\n"
      "[Software\\Palvern\\Quillet]\r\n"
      "Language=dword:10x42\n"
      "Lang2=dword:\n"
      "Lang3=dword:99999999999\n"
      "Lang4=1042\n"
      "Good=dword:1041\n"
      "Text1=\"unterminated\n"
      "Text2=\"bad \\q escape\"\n"
      "Text3=\"inner \" quote\"\n"
      "=no name\n"
      "no equals sign\n"
      "; a comment=\"x\"\n"
      "[unclosed section\n"
      "Text4=\"still Quillet's\"\n"
      "\x01\xff\xfe binary junk\n");
  struct Case {
    const char* name;
    bool isInt;
  };
  const Case absent[] = {{"Language", true}, {"Lang2", true},  {"Lang3", true},  {"Lang4", true},
                         {"Text1", false},   {"Text2", false}, {"Text3", false}, {"Missing", false},
                         {"; a comment", false}};
  for (const Case& c : absent) {
    const QString name = QString::fromUtf8(c.name);
    if (c.isInt) {
      EXPECT_FALSE(registry.ReadInt(kQuilletKey, name).has_value()) << c.name;
    } else {
      EXPECT_FALSE(registry.ReadString(kQuilletKey, name).has_value()) << c.name;
    }
  }
  EXPECT_EQ(registry.ReadInt(kQuilletKey, QStringLiteral("Good")), 1041);
  EXPECT_EQ(registry.ReadString(kQuilletKey, QStringLiteral("Text4")), QStringLiteral("still Quillet's"));
  EXPECT_FALSE(registry.ReadInt(QStringLiteral("Software\\Palvern\\Other"), QStringLiteral("Good")).has_value());

  // A write into a malformed file changes only its own line.
  ASSERT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1042));
  EXPECT_EQ(registry.ReadInt(kQuilletKey, QStringLiteral("Language")), 1042);
  EXPECT_TRUE(ReadFile().contains("Text2=\"bad \\q escape\""));
  EXPECT_TRUE(ReadFile().contains("garbage before any section"));
}

TEST_F(RegistryTest, KeysAndNamesThatCannotBeStoredAreRefused) {
  Registry registry(Path());
  const std::pair<const char*, const char*> refused[] = {
      {"", "Name"},           {"\\\\", "Name"},        {"Key]", "Name"},    {"Key\nOther", "Name"},
      {"Key", ""},            {"Key", "a=b"},          {"Key", "[Section]"}, {"Key", "line\nbreak"},
      {"Key", " padded"},     {"Key", ";comment"},
  };
  for (const auto& [key, name] : refused) {
    EXPECT_FALSE(registry.WriteString(QString::fromUtf8(key), QString::fromUtf8(name), QStringLiteral("v")))
        << key << " / " << name;
  }
  EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(RegistryTest, UnwritablePlaceFailsTheWriteAndNothingElse) {
  // A file where the folder should be: no user, root included, can write below it.
  QFile blocker(dir_.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Registry registry(dir_.filePath(QStringLiteral("blocker/Veltrin/registry.ini")));
  EXPECT_FALSE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1042));
  EXPECT_FALSE(registry.CreateKey(kVersionKey));
  EXPECT_FALSE(registry.ReadInt(kQuilletKey, QStringLiteral("Language")).has_value());
  EXPECT_FALSE(registry.KeyExists(kVersionKey));
}

TEST_F(RegistryTest, FailedWriteKeepsTheOldFile) {
  Registry registry(Path());
  ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("Quillet"), QStringLiteral("3.0|0.9")));
  const QByteArray before = ReadFile();
  // A file-size limit makes the new file's write fail part way, as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(before.size() + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = registry.WriteString(kVersionKey, QStringLiteral("Zozurudez"), QString(200, QLatin1Char('x')));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(registry.ReadString(kVersionKey, QStringLiteral("Quillet")), QStringLiteral("3.0|0.9"));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("Veltrin"))).entryList(QDir::Files),
            QStringList{QStringLiteral("registry.ini")});
}

// The logger stores its version at every start: a value stored as it is already leaves
// the file alone (no new file renamed over it), a changed one is written.
TEST_F(RegistryTest, AValueStoredAsItIsAlreadyIsNotWrittenAgain) {
  auto inode = [&] {
    struct stat s {};
    return ::stat(Path().toLocal8Bit().constData(), &s) == 0 ? s.st_ino : ino_t(0);
  };
  Registry registry(Path());
  ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("Quillet"), QStringLiteral("3.0|0.9")));
  ASSERT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1042));
  const QByteArray before = ReadFile();
  const ino_t file = inode();
  ASSERT_NE(file, ino_t(0));
  EXPECT_TRUE(registry.WriteString(kVersionKey.toLower(), QStringLiteral("QUILLET"), QStringLiteral("3.0|0.9")));
  EXPECT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1042));
  EXPECT_EQ(inode(), file);
  EXPECT_EQ(ReadFile(), before);

  EXPECT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1033));
  EXPECT_NE(inode(), file);
  EXPECT_EQ(registry.ReadInt(kQuilletKey, QStringLiteral("Language")), 1033);
  EXPECT_EQ(registry.ReadString(kVersionKey, QStringLiteral("Quillet")), QStringLiteral("3.0|0.9"));
}

// The logger writes its version at every start: the lines it does not change keep their
// bytes (a Latin-1 text is no UTF-8), line ends, comments, blank lines and order.
TEST_F(RegistryTest, WritesKeepEveryLineTheyDoNotChangeByteForByte) {
  WriteFile(
      "; written by hand\r\n"
      "[Software\\Palvern\\Quillet]\r\n"
      "HomepageAddress=\"http://caf\xe9.example/\"\r\n"
      "Language = dword:1033\r\n"
      "\r\n"
      "[Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion]\r\n"
      "Zozurudez=\"1.0|0.1 \xff\xfe\"");
  Registry registry(Path());
  ASSERT_TRUE(registry.WriteString(kVersionKey, QStringLiteral("Quillet"), QStringLiteral("3.0|0.9")));
  ASSERT_TRUE(registry.WriteInt(kQuilletKey, QStringLiteral("language"), 1042));
  ASSERT_TRUE(registry.WriteString(kQuilletKey, QStringLiteral("Skin"), QStringLiteral("한")));
  ASSERT_TRUE(registry.CreateKey(kQuilletKey + QStringLiteral("\\Settings")));
  EXPECT_EQ(ReadFile(),
            QByteArray("; written by hand\r\n"
                       "[Software\\Palvern\\Quillet]\r\n"
                       "HomepageAddress=\"http://caf\xe9.example/\"\r\n"
                       "Language=dword:1042\r\n"
                       "Skin=\"\xed\x95\x9c\"\r\n"
                       "\r\n"
                       "[Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion]\r\n"
                       "Zozurudez=\"1.0|0.1 \xff\xfe\"\r\n"
                       "Quillet=\"3.0|0.9\"\r\n"
                       "[Software\\Palvern\\Quillet\\Settings]\r\n"));
  ASSERT_TRUE(registry.DeleteValue(kQuilletKey, QStringLiteral("Skin")));
  EXPECT_TRUE(ReadFile().contains("Language=dword:1042\r\n\r\n[Software\\VB"));
  EXPECT_TRUE(ReadFile().contains("HomepageAddress=\"http://caf\xe9.example/\"\r\n"));
  EXPECT_EQ(registry.ReadString(kVersionKey, QStringLiteral("Quillet")), QStringLiteral("3.0|0.9"));
}

// A file that is there but is not read whole is not replaced by the one value written.
TEST_F(RegistryTest, AFileThatCannotBeReadIsNotWrittenOver) {
  // Too large to be ours: a sparse file, so that no disk time is spent on it.
  WriteFile("[Software\\Palvern\\Quillet]\nLanguage=dword:1033\n");
  ASSERT_TRUE(QFile::resize(Path(), 16 * 1024 * 1024 + 1));
  const QByteArray before = ReadFile();
  Registry registry(Path());
  EXPECT_FALSE(registry.WriteInt(kQuilletKey, QStringLiteral("Language"), 1042));
  EXPECT_FALSE(registry.CreateKey(kVersionKey));
  EXPECT_TRUE(ReadFile() == before);
}

TEST_F(RegistryTest, CreateKeyMakesAnEmptyKeyOnce) {
  Registry registry(Path());
  ASSERT_TRUE(registry.CreateKey(QStringLiteral("\\") + kVersionKey + QStringLiteral("\\")));
  EXPECT_TRUE(registry.KeyExists(kVersionKey));
  ASSERT_TRUE(registry.CreateKey(kVersionKey.toLower()));
  EXPECT_EQ(ReadFile().count("[Software"), 1);
  EXPECT_TRUE(registry.ValueNames(kVersionKey).empty());
}

TEST(RegistryPathTest, MovedByTheEnvironment) {
  const QByteArray oldMoved = qgetenv("VELTRIN_REGISTRY");
  const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
  qunsetenv("VELTRIN_REGISTRY");
  qputenv("XDG_CONFIG_HOME", "/tmp/xdg-config");
  EXPECT_EQ(Registry::DefaultPath(), QStringLiteral("/tmp/xdg-config/Veltrin/registry.ini"));
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Registry::DefaultPath(), QDir::homePath() + QStringLiteral("/.config/Veltrin/registry.ini"));
  qputenv("VELTRIN_REGISTRY", "/tmp/elsewhere.ini");
  EXPECT_EQ(Registry::DefaultPath(), QStringLiteral("/tmp/elsewhere.ini"));
  EXPECT_EQ(Registry().Path(), QStringLiteral("/tmp/elsewhere.ini"));
  if (oldMoved.isNull()) qunsetenv("VELTRIN_REGISTRY"); else qputenv("VELTRIN_REGISTRY", oldMoved);
  if (oldXdg.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", oldXdg);
}

}  // namespace
}  // namespace platform
