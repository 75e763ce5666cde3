/*
 * Checks the tokenizer for list texts and the helpers that turn its tokens into numbers and file
 * texts. A tokenizer keeps one position in its text, and each call to Next moves it on, by the
 * delimiters given at construction or by others passed for that call. An empty token is the only
 * sign of the end, so callers loop until they get one. Keys cut out this way go to the splitter
 * and the hexadecimal converter, whose failure value is -1, while a file that cannot be read gives
 * an empty optional.
 */
#include "platform/ListTokenizer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tools/testsupport/TestFiles.h"

namespace {

// Collects tokens until the empty one that marks the end. This works because a run of delimiters
// never yields an empty token of its own: ",a,,b," gives a and b and only then the empty one.
QStringList AllTokens(const QString& text, const QString& delimiters) {
  platform::ListTokenizer tokenizer(text, delimiters);
  QStringList tokens;
  for (;;) {
    const QStringView token = tokenizer.Next();
    if (token.isEmpty()) break;
    // The token is a view that owns no characters, so the list takes a copy.
    tokens << token.toString();
  }
  EXPECT_TRUE(tokenizer.Finished());
  return tokens;
}

struct TokenCase {
  const char* name;
  QString text;
  QString delimiters;
  QStringList tokens;
};

TEST(ListTokenizer, SplitsAtRunsOfDelimiters) {
  const TokenCase cases[] = {
      {"empty text", "", ",", {}},
      {"only delimiters", ",,,", ",", {}},
      {"leading and trailing", ",a,,b,", ",", {"a", "b"}},
      {"run of commas is one", "a,,,b", ",", {"a", "b"}},
      {"CRLF and LF lines", "title\r\nx\n\ny\r\n", "\r\n", {"title", "x", "y"}},
      {"spaces belong to tokens", " a , b ", ",", {" a ", " b "}},
      {"several delimiter kinds", "=\"key=\"text\"", "=\"", {"key", "text"}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(AllTokens(c.text, c.delimiters), c.tokens) << c.name;
  }
}

// Reading the last token does not finish the tokenizer, although no text is left. The next call
// finds the end, returns an empty token and sets Finished; only the call after that throws.
TEST(ListTokenizer, AskingPastTheEndThrows) {
  platform::ListTokenizer tokenizer(u"a", u",");
  EXPECT_EQ(tokenizer.Next(), u"a");
  EXPECT_FALSE(tokenizer.Finished());
  EXPECT_TRUE(tokenizer.Next().isEmpty());
  EXPECT_TRUE(tokenizer.Finished());
  EXPECT_THROW(tokenizer.Next(), platform::TokenizerExhausted);
}

TEST(ListTokenizer, OtherDelimitersContinueFromTheSamePosition) {
  // A string-table line: the key ends at the first '=' or quote; the text starts after
  // that one character, skips quotes and runs to the next quote.
  platform::ListTokenizer tokenizer(u"0106000C = \"Mean\"", u"=\"");
  // The space before '=' stays in the key, nine characters in all, because only '=' and the quote
  // end it.
  EXPECT_EQ(tokenizer.Next(), u"0106000C ");
  // Reading goes on just past the '='. With the quote as sole delimiter the space between '=' and
  // the quote is a token by itself, so a caller has to read once more to reach Mean.
  EXPECT_EQ(tokenizer.Next(u"\""), u" ");
}

// A character that is no hexadecimal digit, a space or a sign included, gives -1, which FFFFFFFF
// gives as well, so the two cannot be told apart. Only the low 32 bits remain of longer texts:
// 123456789 loses its leading 1. 0412 is 4 * 256 + 18 = 1042.
TEST(HexStringToInteger, ConvertsLikeTheLists) {
  const struct {
    QString text;
    int value;
  } cases[] = {
      {"", 0},          {"0A", 10},        {"0a", 10},  {"0G", -1},        {"FFFFFFFF", -1},
      {"7fffffff", 0x7FFFFFFF}, {"123456789", 0x23456789}, {"0412", 1042}, {" 1", -1}, {"-1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::HexStringToInteger(c.text), c.value) << c.text.toStdString();
}

// 0A14012F splits into 0A, 14 and 012F, that is 10, 20 and 303. Parts the key is too short for are
// 0, a short last part is read as it is (03 gives 3), and characters after the eighth are ignored,
// such as the space the tokenizer leaves on a key.
TEST(SplitListKey, TakesTwoTwoAndFourCharacters) {
  const struct {
    QString key;
    int kind, section, item;
  } cases[] = {
      {"01060003", 1, 6, 3},   {"0A14012F", 10, 20, 303}, {"010600XY", 1, 6, -1}, {"0106", 1, 6, 0},
      {"010603", 1, 6, 3},     {"01", 1, 0, 0},           {"", 0, 0, 0},          {"0106000CFF", 1, 6, 12},
      {"0106000C ", 1, 6, 12},
  };
  for (const auto& c : cases) {
    const platform::ListKey k = platform::SplitListKey(c.key);
    EXPECT_EQ(k.Kind, c.kind) << c.key.toStdString();
    EXPECT_EQ(k.Section, c.section) << c.key.toStdString();
    EXPECT_EQ(k.Item, c.item) << c.key.toStdString();
  }
}

TEST(ReadUtf16File, ReadsExactContentAndDropsAnOddByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("list.txt");
  // The length is given because the text holds a zero byte, which would end a C string. The bytes
  // AC D5 are the low and high half of U+D5AC, the byte order mark stays in the result as U+FEFF,
  // and the seventh byte, Z, has no partner and is dropped.
  testsupport::WriteBytes(path, QByteArray("\xFF\xFE" "A\0\xAC\xD5" "Z", 7));
  const std::optional<QString> text = platform::ReadUtf16File(path);
  // Stops the test here on failure, since the next line dereferences the optional.
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, QStringView(u"\uFEFFA\uD5AC").toString());
  EXPECT_FALSE(platform::ReadUtf16File(dir.filePath("missing.txt")).has_value());
}

// A folder bearing a file's name gives the same empty optional as a missing file, not an empty
// text.
TEST(ReadUtf16File, AFolderCannotBeOpenedAsAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("1042.ymq"));
  EXPECT_FALSE(platform::ReadUtf16File(dir.filePath("1042.ymq")).has_value());
}

TEST(NativeSeparators, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(platform::NativeSeparators(QStringLiteral("\\Skin\\Box.bmp")), QStringLiteral("/Skin/Box.bmp"));
}

}  // namespace
