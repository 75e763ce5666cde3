// Hobrin's language string table and list loader, and its text converters.
#include "hobrin/MyResourceString.h"

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/testsupport/TestFiles.h"

namespace {

// Opens the protected members to the tests.
class ResourceString : public CMyResourceString {
 public:
  using CMyResourceString::AnsicodeToUnicode;
  using CMyResourceString::ConvertUnicodeToUTF8;
  using CMyResourceString::ConvertUTF8ToUnicode;
  using CMyResourceString::LanguageId;
  using CMyResourceString::ListTable;
  using CMyResourceString::StringTable;
  using CMyResourceString::UnicodeToAnsicode;
};

class Loader : public ::testing::Test {
 protected:
  QString folder() const { return dir_.path(); }
  void WriteTable(int id, const QString& text) const {
    testsupport::WriteUtf16File(dir_.filePath(QString::number(id) + ".ymq"), text);
  }
  void WriteList(const QString& text) const { testsupport::WriteUtf16File(dir_.filePath("List.ymt"), text); }

  QTemporaryDir dir_;
  ResourceString strings_;
};

struct Entry {
  int kind, section, item;
  QString text;
};

TEST_F(Loader, StartsEmptyWithLanguage1033) {
  EXPECT_EQ(strings_.LanguageId(), 1033);
  EXPECT_TRUE(strings_.StringTable().empty());
  EXPECT_TRUE(strings_.ListTable().empty());
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "default"), "default");
}

TEST_F(Loader, ReadsEntryLinesOfEveryForm) {
  WriteTable(1033, QStringLiteral(
                       "\xFEFF" "title 01010001=\"never read\"\r\n"
                       "; a comment 01010002=\"x\"\r\n"
                       "\r\n\r\n"
                       "01060003=\"Mean: \"\n"
                       "0106000a=\"First line|Second line\"\r"
                       "0A14012F=\"Name`Value\"\r\n"
                       "0106000B=\"a=b\" trailing words\r\n"
                       "0106000C = \"Mean\"\r\n"
                       "010600XY=\"bad item\"\r\n"
                       "0106=\"short key\"\r\n"
                       "01060003=\"second of a key\"\r\n"
                       "\xC548\xB155=\"Korean key\""));
  ASSERT_EQ(strings_.LoadResourceString(folder(), 1033), 1);
  const Entry expected[] = {
      {1, 6, 3, "Mean: "},    {1, 6, 10, "First line\nSecond line"}, {10, 20, 303, "Name\tValue"},
      {1, 6, 11, "a=b"},      {1, 6, 12, " "},                       {1, 6, -1, "bad item"},
      {1, 6, 0, "short key"}, {-1, 0, 0, "Korean key"},              {1, 1, 1, "default"},
      {1, 1, 2, "default"},
  };
  for (const Entry& e : expected) {
    EXPECT_EQ(strings_.GetResourceString(e.kind, e.section, e.item, "default"), e.text)
        << e.kind << "," << e.section << "," << e.item;
  }
  EXPECT_EQ(strings_.StringTable().size(), 9u);
}

TEST_F(Loader, StopsAtAnEmptyKeyOrTextKeepingWhatCameBefore) {
  const QString stoppers[] = {"01060004=\"\"", "01060004=", "01060004 no delimiter", "=\"\"=", "\"\""};
  for (const QString& stopper : stoppers) {
    WriteTable(1033, "title\r\n01060003=\"kept\"\r\n" + stopper + "\r\n01060005=\"after\"\r\n");
    EXPECT_EQ(strings_.LoadResourceString(folder(), 1033), 0) << stopper.toStdString();
    EXPECT_EQ(strings_.GetResourceString(1, 6, 3, "d"), "kept") << stopper.toStdString();
    EXPECT_EQ(strings_.GetResourceString(1, 6, 5, "d"), "d") << stopper.toStdString();
  }
}

TEST_F(Loader, ReloadKeepsOnlyTheLastFileAndFallsBackTo1033) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n01050001=\"only English\"\r\n");
  ASSERT_EQ(strings_.LoadResourceString(folder(), 1042), 1);  // no 1042 file yet
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "d"), "English");

  WriteTable(1042, "title\r\n01050000=\"Korean\"\r\n");
  ASSERT_EQ(strings_.LoadResourceString(folder(), 1042), 1);
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "d"), "Korean");
  EXPECT_EQ(strings_.GetResourceString(1, 5, 1, "d"), "d");

  EXPECT_EQ(strings_.LoadResourceString(folder() + "/missing", 1042), 0);
  EXPECT_TRUE(strings_.StringTable().empty());
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "d"), "d");
}

// A folder where a file should be cannot be opened as one: the fallback, or the result of
// a file that cannot be opened, and no exception.
TEST_F(Loader, AFolderInPlaceOfAFileCountsAsAFileThatCannotBeOpened) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
  ASSERT_TRUE(QDir(folder()).mkdir("1042.ymq"));
  int result = -1;
  EXPECT_NO_THROW(result = strings_.LoadResourceString(folder(), 1042));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "d"), "English");

  ASSERT_TRUE(QDir(folder()).mkdir("List.ymt"));
  EXPECT_NO_THROW(result = strings_.LoadResourceList(folder(), 2));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(strings_.ListTable().empty());
}

TEST_F(Loader, AFileWithoutLinesIsAFailureNotAnException) {
  WriteList("title\r\n0409,English,English\r\n");
  ASSERT_EQ(strings_.LoadResourceList(folder(), 0), 1);
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\0\n\0\n\0", 6), QByteArray("x", 1)}) {
    WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
    ASSERT_EQ(strings_.LoadResourceString(folder(), 1033), 1);
    testsupport::WriteBytes(dir_.filePath("1033.ymq"), bytes);
    testsupport::WriteBytes(dir_.filePath("List.ymt"), bytes);
    int result = -1;
    EXPECT_NO_THROW(result = strings_.LoadResourceString(folder(), 1033)) << bytes.size();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(strings_.StringTable().empty());
    EXPECT_NO_THROW(result = strings_.LoadResourceList(folder(), 0)) << bytes.size();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(strings_.ListTable().size(), 1u);
  }
}

TEST_F(Loader, ListLinesAppendWithIndexesFromZeroOnEveryLoad) {
  WriteList(
      "title\r\n"
      "; languages\r\n"
      "0409,English,English,1,0\r\n"
      ",,0412,,Hangul,Korean,  -7,3x,99\r\n");
  ASSERT_EQ(strings_.LoadResourceList(folder(), 2), 1);
  ASSERT_EQ(strings_.LoadResourceList(folder(), 2), 1);
  const auto& list = strings_.ListTable();
  ASSERT_EQ(list.size(), 4u);
  const int indexes[] = {0, 1, 0, 1};
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Index, indexes[i]) << i;
  EXPECT_EQ(list[0].LanguageId, 1033);
  EXPECT_EQ(list[3].LanguageId, 1042);
  EXPECT_EQ(list[3].Name, "Hangul");
  EXPECT_EQ(list[3].SecondName, "Korean");
  EXPECT_EQ(list[3].Values[0], -7);
  EXPECT_EQ(list[3].Values[1], 3);
  EXPECT_EQ(list[3].Values[2], 0);  // the field after the count is ignored

  // A missing file changes nothing; a line short of fields stops the load, keeping the
  // lines before it.
  EXPECT_EQ(strings_.LoadResourceList(folder() + "/missing", 2), 0);
  EXPECT_EQ(strings_.ListTable().size(), 4u);
  WriteList("title\r\n0407,German,German,1,0\r\n0411,Japanese,Japanese,1\r\n0409,English,English,1,0\r\n");
  EXPECT_EQ(strings_.LoadResourceList(folder(), 2), 0);
  ASSERT_EQ(strings_.ListTable().size(), 5u);
  EXPECT_EQ(strings_.ListTable().back().LanguageId, 0x0407);

  strings_.ReleaseResourceString();
  EXPECT_TRUE(strings_.ListTable().empty());
}

TEST_F(Loader, ColumnCountIsClampedToTheEightValuesOfARecord) {
  WriteList("title\r\n0409,English,English,1,2,3,4,5,6,7,8,9,10\r\n");
  ASSERT_EQ(strings_.LoadResourceList(folder(), 12), 1);
  ASSERT_EQ(strings_.ListTable().size(), 1u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(strings_.ListTable()[0].Values[i], i + 1) << i;

  WriteList("title\r\n0409,English,English\r\n");
  EXPECT_EQ(strings_.LoadResourceList(folder(), -3), 1);
  EXPECT_EQ(strings_.ListTable().size(), 2u);
}

TEST_F(Loader, ReleaseReturnsEveryLookupToItsDefault) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
  ASSERT_EQ(strings_.LoadResourceString(folder(), 1033), 1);
  strings_.ReleaseResourceString();
  EXPECT_EQ(strings_.GetResourceString(1, 5, 0, "default"), "default");
}

// Converters. Output buffers are followed by a guard that must stay untouched.
constexpr int kGuard = 4;
constexpr char16_t kUnitFill = 0x5555;
constexpr char kByteFill = 0x55;

std::vector<char16_t> Units(std::initializer_list<unsigned> values) {
  std::vector<char16_t> units;
  for (unsigned v : values) units.push_back(static_cast<char16_t>(v));
  return units;
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (unsigned v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

struct DecodeCase {
  const char* name;
  std::string in;
  int capacity;
  int result;
  std::vector<char16_t> written;  // what the buffer holds afterwards
};

TEST(Converters, DecodeUtf8) {
  const DecodeCase cases[] = {
      {"ASCII", "A", 8, 1, Units({0x41})},
      {"euro sign", Bytes({0xE2, 0x82, 0xAC}), 8, 1, Units({0x20AC})},
      {"pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), 8, 2, Units({0xD83D, 0xDE00})},
      {"highest value", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 8, 2, Units({0xDBFF, 0xDFFF})},
      {"overlong form taken", Bytes({0xC0, 0x80}), 8, 1, Units({0})},
      {"surrogate value taken", Bytes({0xED, 0xA0, 0x80}), 8, 1, Units({0xD800})},
      {"overlong five bytes taken", Bytes({0xF8, 0x80, 0x80, 0x81, 0x81}), 8, 1, Units({0x41})},
      {"overlong six bytes taken", Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}), 8, 1, Units({0})},
      {"bad continuation", Bytes({0xC3, 0x41}), 8, -1, {}},
      {"stray continuation", Bytes({0x41, 0x80, 0x42}), 8, -1, Units({0x41})},
      {"cut short", Bytes({0x41, 0xE2, 0x82}), 8, -1, Units({0x41})},
      {"above 0x10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), 8, -1, {}},
      {"largest six-byte value", Bytes({0xFF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), 8, -1, {}},
      {"nothing", "", 8, 0, {}},
      {"exactly fits", "ABC", 3, 3, Units({0x41, 0x42, 0x43})},
      {"one unit short", "ABC", 2, -1, Units({0x41, 0x42})},
      {"no room", Bytes({0xE2, 0x82, 0xAC}), 0, -1, {}},
      {"no room for the second half", Bytes({0x41, 0xF0, 0x9F, 0x98, 0x80}), 2, -1, Units({0x41})},
  };
  ResourceString converter;
  for (const DecodeCase& c : cases) {
    std::vector<char16_t> out(c.capacity + kGuard, kUnitFill);
    EXPECT_EQ(converter.ConvertUTF8ToUnicode(c.in.data(), static_cast<int>(c.in.size()), out.data(), c.capacity),
              c.result)
        << c.name;
    std::vector<char16_t> expected = c.written;
    expected.resize(out.size(), kUnitFill);
    EXPECT_EQ(out, expected) << c.name;
  }
}

struct EncodeCase {
  const char* name;
  std::vector<char16_t> in;
  int capacity;
  int result;
  std::string written;
};

TEST(Converters, EncodeUtf8) {
  const EncodeCase cases[] = {
      {"ASCII", Units({0x41}), 8, 1, "A"},
      {"e acute", Units({0xE9}), 8, 2, Bytes({0xC3, 0xA9})},
      {"euro sign", Units({0x20AC}), 8, 3, Bytes({0xE2, 0x82, 0xAC})},
      {"two-byte limits", Units({0x80, 0x7FF}), 8, 4, Bytes({0xC2, 0x80, 0xDF, 0xBF})},
      {"three-byte limits", Units({0x800, 0xFFFF}), 8, 6, Bytes({0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF})},
      {"pair unit by unit", Units({0xD83D, 0xDE00}), 8, 6, Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
      {"nothing", {}, 8, 0, ""},
      {"exactly fits", Units({0x41, 0x20AC}), 4, 4, Bytes({0x41, 0xE2, 0x82, 0xAC})},
      {"sequence does not fit", Units({0x41, 0x20AC}), 3, -1, "A"},
      {"no room", Units({0xE9}), 1, -1, ""},
  };
  ResourceString converter;
  for (const EncodeCase& c : cases) {
    std::string out(c.capacity + kGuard, kByteFill);
    EXPECT_EQ(converter.ConvertUnicodeToUTF8(c.in.data(), static_cast<int>(c.in.size()), out.data(), c.capacity),
              c.result)
        << c.name;
    std::string expected = c.written;
    expected.resize(out.size(), kByteFill);
    EXPECT_EQ(out, expected) << c.name;
  }
  std::string out(4, kByteFill);
  const char16_t unit = 0x41;
  EXPECT_EQ(converter.ConvertUnicodeToUTF8(&unit, -1, out.data(), 4), 0);
  EXPECT_EQ(out, std::string(4, kByteFill));
}

TEST(Converters, EightBitTextRoundTripsWithinTheCapacity) {
  // The system's 8-bit encoding is UTF-8 here.
  ResourceString converter;
  const std::vector<char16_t> text = Units({0x41, 0xE9, 0x20AC, 0xAD6D});
  const std::string bytes = Bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xEA, 0xB5, 0xAD});

  std::string out(bytes.size() + kGuard, kByteFill);
  ASSERT_EQ(converter.UnicodeToAnsicode(text.data(), 4, out.data(), static_cast<int>(bytes.size())), 9);
  EXPECT_EQ(out, bytes + std::string(kGuard, kByteFill));
  std::string small(8 + kGuard, kByteFill);
  EXPECT_EQ(converter.UnicodeToAnsicode(text.data(), 4, small.data(), 8), 0);
  EXPECT_EQ(small, std::string(8 + kGuard, kByteFill));
  EXPECT_EQ(converter.UnicodeToAnsicode(text.data(), 0, out.data(), 8), 0);

  std::vector<char16_t> units(4 + kGuard, kUnitFill);
  ASSERT_EQ(converter.AnsicodeToUnicode(bytes.data(), static_cast<int>(bytes.size()), units.data(), 4), 4);
  std::vector<char16_t> expected = text;
  expected.resize(units.size(), kUnitFill);
  EXPECT_EQ(units, expected);
  std::vector<char16_t> few(3 + kGuard, kUnitFill);
  EXPECT_EQ(converter.AnsicodeToUnicode(bytes.data(), static_cast<int>(bytes.size()), few.data(), 3), 0);
  EXPECT_EQ(few, std::vector<char16_t>(3 + kGuard, kUnitFill));
  EXPECT_EQ(converter.AnsicodeToUnicode(bytes.data(), 0, units.data(), 4), 0);

  // A byte that is not text becomes the replacement character.
  const std::string invalid = Bytes({0x41, 0xFF});
  std::vector<char16_t> replaced(2, kUnitFill);
  ASSERT_EQ(converter.AnsicodeToUnicode(invalid.data(), 2, replaced.data(), 2), 2);
  EXPECT_EQ(replaced, Units({0x41, 0xFFFD}));
}

}  // namespace
