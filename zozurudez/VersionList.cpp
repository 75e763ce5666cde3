/*
 * Turns the bytes of the version list into offers: a line is cut into fields, its name is looked
 * up among the installed records, and the versions are compared as numbers, then at a tie the
 * revisions as bytes. SplitString drives NextToken, which hands the 1-based position on from one
 * call to the next. Lines with fewer than two fields or without an installed record are passed
 * over before their version is read, so a bad number there is no error. A bad line of an installed
 * product ends the reading and drops the offers of earlier lines.
 */
#include "zozurudez/VersionList.h"

#include <cmath>

#include "platform/Numbers.h"

namespace zozurudez {
namespace {

constexpr QChar kBar = QLatin1Char('|');
constexpr qsizetype kShownChars = 40;

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// A field of the list as an error message may quote it: one line, not too long.
QString Shown(const QString& field) {
  QString out;
  for (QChar c : field.left(kShownChars)) out += IsControl(c) ? QLatin1Char('?') : c;
  if (field.size() > kShownChars) out += QStringLiteral("...");
  return QLatin1Char('"') + out + QLatin1Char('"');
}

ListError ErrorAt(int line, const QString& what) {
  return {line, QStringLiteral("ApplicationVersion.txt, line %1: %2.").arg(line).arg(what)};
}

}  // namespace

void NextToken(const QString& text, QChar delimiter, QString& token, qsizetype& position) {
  const qsizetype length = text.size();
  // A position below 1 counts as 1, so the index `at - 1` cannot go below zero.
  qsizetype at = std::max<qsizetype>(position, 1);
  while (at <= length && text[at - 1] == delimiter) ++at;
  if (at > length) {
    token.clear();
    position = at;
    return;
  }
  const qsizetype bar = text.indexOf(delimiter, at - 1);  // 0-based, or -1
  const qsizetype end = bar < 0 ? length : bar;            // 0-based one past the token
  token = text.mid(at - 1, end - (at - 1));
  // In "a|b" the first call finds the bar at index 1 and moves to position 3, where "b" starts;
  // the second finds none and moves to 4, one past the length, which ends SplitString's loop.
  position = bar < 0 ? length + 1 : bar + 2;
}

void SplitString(const QString& text, QChar delimiter, QStringList& list) {
  qsizetype position = 1;
  QString token;
  while (position <= text.size()) {
    NextToken(text, delimiter, token, position);
    list.append(token);
  }
}

std::optional<double> ReadDecimal(const QString& text) {
  const QString field = text.trimmed();
  if (field.isEmpty()) return std::nullopt;
  qsizetype used = 0;
  const double value = platform::StrToDouble(field, &used);
  // Text left over after the number fails the whole field, and so does an infinity or a NaN, which
  // would upset the comparison.
  if (used != field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsPlainValueName(const QString& name) {
  if (name.isEmpty() || name.trimmed() != name) return false;
  if (name.startsWith(QLatin1Char(';')) || name.startsWith(QLatin1Char('#'))) return false;
  for (QChar c : name) {
    if (IsControl(c) || c == QLatin1Char('\\') || c == QLatin1Char('=') || c == QLatin1Char('[') ||
        c == QLatin1Char(']')) {
      return false;
    }
  }
  return true;
}

VersionListResult ReadVersionList(const QByteArray& list, const InstalledRecordLookup& installed) {
  VersionListResult result;
  const QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n'));
  auto fail = [&result](int line, const QString& what) {
    result.offers.clear();
    result.error = ErrorAt(line, what);
    return result;
  };
  for (qsizetype k = 0; k < lines.size(); ++k) {
    const int number = static_cast<int>(k + 1);
    QString line = lines[k];
    // Left in place, the CR would become the end of the last field, and the FTP client refuses a
    // path that holds a control character.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);

    QStringList fields;
    // Runs of bars count as one, so an empty field does not keep its place: "Q||1|x" reads as the
    // three fields "Q", "1" and "x".
    SplitString(line, kBar, fields);
    if (fields.size() < 2) continue;
    const QString& name = fields[0];
    const QString record = IsPlainValueName(name) ? installed(name) : QString();
    if (record.isEmpty()) continue;
    QStringList installedFields;
    SplitString(record, kBar, installedFields);  // a non-empty text gives at least one token

    const auto version = ReadDecimal(fields[1]);
    if (!version) return fail(number, QStringLiteral("field 2 (version) %1 is not a decimal number").arg(Shown(fields[1])));
    const auto installedVersion = ReadDecimal(installedFields[0]);
    if (!installedVersion) {
      return fail(number, QStringLiteral("the installed version %1 of %2 is not a decimal number")
                              .arg(Shown(installedFields[0]), Shown(name)));
    }

    // Compared as numbers, 3.10 equals 3.1 and the revision decides, while 3.9 is greater than
    // 3.10.
    bool offered = *version > *installedVersion;
    if (!offered && *version == *installedVersion) {
      if (fields.size() < 3) return fail(number, QStringLiteral("field 3 (revision) is missing"));
      if (installedFields.size() < 2) {
        return fail(number, QStringLiteral("the installed record %1 of %2 has no revision").arg(Shown(record), Shown(name)));
      }
      // Ordinal: byte by byte, and a text that is a prefix of the other is the smaller.
      offered = fields[2].toUtf8() > installedFields[1].toUtf8();
    }
    if (!offered) continue;
    // A greater version comes here without its revision having been looked at, and the entry below
    // needs that field.
    if (fields.size() < 3) return fail(number, QStringLiteral("field 3 (revision) is missing"));
    if (fields.size() < 4) return fail(number, QStringLiteral("field 4 (setup program path) is missing"));
    result.offers.push_back({name + QLatin1Char(' ') + fields[1] + fields[2], fields[3].toUtf8()});
  }
  return result;
}

}  // namespace zozurudez
