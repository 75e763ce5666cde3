// The announcer's registry settings and texts, the suggested save name and the FTP path
// encoding.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "zozurudez/AnnouncerSettings.h"
#include "zozurudez/FtpClient.h"

namespace {

using namespace zozurudez;

class AnnouncerRegistry : public ::testing::Test {
 protected:
  // Must stay declared before registry_, whose path is taken from it; members are built in the
  // order of their declaration.
  QTemporaryDir dir_;
  platform::Registry registry_{dir_.filePath("registry.ini")};
};

// Goes through three states of one registry: neither key present, only 1033, then both. The steps
// build on each other, since what one writes is still there for the next.
TEST_F(AnnouncerRegistry, MessageTextsComeFromTheLanguageThen1033ThenTheDefaults) {
  const MessageTexts defaults = DefaultMessageTexts();
  EXPECT_EQ(defaults.caption, "Veltrin Zozurudez");
  EXPECT_EQ(defaults.memo,
            "You have to download and save the new version of software.,Then you close the running software and "
            "setup the program. PLEASE DOUBLE-CLICK.");
  EXPECT_EQ(defaults.completion, "It is completed to download.");
  EXPECT_EQ(MessageKey(1033), "\\Software\\VB and VBA Program Settings\\Veltrin\\Diduvizo\\1033");
  // The number fills four places with blanks on the left, so 7 is written as three blanks and a 7.
  EXPECT_EQ(MessageKey(7), "\\Software\\VB and VBA Program Settings\\Veltrin\\Diduvizo\\   7");

  auto same = [](const MessageTexts& a, const MessageTexts& b) {
    return a.caption == b.caption && a.memo == b.memo && a.completion == b.completion;
  };
  EXPECT_TRUE(same(LoadMessageTexts(registry_, 1042), defaults));

  ASSERT_TRUE(registry_.WriteString(MessageKey(1033), "Message1", "Update"));
  ASSERT_TRUE(registry_.WriteString(MessageKey(1033), "Message3", "Done."));
  // No key for 1042: the 1033 key, its missing value an empty text.
  EXPECT_TRUE(same(LoadMessageTexts(registry_, 1042), MessageTexts{"Update", "", "Done."}));

  ASSERT_TRUE(registry_.WriteString(MessageKey(1042), "Message2", "Korean memo"));
  // Once the key of the language exists, it is used alone: its missing values are empty, although
  // 1033 still holds "Update" and "Done.".
  EXPECT_TRUE(same(LoadMessageTexts(registry_, 1042), MessageTexts{"", "Korean memo", ""}));
}

// The locale is passed in, so the result does not depend on the machine that runs the test.
TEST(LanguageId, KoreanInSouthKoreaElse1033) {
  EXPECT_EQ(LanguageIdFor(QLocale(QLocale::Korean, QLocale::SouthKorea)), 1042);
  EXPECT_EQ(LanguageIdFor(QLocale(QLocale::English, QLocale::UnitedStates)), 1033);
  EXPECT_EQ(LanguageIdFor(QLocale(QLocale::German, QLocale::Germany)), 1033);
}

TEST(ServerHost, HostAndOptionalPort) {
  struct Case {
    const char* text;
    // No value here means that the text must be refused.
    std::optional<std::pair<QString, int>> address;
  };
  // Ports 0 and 65536 lie just outside the valid range of 1 to 65535. An IPv6 address needs its
  // brackets, as its own colons could not be told from the one before a port; the brackets stay in
  // the host, the form in which BuildFtpUrl takes it further down.
  const Case cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"update.example.com", std::pair<QString, int>{"update.example.com", 21}},
      {" 127.0.0.1:2121 ", std::pair<QString, int>{"127.0.0.1", 2121}},
      {"h:21", std::pair<QString, int>{"h", 21}},
      {"[::1]", std::pair<QString, int>{"[::1]", 21}},
      {"[::1]:2121", std::pair<QString, int>{"[::1]", 2121}},
      {"h:0", std::nullopt},
      {"h:65536", std::nullopt},
      {"h:x", std::nullopt},
      {"h:", std::nullopt},
      {":21", std::nullopt},
      {"::1", std::nullopt},
      {"user:pw@h", std::nullopt},
      {"h/pub", std::nullopt},
      {"h x", std::nullopt},
      {"[::1]x", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseServerHost(QString::fromUtf8(c.text));
    // Has to be fatal: going on with a text that was parsed against expectation would read the
    // empty `c.address`.
    ASSERT_EQ(parsed.has_value(), c.address.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.address->first) << c.text;
    EXPECT_EQ(parsed->port, c.address->second) << c.text;
  }
}

TEST_F(AnnouncerRegistry, ServerSettingsHaveNoBuiltInServer) {
  EXPECT_FALSE(LoadServerSettings(registry_).has_value());
  // A host that is present but empty counts like a missing one.
  ASSERT_TRUE(registry_.WriteString(kSettingsKey, "UpdateServerHost", ""));
  EXPECT_FALSE(LoadServerSettings(registry_).has_value());

  ASSERT_TRUE(registry_.WriteString(kSettingsKey, "UpdateServerHost", "127.0.0.1:2121"));
  auto settings = LoadServerSettings(registry_);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->host, "127.0.0.1");
  EXPECT_EQ(settings->port, 2121);
  // No password has been written so far, so this is the default; a stored one replaces it below.
  EXPECT_EQ(settings->password, "update-user@example.com");
  EXPECT_EQ(settings->password.size(), 23);

  ASSERT_TRUE(registry_.WriteString(kSettingsKey, "AnonymousPassword", "class-room@school.example"));
  EXPECT_EQ(LoadServerSettings(registry_)->password, "class-room@school.example");
}

TEST_F(AnnouncerRegistry, InstalledRecordsAreWholeValueNames) {
  ASSERT_TRUE(registry_.WriteString(kInstalledVersionsKey, "Quillet", "3.0|0.9"));
  // The write succeeds, so the empty answer below comes from the refusal of the name and not from
  // a record that was never there.
  ASSERT_TRUE(registry_.WriteString(kInstalledVersionsKey, "Odd\\Name", "1|1"));
  const InstalledRecordLookup lookup = InstalledRecordsOf(registry_);
  EXPECT_EQ(lookup("Quillet"), "3.0|0.9");
  EXPECT_EQ(lookup("QUILLET"), "3.0|0.9");  // value names compare without case
  EXPECT_EQ(lookup("Odd\\Name"), "");       // a key separator never reaches the registry
  EXPECT_EQ(lookup("Quillet]"), "");
  EXPECT_EQ(lookup("Missing"), "");
  // No installed-version key at all: every record reads as empty.
  QTemporaryDir other;
  // The temporary registry lives until the end of the full expression, so the lookup may still use
  // it when it is called here.
  EXPECT_EQ(InstalledRecordsOf(platform::Registry(other.filePath("r.ini")))("Quillet"), "");
}

TEST(SaveName, ABareFileNameFromTheServersText) {
  struct Case {
    QString entry;
    QString name;
  };
  // Path separators and control characters each become one '_', blanks and dots at the front are
  // dropped, and ".exe" is added. From "../../etc/passwd" the first two dots go and the three
  // slashes turn into '_', giving "_.._etc_passwd.exe". When nothing is left, the name is
  // "setup.exe".
  const Case cases[] = {
      {"Quillet 3.10.1", "Quillet 3.10.1.exe"},
      {"Quillet 3.1/../../x", "Quillet 3.1_.._.._x.exe"},
      {"../../etc/passwd", "_.._etc_passwd.exe"},
      {"..\\..\\evil", "_.._evil.exe"},
      {"  .hidden", "hidden.exe"},
      {QString::fromUtf8("a\r\nb\x01\x7f"), "a__b__.exe"},
      {"", "setup.exe"},
      {" ...", "setup.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(SuggestedSaveName(c.entry), c.name) << c.entry.toStdString();
  EXPECT_EQ(BareFileName(""), "setup.exe");
  // BareFileName adds no ".exe" to what it is given; only an empty text gets the whole fallback
  // name.
  EXPECT_EQ(BareFileName("/"), "_");

  // The character takes two bytes in UTF-8, so the text has 600 bytes against the 255 that common
  // Linux file systems allow in a name. Beside ".exe" there is room for 251, an odd number: a cut
  // by bytes alone would split a character and leave a replacement character, which the checks
  // below would find.
  const QString longName = SuggestedSaveName(QString(300, QChar(0xE9)));
  EXPECT_LE(longName.toUtf8().size(), 255);
  EXPECT_TRUE(longName.endsWith(".exe"));
  EXPECT_FALSE(longName.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(QString::fromUtf8(longName.toUtf8()), longName);
}

// Port 21 is left out of the line and another port is shown. No blank stands between the entry and
// "is receiving".
TEST(ProgressLine, UrlOfTheServerAndTheEntry) {
  EXPECT_EQ(ProgressLine("update.example.com", 21, "Quillet 3.10.1"),
            "ftp://update.example.com >>> Quillet 3.10.1is receiving. Please wait!!!");
  EXPECT_EQ(ProgressLine("127.0.0.1", 2121, "Quillet 3.10.1"),
            "ftp://127.0.0.1:2121 >>> Quillet 3.10.1is receiving. Please wait!!!");
}

TEST(FtpPath, PercentEncodedWithSlashesAndDotsKept) {
  struct Case {
    QByteArray path;
    const char* encoded;
  };
  // The encoding goes byte by byte, so an accented letter of two UTF-8 bytes gives two groups. A
  // '%' is encoded as well, so that decoding the URL gives back the very path of the list. The
  // last case states its length because a plain literal would end at the zero byte.
  const Case cases[] = {
      {"./pub/CD/ApplicationVersion.txt", "./pub/CD/ApplicationVersion.txt"},
      {"pub/my setup.exe", "pub/my%20setup.exe"},
      {"100%.exe", "100%25.exe"},
      {"a#b?c;d", "a%23b%3Fc%3Bd"},
      {"\xC3\xA9t\xC3\xA9.exe", "%C3%A9t%C3%A9.exe"},
      {"/abs/../x", "/abs/../x"},
      {"a\r\nb", "a%0D%0Ab"},
      {QByteArray("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeFtpPath(c.path), QString::fromLatin1(c.encoded)) << c.path.toStdString();

  EXPECT_FALSE(HasControlCharacter("pub/my setup.exe"));
  // EncodeFtpPath encodes CR and LF without complaint, so refusing such a path rests on this
  // separate test.
  EXPECT_TRUE(HasControlCharacter("a\r\nRETR x"));
  EXPECT_TRUE(HasControlCharacter(QByteArray("a\0b", 3)));
  EXPECT_TRUE(HasControlCharacter("tab\there"));
}

TEST(FtpPath, UrlBuiltByTheLibraryKeepsTheDotSegments) {
  EXPECT_EQ(BuildFtpUrl("127.0.0.1", 2121, "./pub/CD/ApplicationVersion.txt"),
            QString("ftp://127.0.0.1:2121/./pub/CD/ApplicationVersion.txt"));
  // Two slashes follow the port: the URL's own and the first one of the path.
  EXPECT_EQ(BuildFtpUrl("127.0.0.1", 2121, "/../../x"), QString("ftp://127.0.0.1:2121//../../x"));
  // The '?' is escaped as %3f here, while EncodeFtpPath writes %3F; both stand for the same byte,
  // but the two texts do not compare equal.
  EXPECT_EQ(BuildFtpUrl("[::1]", 21, "a b#?"), QString("ftp://[::1]:21/a%20b%23%3f"));
  EXPECT_FALSE(BuildFtpUrl("bad host", 21, "x").has_value());
}

}  // namespace
