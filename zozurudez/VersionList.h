#pragma once
// The version list that the update server offers and its comparison with the installed
// versions, without windows or network: what the start-up reads from the list's bytes.
//
// One product per line, fields split at '|': name, version, revision, path of its setup
// program on the server (later fields ignored). The list is UTF-8; lines end at LF, a CR
// before it dropped.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zozurudez {

// A longer list is not a version list: its download counts as failed.
inline constexpr qint64 kMaxListBytes = 1024 * 1024;

// One token of `text` from the 1-based `position`: bars at the position are skipped; past
// the end the token is empty and the position stays; otherwise the token runs to the next
// bar (or the end) and the position moves past that bar.
void NextToken(const QString& text, QChar delimiter, QString& token, qsizetype& position);
// Appends the tokens of `text` to `list`, taking tokens while the position is not past the
// end: runs of bars count as one, one trailing bar is ignored, two or more give one empty
// last token, an empty text gives none.
void SplitString(const QString& text, QChar delimiter, QStringList& list);

// A version: the whole text, blanks around it allowed, a finite decimal number with '.'.
std::optional<double> ReadDecimal(const QString& text);

// The installed-version record of a product ("3.0|0.9"), or an empty text when there is
// none. Names come from the server: a name that is not a plain value name of the
// registry (holding a key separator, '=', brackets, control characters, blanks around it)
// matches no record.
using InstalledRecordLookup = std::function<QString(const QString& name)>;
bool IsPlainValueName(const QString& name);

struct Offer {
  QString entry;          // name, a space, version and revision written together
  QByteArray remotePath;  // as the list writes it
};

struct ListError {
  int line = 0;  // 1-based
  QString text;  // one line naming the list line and the field
};

struct VersionListResult {
  std::vector<Offer> offers;      // empty when there is an error
  std::optional<ListError> error; // the line that ended the reading
};

// Reads every line of the list in order and offers the products whose version (or, at an
// equal version, whose revision as UTF-8 bytes) is greater than the installed one.
VersionListResult ReadVersionList(const QByteArray& list, const InstalledRecordLookup& installed);

}  // namespace zozurudez
