// Splitting at bars, reading the version list against the installed versions, and what
// the list may throw at the reader.
#include <QMap>

#include <gtest/gtest.h>

#include "zozurudez/VersionList.h"

namespace {

using namespace zozurudez;

// A run of bars before a token is skipped, but the end of the text is treated differently. After
// "a" in "a|" nothing is left, so no token follows; in "a||" one bar is left, and it yields one
// empty token. That is also why "|" alone gives a single empty token and the empty text gives
// none.
TEST(SplitString, TokensFollowTheBarRules) {
  struct Case {
    const char* text;
    QStringList tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"Quillet|3.1|0.1|pub/CD/setup.exe", {"Quillet", "3.1", "0.1", "pub/CD/setup.exe"}},
      {"|a|b", {"a", "b"}},            // leading bar
      {"|||a", {"a"}},                 // leading run
      {"a||b", {"a", "b"}},            // a run counts as one separator
      {"a|||||b", {"a", "b"}},
      {"a|", {"a"}},                   // one trailing bar is ignored
      {"a||", {"a", ""}},              // two trailing bars: one empty last token
      {"a||||", {"a", ""}},
      {"|", {""}},
      {"||", {""}},
      {" a | b ", {" a ", " b "}},     // blanks belong to the tokens
  };
  for (const Case& c : cases) {
    // The list starts with an entry to show that SplitString appends to what the caller passes and
    // does not clear it.
    QStringList tokens{"kept"};
    SplitString(QString::fromUtf8(c.text), QLatin1Char('|'), tokens);
    EXPECT_EQ(tokens, QStringList{"kept"} + c.tokens) << c.text;
  }
}

// Positions count from 1, and a call ends just past the bar that closed its token. In "a||b" the
// first call returns "a" and position 3, the second bar; the next call skips that bar, returns "b"
// and ends at 5, one past the last character. On the empty text the position stays at 1.
TEST(NextToken, MovesPastTheBarOrStaysPastTheEnd) {
  struct Case {
    const char* text;
    qsizetype from;
    const char* token;
    qsizetype to;
  };
  const Case cases[] = {
      {"a||b", 1, "a", 3}, {"a||b", 3, "b", 5}, {"a||", 3, "", 4}, {"", 1, "", 1}, {"ab", 1, "ab", 3},
      {"ab|c", 2, "b", 4},
  };
  for (const Case& c : cases) {
    // The old value must be replaced even when the result is an empty token.
    QString token = QStringLiteral("old");
    qsizetype position = c.from;
    NextToken(QString::fromUtf8(c.text), QLatin1Char('|'), token, position);
    EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.text << " from " << c.from;
    EXPECT_EQ(position, c.to) << c.text << " from " << c.from;
  }
}

// Blanks and tabs around the number are allowed, but everything else must belong to it. A decimal
// comma, hexadecimal, infinities, NaN and a value too large for a double, such as 1e999, all give
// no value.
TEST(ReadDecimal, OnlyAWholeFiniteNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"3.1", 3.1},     {" 3.10 ", 3.1}, {"3", 3.0},          {"-2.5", -2.5},   {"+1", 1.0},
      {"1e3", 1000.0},  {"\t7\t", 7.0},  {"", std::nullopt},  {"  ", std::nullopt},
      {"3,1", std::nullopt},  {"1.2.3", std::nullopt}, {"inf", std::nullopt}, {"-Infinity", std::nullopt},
      {"nan", std::nullopt},  {"NAN(1)", std::nullopt}, {"1e999", std::nullopt}, {"3.1x", std::nullopt},
      {"0x10", std::nullopt}, {"x3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The installed records of the tests: a lookup that answers every name it holds, so that
// only the reader's own check keeps names with separators out.
InstalledRecordLookup Records(QMap<QString, QString> records) {
  // The lambda keeps its own copy of the map. A name it does not hold gives an empty string, so an
  // unknown product and one with an empty record look the same to the reader.
  return [records](const QString& name) { return records.value(name); };
}

// Each record is version, bar, revision. The last three have 0|0, so a list line with 9|9 would be
// offered if the reader looked such a name up without checking it first.
const InstalledRecordLookup kInstalled = Records({
    {"Quillet", "3.0|0.9"},
    {"Hobby", "2.5|b"},
    {"NoRev", "3.0"},
    {"BadInst", "x|1"},
    {"Empty", ""},
    {"Q\\x", "0|0"},
    {"Q=x", "0|0"},
    {" Quillet", "0|0"},
});

// Versions compare as numbers; only when they are equal does the revision decide, and it compares
// as text. The offer keeps the spelling of the list, so 2.50 with revision c becomes "Hobby
// 2.50c".
TEST(ReadVersionList, OffersWhatIsNewer) {
  struct Case {
    const char* name;
    QByteArray list;
    std::vector<std::pair<QString, QByteArray>> offers;
  };
  // Against Hobby 2.5|b, 2.50|c is newer by its revision and 2.5000|a is not. In the UTF-8 case
  // the first byte 0xC3 sorts after "b" (0x62), while "B" (0x42) sorts before it. A line is read
  // only as far as needed: "Quillet|2.9" has no revision or path, yet it is no error because 2.9
  // is already older than 3.0.
  const Case cases[] = {
      {"newer version", "Quillet|3.1|0.1|pub/CD/setup.exe\n", {{"Quillet 3.10.1", "pub/CD/setup.exe"}}},
      {"equal version, smaller revision as text", "Quillet|3.0|0.10|p\n", {}},
      {"equal version, greater revision", "Quillet|3.0|0.91|p", {{"Quillet 3.00.91", "p"}}},
      {"equal version and revision", "Quillet|3.00|0.9|p", {}},
      {"3.1 and 3.10 are equal: the revision decides", "Hobby|2.50|c|p\nHobby|2.5000|a|q", {{"Hobby 2.50c", "p"}}},
      {"an empty field vanishes", "Quillet||3.1|0.1|p|ignored", {{"Quillet 3.10.1", "p"}}},
      {"last line followed by an empty line", "Quillet|3.1|0.1|p\n\n", {{"Quillet 3.10.1", "p"}}},
      {"CR LF line ends", "Quillet|3.1|0.1|p\r\nHobby|2.6|a|q\r\n", {{"Quillet 3.10.1", "p"}, {"Hobby 2.6a", "q"}}},
      {"LF line ends, no last LF", "Hobby|2.6|a|q\nQuillet|3.1|0.1|p", {{"Hobby 2.6a", "q"}, {"Quillet 3.10.1", "p"}}},
      {"installed is newer: the rest of the line is not used", "Quillet|2.9\nQuillet|1|", {}},
      {"skipped: unknown, one field, empty record", "Nobody|9|9|p\nQuillet\n\n|||\nEmpty|9|9|p", {}},
      {"names with a separator match no record", "Q\\x|9|9|p\nQ=x|9|9|p\n Quillet|9|9|p", {}},
      {"revisions compare as UTF-8 bytes", "Hobby|2.5|\xC3\xA9|p\nHobby|2.5|B|q", {{"Hobby 2.5\xC3\xA9", "p"}}},
      {"record without revision is fine when the version decides", "NoRev|3.1|1|p", {{"NoRev 3.11", "p"}}},
      {"the path is kept as written", "Quillet|4|1|/pub/my setup%.exe", {{"Quillet 41", "/pub/my setup%.exe"}}},
  };
  for (const Case& c : cases) {
    const VersionListResult result = ReadVersionList(c.list, kInstalled);
    EXPECT_FALSE(result.error.has_value()) << c.name << ": " << result.error.value_or(ListError{}).text.toStdString();
    std::vector<std::pair<QString, QByteArray>> offers;
    // Offers are reduced to pairs so that content and order can be compared in one step.
    for (const Offer& o : result.offers) offers.emplace_back(o.entry, o.remotePath);
    EXPECT_EQ(offers, c.offers) << c.name;
  }
}

// One bad line discards the whole list, including good offers from the lines before it, and the
// error names the first bad line.
TEST(ReadVersionList, ABadLineEndsTheReadingAndOffersNothing) {
  struct Case {
    QByteArray list;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"Quillet|abc|1|p", 1, "field 2 (version) \"abc\" is not a decimal number"},
      {"Hobby|2.6|x|p\nQuillet|3,1|1|p\nHobby|2.7|y|q", 2, "line 2: field 2 (version) \"3,1\""},
      {"Quillet|inf|1|p", 1, "field 2"},
      {"Quillet|nan|1|p", 1, "field 2"},
      {"Quillet|1.2.3|1|p", 1, "field 2"},
      {"Quillet| |1|p", 1, "field 2"},
      {"Quillet|1e999|1|p", 1, "field 2"},
      {"\n\nBadInst|1|1|p", 3, "installed version \"x\" of \"BadInst\""},
      {"Quillet|3.0", 1, "field 3 (revision) is missing"},
      {"NoRev|3.0|1|p", 1, "installed record \"3.0\" of \"NoRev\" has no revision"},
      {"Quillet|3.1", 1, "field 3 (revision) is missing"},
      {"Quillet|3.1|0.1", 1, "field 4 (setup program path) is missing"},
      {"Quillet|3.1|0.1|", 1, "field 4"},  // one trailing bar: no fourth field
      {"Hobby|2.6|a|q\r\nQuillet|3.0|0.95\r\n", 2, "field 4"},
  };
  for (const Case& c : cases) {
    const VersionListResult result = ReadVersionList(c.list, kInstalled);
    ASSERT_TRUE(result.error.has_value()) << c.list.toStdString();
    EXPECT_EQ(result.error->line, c.line) << c.list.toStdString();
    EXPECT_TRUE(result.error->text.contains(QString::fromUtf8(c.says))) << result.error->text.toStdString();
    EXPECT_TRUE(result.error->text.startsWith(QStringLiteral("ApplicationVersion.txt, line ")));
    EXPECT_FALSE(result.error->text.contains(QLatin1Char('\n')));
    EXPECT_TRUE(result.offers.empty()) << c.list.toStdString();
  }
}

// Odd input must neither stop the reader nor produce false offers; the number of offers is what
// each case checks.
TEST(ReadVersionList, SurvivesHostileLists) {
  const auto everything = Records({{"Quillet", "3.0|0.9"}});
  QByteArray allBytes;
  for (int round = 0; round < 4; ++round) {
    // As 7 has no common factor with 256, each round holds every byte value once in a scattered
    // order; the round number shifts them, which changes the neighbours of bars and line ends.
    for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>((b * 7 + round) & 0xFF));
  }
  QByteArray manyLines;
  // Version 3.1 beats 3.0 on every line, so the revision k plays no part and all 10,000 lines are
  // offered; repeated names are not merged.
  for (int k = 0; k < 10000; ++k) manyLines += "Quillet|3.1|" + QByteArray::number(k) + "|pub/s" + QByteArray::number(k) + "\n";
  const QByteArray longField(100 * 1024, 'A');
  struct Case {
    const char* name;
    QByteArray list;
    std::size_t offers;
  };
  // The NUL case needs its length of 36 spelled out, or the array would end at the first NUL. Its
  // first line names "Quillet" plus a NUL, which matches no record; the second has a NUL only in
  // later fields and is offered.
  const Case cases[] = {
      {"empty", "", 0},
      {"only bars and blank lines", "|\n||\n\n\r\n|||||\n   \n", 0},
      {"binary bytes", allBytes, 0},
      {"NUL bytes", QByteArray("Quillet\0|3.1|0.1|p\nQuillet|3.1|\0|p\0x", 36), 1},
      {"a 100 kB line", "Quillet|3.1|" + longField + "|" + longField, 1},
      {"a 100 kB name", longField + "|9|9|p", 0},
      {"10,000 lines", manyLines, 10000},
  };
  for (const Case& c : cases) {
    const VersionListResult result = ReadVersionList(c.list, everything);
    EXPECT_EQ(result.offers.size(), c.offers) << c.name;
  }
  // A NUL inside a field is kept as it was written, for the download to refuse.
  const VersionListResult withNul = ReadVersionList(QByteArray("Quillet|3.1|1|a\0b", 17), everything);
  // The count is asserted first because the next line reads the first offer.
  ASSERT_EQ(withNul.offers.size(), 1u);
  EXPECT_EQ(withNul.offers[0].remotePath, QByteArray("a\0b", 3));
}

}  // namespace
