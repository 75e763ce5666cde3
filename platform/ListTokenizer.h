#pragma once
// The reader of the configuration lists: UTF-16 text files split into lines and fields
// by one tokenizer, with the hexadecimal conversion that every list shares.
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

namespace platform {

// Raised when a finished tokenizer is asked for one more token. The list loaders let it
// reach their error path; the ones that check every token for emptiness never see it.
class TokenizerExhausted : public std::runtime_error {
 public:
  TokenizerExhausted() : std::runtime_error("tokenizer asked past its end") {}
};

// From the position: skip delimiter characters, take the run of non-delimiters as the
// token and move past the one delimiter that ended it. At the end of the text the token
// is empty and the tokenizer is finished.
class ListTokenizer {
 public:
  ListTokenizer(QStringView text, QStringView delimiters) : text_(text), delimiters_(delimiters) {}

  QStringView Next() { return Next(delimiters_); }
  // The next token with other delimiters, from the same position.
  QStringView Next(QStringView delimiters);

  bool Finished() const { return finished_; }
  qsizetype Position() const { return position_; }

 private:
  QStringView text_;
  QStringView delimiters_;
  qsizetype position_ = 0;
  bool finished_ = false;
};

// Hexadecimal text to int: 0-9, A-F, a-f; the result wraps in 32-bit two's complement
// (FFFFFFFF gives -1); any other character gives -1; the empty text gives 0.
int HexStringToInteger(QStringView text);

// A list key "KKSSIIII": characters 1-2, 3-4 and 5-8, each through HexStringToInteger;
// a part the key is too short to reach gives 0; characters after the eighth are ignored.
struct ListKey {
  int Kind = 0;
  int Section = 0;
  int Item = 0;
};
ListKey SplitListKey(QStringView key);

// Calls `onDataLine(line)` for every data line of a list text: the first line is
// skipped, lines break at CR and LF (empty lines vanish), ";" starts a comment. Returns
// false when `onDataLine` stops the walk by returning false. A text without any line
// throws TokenizerExhausted, as asking past the end of the lines does.
template <typename OnLine>
bool ForEachDataLine(QStringView text, OnLine&& onDataLine) {
  ListTokenizer lines(text, u"\r\n");
  lines.Next();
  for (;;) {
    const QStringView line = lines.Next();
    if (line.isEmpty()) return true;
    if (line.front() == QLatin1Char(';')) continue;
    if (!onDataLine(line)) return false;
  }
}

// One line of a language string table, `KKSSIIII="TEXT"`: the key runs to the first
// '=' or quote; the text starts after that one character, skips quotes and runs to the
// next quote. Empty when the key or the text comes out empty (the load stops there).
struct StringTableLine {
  QStringView Key;
  QStringView Text;
};
std::optional<StringTableLine> SplitStringTableLine(QStringView line);

// The text of a string-table entry with its escapes: '`' is a tab, '|' a line feed.
QString UnescapeTableText(QStringView text);

// One line of a language list, `HEXID,NAME,SECONDNAME,V1,...,VN`, with `count` (at most
// 8) decimal values. Empty when the line runs out of fields before the last value.
struct LanguageListLine {
  QStringView HexId;
  QStringView Name;
  QStringView SecondName;
  int Values[8] = {};
};
std::optional<LanguageListLine> SplitLanguageListLine(QStringView line, int count);

// Reads a whole file as UTF-16 little-endian text, taken as exactly its content (an odd
// last byte is dropped). Empty when the file cannot be opened, a folder among them; a read
// failure after the open throws std::system_error with errno.
std::optional<QString> ReadUtf16File(const QString& path);

// Converts a list's path field, written with backslashes, to this system's separators.
QString NativeSeparators(QString path);

}  // namespace platform
