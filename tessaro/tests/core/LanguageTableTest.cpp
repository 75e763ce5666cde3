// The language string table, the language list and their lookups.
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/core/FakeMessages.h"
#include "tools/testsupport/TestFiles.h"

namespace {

using tessaro::CTessaroApp;

class LanguageTable : public ::testing::Test {
 protected:
  QString folder() const { return dir_.path(); }
  void WriteTable(int id, const QString& text) const {
    testsupport::WriteUtf16File(dir_.filePath(QString::number(id) + ".ymq"), text);
  }
  void WriteList(const QString& text) const { testsupport::WriteUtf16File(dir_.filePath("List.ymt"), text); }

  QTemporaryDir dir_;
  CTessaroApp app_;
  // Declared last, so it is destroyed first: the message service is already unset when app_ goes.
  testsupport::FakeMessages messages_;
};

struct Entry {
  int kind, section, item;
  QString text;
};

// A key is read as two hexadecimal digits of kind, two of section and four of item: 0A14012F is
// 10, 20, 0x012F = 303. The first line and lines starting with a semicolon give no entry, and CR,
// LF and both together all end a line.
TEST_F(LanguageTable, ReadsEntryLinesOfEveryForm) {
  WriteTable(1033, QStringLiteral(
                       "\xFEFF" "title line 01010001=\"never read\"\r\n"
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
                       "  01060010=\"space before key\"\r\n"));
  ASSERT_EQ(app_.LoadResourceString(folder(), 1033), 1);
  // In a text, | becomes a line break and ` a tab. With "0106000C = " the space between the equals
  // sign and the quote is itself the text. Item digits that are not hexadecimal give -1, and a key
  // that ends after the section gives item 0.
  const Entry expected[] = {
      {1, 6, 3, "Mean: "},          {1, 6, 10, "First line\nSecond line"}, {10, 20, 303, "Name\tValue"},
      {1, 6, 11, "a=b"},            {1, 6, 12, " "},                       {1, 6, -1, "bad item"},
      {1, 6, 0, "short key"},       {1, 1, 1, "default"},                  {1, 1, 2, "default"},
  };
  for (const Entry& e : expected) {
    EXPECT_EQ(app_.GetResourceString(e.kind, e.section, e.item, "default"), e.text)
        << e.kind << "," << e.section << "," << e.item;
  }
  // The key of the last line starts with two spaces: characters 1-2 are not hexadecimal.
  EXPECT_EQ(app_.GetResourceString(-1, 1, 0x0600, "none"), "space before key");
  // The second 01060003 counts as an entry of its own although a lookup returns the first.
  EXPECT_EQ(app_.StringTableSize(), 9);
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LanguageTable, StopsAtAnEmptyKeyOrTextKeepingWhatCameBefore) {
  // The first three lines have a key but no text, the last two have no key. Each ends the reading,
  // so the 01060005 line behind it is not reached and its lookup gives the default.
  const QString stoppers[] = {"01060004=\"\"", "01060004=", "01060004 no delimiter", "=\"\"=", "\"\""};
  for (const QString& stopper : stoppers) {
    WriteTable(1033, "title\r\n01060003=\"kept\"\r\n" + stopper + "\r\n01060005=\"after\"\r\n");
    EXPECT_EQ(app_.LoadResourceString(folder(), 1033), 0) << stopper.toStdString();
    EXPECT_EQ(app_.GetResourceString(1, 6, 3, "d"), "kept") << stopper.toStdString();
    EXPECT_EQ(app_.GetResourceString(1, 6, 5, "d"), "d") << stopper.toStdString();
  }
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LanguageTable, FallsBackTo1033AndEmptiesTheTableWhenNothingOpens) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
  // There is no table for 1042 yet, so the one for 1033 is read and the result is still 1.
  EXPECT_EQ(app_.LoadResourceString(folder(), 1042), 1);
  EXPECT_EQ(app_.GetResourceString(1, 5, 0, "d"), "English");

  WriteTable(1042, "title\r\n01050000=\"Korean\"\r\n");
  EXPECT_EQ(app_.LoadResourceString(folder(), 1042), 1);
  // A lookup returns the first entry of a key, so getting the new text also shows that a load
  // replaces the table instead of adding to it.
  EXPECT_EQ(app_.GetResourceString(1, 5, 0, "d"), "Korean");

  // Neither 1042 nor 1033 exists here. Unlike a broken line, which keeps the entries before it,
  // this leaves the table empty.
  EXPECT_EQ(app_.LoadResourceString(folder() + "/missing", 1042), 0);
  EXPECT_EQ(app_.StringTableSize(), 0);
  EXPECT_EQ(app_.GetResourceString(1, 5, 0, "d"), "d");
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LanguageTable, AFolderInPlaceOfTheLanguagesTableFallsBackTo1033) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
  // The path exists but cannot be opened as a file, so a check for existence alone would not lead
  // to the fallback.
  ASSERT_TRUE(QDir(folder()).mkdir("1042.ymq"));
  EXPECT_EQ(app_.LoadResourceString(folder(), 1042), 1);
  EXPECT_EQ(app_.GetResourceString(1, 5, 0, "d"), "English");
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LanguageTable, AFileWithoutLinesShowsTheRoutinesMessage) {
  // An empty file and one of line breaks only both count as having no lines. Two contents through
  // two loaders give the four captions below, in call order.
  for (const QString& content : {QString(), QStringLiteral("\r\n\n\r")}) {
    WriteTable(1033, content);
    EXPECT_EQ(app_.LoadResourceString(folder(), 1033), 0);
    WriteList(content);
    EXPECT_EQ(app_.LoadLanguageList(folder(), 2), 0);
  }
  EXPECT_EQ(messages_.captions(), QStringList({"LoadResourceString", "LoadLanguageList", "LoadResourceString",
                                               "LoadLanguageList"}));
  bool isNumber = false;
  messages_.shown().front().text.toInt(&isNumber);
  // The text has to be a number, but its value is left open here.
  EXPECT_TRUE(isNumber);
  EXPECT_EQ(messages_.shown().front().style, platform::MB_OK);
}

TEST_F(LanguageTable, LanguageListReadsIdNamesAndValues) {
  WriteList(
      "title\r\n"
      "; languages\r\n"
      "0409,English,English,1,0\r\n"
      ",,0412,,Hangul,Korean,  -7,3x,99\r\n"
      "0411,Japanese,Japanese,1\r\n"
      "0407,German,German,1,0\r\n");
  // Commas in a row act as one separator, so the second entry starts at 0412, which is hexadecimal
  // for 1042. Its values are read up to the first character that does not fit, "3x" giving 3, and
  // the surplus 99 is ignored. The Japanese line has one value where two are wanted: it is
  // dropped, and the German line after it is not read.
  EXPECT_EQ(app_.LoadLanguageList(folder(), 2), 0);  // the third line runs out of fields
  const auto& list = app_.LanguageList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Index, 0);
  EXPECT_EQ(list[0]->LanguageId, 1033);
  EXPECT_EQ(list[1]->Index, 1);
  EXPECT_EQ(list[1]->LanguageId, 1042);
  EXPECT_EQ(list[1]->Name, "Hangul");
  EXPECT_EQ(list[1]->SecondName, "Korean");
  EXPECT_EQ(list[1]->Values[0], -7);
  EXPECT_EQ(list[1]->Values[1], 3);
  EXPECT_TRUE(messages_.shown().empty());

  // Loading again appends; a missing file gives 0 without a message.
  EXPECT_EQ(app_.LoadLanguageList(folder() + "/missing", 2), 0);
  app_.ReleaseLanguageList();
  EXPECT_TRUE(app_.LanguageList().empty());
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LanguageTable, ExportsLookUpWithTheDefault) {
  WriteTable(1033, "title\r\n01050000=\"Veltrin Quillet\"\r\n");
  ASSERT_EQ(MyLoadResourceString(folder(), 1033), 1);
  QString out = "unchanged";
  EXPECT_EQ(MyGetResourceString(&out, 1, 5, 0, "d"), 1);
  EXPECT_EQ(out, "Veltrin Quillet");
  EXPECT_EQ(MyGetResourceString(&out, 9, 9, 9, "fallback"), 1);
  EXPECT_EQ(out, "fallback");
  out = "unchanged";
  // With an empty default there is nothing to hand out: the result is 0 and the caller's string
  // keeps its content.
  EXPECT_EQ(MyGetResourceString(&out, 9, 9, 9, QString()), 0);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(MyLoadResourceString(folder() + "/missing", 1033), 0);
}

TEST_F(LanguageTable, ReloadsWhileOtherThreadsLookUp) {
  WriteTable(1033, "title\r\n01050000=\"English\"\r\n");
  WriteTable(1042, "title\r\n01050000=\"Korean\"\r\n");
  ASSERT_EQ(app_.LoadResourceString(folder(), 1033), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> lookups{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const QString text = app_.GetResourceString(1, 5, 0, "default");
        // Both tables hold this key, so "default" would mean that a reader saw the table emptied
        // or half filled during a reload.
        if (text != "English" && text != "Korean") ++bad;
        ++lookups;
      }
    });
  }
  // At least 200 reloads, and more until the readers have made 1000 lookups, so that slow thread
  // starts cannot let the test pass without any overlap.
  for (int i = 0; i < 200 || lookups.load() < 1000; ++i) {
    ASSERT_EQ(app_.LoadResourceString(folder(), i % 2 == 0 ? 1042 : 1033), 1);
  }
  stop = true;
  // The threads use these locals by reference, so they must have ended before the function returns
  // and before the final count is read.
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
