#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <charconv>
#include <climits>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr QLatin1String kDwordPrefix("dword:");

// The file as lines, with the sections found in it. Every line keeps its bytes and its
// line end as read, and only a line that a write changes is made again, so that values
// the program never touched (also bytes that are not UTF-8) stay as they were.
struct IniFile {
  struct Line {
    QByteArray bytes;  // without the line end
    QByteArray end;    // "\n", "\r\n", or nothing for a last line without one
    QString text;      // for finding sections and values
  };
  std::vector<Line> lines;
  QByteArray newline = "\n";
  // False when a file is there that could not be read whole: a write must not replace it.
  bool readable = true;

  static Line MakeLine(QByteArray bytes, QByteArray end) {
    QString text = QString::fromUtf8(bytes);
    return Line{std::move(bytes), std::move(end), std::move(text)};
  }

  static IniFile Read(const QString& path) {
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      ini.readable = !file.exists();
      return ini;
    }
    // A registry file is small; a huge one is not ours and reads as empty.
    if (file.size() > 16 * 1024 * 1024) {
      ini.readable = false;
      return ini;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      ini.readable = false;
      return ini;
    }
    qsizetype at = 0;
    bool newlineSeen = false;
    while (at < bytes.size()) {
      qsizetype stop = bytes.indexOf('\n', at);
      QByteArray end;
      if (stop < 0) {
        stop = bytes.size();
      } else {
        end = "\n";
        if (stop > at && bytes[stop - 1] == '\r') {
          --stop;
          end = "\r\n";
        }
        // New lines take the file's own line end.
        if (!newlineSeen) ini.newline = end;
        newlineSeen = true;
      }
      QByteArray line = bytes.mid(at, stop - at);
      at = stop + end.size();
      ini.lines.push_back(MakeLine(std::move(line), std::move(end)));
    }
    return ini;
  }

  QByteArray Bytes() const {
    QByteArray out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out += lines[i].bytes;
      // A line without an end gets one when another follows it; a file that is written
      // from nothing ends with one.
      out += !lines[i].end.isEmpty() || i + 1 == lines.size() ? lines[i].end : newline;
    }
    return out;
  }

  qsizetype Size() const { return static_cast<qsizetype>(lines.size()); }
  const QString& Text(qsizetype i) const { return lines[static_cast<std::size_t>(i)].text; }

  void Insert(qsizetype at, const QString& text) {
    lines.insert(lines.begin() + at, MakeLine(text.toUtf8(), newline));
  }
  void Append(const QString& text) { Insert(Size(), text); }
  void Remove(qsizetype at) { lines.erase(lines.begin() + at); }

  // The section header's key, or nothing for other lines.
  static std::optional<QString> SectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return std::nullopt;
    return Registry::NormalKey(t.mid(1, t.size() - 2));
  }

  // The index of the header line of `key`, or -1.
  qsizetype FindSection(const QString& key) const {
    for (qsizetype i = 0; i < Size(); ++i) {
      const auto section = SectionOf(Text(i));
      if (section && section->compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }

  // One past the last line of the section whose header is at `header`.
  qsizetype SectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < Size() && !SectionOf(Text(i))) ++i;
    return i;
  }

  static bool SplitEntry(const QString& line, QString* name, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    *name = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return !name->isEmpty();
  }

  // The line index of value `name` in the section at `header`, or -1.
  qsizetype FindValue(qsizetype header, const QString& name) const {
    const qsizetype end = SectionEnd(header);
    QString n, v;
    for (qsizetype i = header + 1; i < end; ++i) {
      if (SplitEntry(Text(i), &n, &v) && n.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }

  std::optional<QString> RawValue(const QString& key, const QString& name) const {
    const qsizetype header = FindSection(Registry::NormalKey(key));
    if (header < 0) return std::nullopt;
    const qsizetype at = FindValue(header, name);
    if (at < 0) return std::nullopt;
    QString n, v;
    SplitEntry(Text(at), &n, &v);
    return v;
  }

  // Gives the value line at `at` a new value; the name keeps its bytes and spelling.
  void SetValue(qsizetype at, const QString& raw) {
    Line& line = lines[static_cast<std::size_t>(at)];
    // A byte '=' is never part of a longer UTF-8 sequence, so this is the name's end.
    const qsizetype eq = line.bytes.indexOf('=');
    QByteArray bytes = line.bytes.left(eq).trimmed();
    bytes += '=';
    bytes += raw.toUtf8();
    line = MakeLine(std::move(bytes), std::move(line.end));
  }
};

QString Quote(const QString& value) {
  QString out = QStringLiteral("\"");
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '"': out += QLatin1String("\\\""); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default: out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

std::optional<QString> Unquote(const QString& raw) {
  if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"'))) return std::nullopt;
  QString out;
  const qsizetype end = raw.size() - 1;
  for (qsizetype i = 1; i < end; ++i) {
    const QChar c = raw[i];
    if (c == QLatin1Char('"')) return std::nullopt;  // an unescaped quote inside
    if (c != QLatin1Char('\\')) {
      out += c;
      continue;
    }
    if (++i >= end) return std::nullopt;
    switch (raw[i].unicode()) {
      case '\\': out += QLatin1Char('\\'); break;
      case '"': out += QLatin1Char('"'); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case 't': out += QLatin1Char('\t'); break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::optional<int> ParseDword(const QString& raw) {
  if (!raw.startsWith(kDwordPrefix, Qt::CaseInsensitive)) return std::nullopt;
  const QByteArray digits = raw.mid(kDwordPrefix.size()).toLatin1();
  if (digits.isEmpty()) return std::nullopt;
  long long value = 0;
  const char* first = digits.constData();
  const char* last = first + digits.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

bool StorableKey(const QString& key) {
  return !key.isEmpty() && !key.contains(QLatin1Char('\n')) && !key.contains(QLatin1Char('\r')) &&
         !key.contains(QLatin1Char(']')) && !key.contains(QLatin1Char('['));
}

bool StorableName(const QString& name) {
  const QString t = name.trimmed();
  return !t.isEmpty() && t == name && !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r')) && !name.startsWith(QLatin1Char('[')) &&
         !name.startsWith(QLatin1Char(';')) && !name.startsWith(QLatin1Char('#'));
}

// Applies `change` to the file's lines and writes them back by a temporary file and a
// rename. Another program (the announcer) may write at the same time: a lock file keeps
// each read-change-write whole; without one (an unwritable folder) the write goes ahead
// and fails or not on its own.
template <typename Change>
bool Rewrite(const QString& path, Change change) {
  const QFileInfo info(path);
  QDir().mkpath(info.absolutePath());
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  lock.tryLock(2000);
  IniFile ini = IniFile::Read(path);
  if (!ini.readable || !change(ini)) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray bytes = ini.Bytes();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool SetRaw(const QString& path, const QString& key, const QString& name, const QString& raw) {
  const QString k = Registry::NormalKey(key);
  if (!StorableKey(k) || !StorableName(name)) return false;
  // A value already stored as it is is not written again: the logger stores its version
  // at every start, and a rewrite would sync the file to disk each time.
  if (IniFile::Read(path).RawValue(k, name) == raw) return true;
  return Rewrite(path, [&](IniFile& ini) {
    qsizetype header = ini.FindSection(k);
    if (header < 0) {
      ini.Append(QLatin1Char('[') + k + QLatin1Char(']'));
      header = ini.Size() - 1;
    }
    const qsizetype at = ini.FindValue(header, name);
    if (at >= 0) {
      ini.SetValue(at, raw);
    } else {
      // After the section's last line that is not blank, so the blank lines that part
      // sections stay between them.
      qsizetype end = ini.SectionEnd(header);
      while (end > header + 1 && ini.Text(end - 1).trimmed().isEmpty()) --end;
      ini.Insert(end, name + QLatin1Char('=') + raw);
    }
    return true;
  });
}

}  // namespace

QString Registry::DefaultPath() {
  const QString moved = qEnvironmentVariable("VELTRIN_REGISTRY");
  if (!moved.isEmpty()) return moved;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/Veltrin/registry.ini");
}

Registry::Registry(QString path) : path_(std::move(path)) {}

QString Registry::NormalKey(const QString& key) {
  qsizetype first = 0;
  qsizetype last = key.size();
  auto outer = [](QChar c) { return c == QLatin1Char('\\') || c.isSpace(); };
  while (first < last && outer(key[first])) ++first;
  while (last > first && outer(key[last - 1])) --last;
  return key.mid(first, last - first);
}

bool Registry::KeyExists(const QString& key) const {
  const QString k = NormalKey(key);
  return !k.isEmpty() && IniFile::Read(path_).FindSection(k) >= 0;
}

bool Registry::CreateKey(const QString& key) {
  const QString k = NormalKey(key);
  if (!StorableKey(k)) return false;
  if (KeyExists(k)) return true;
  return Rewrite(path_, [&](IniFile& ini) {
    if (ini.FindSection(k) < 0) ini.Append(QLatin1Char('[') + k + QLatin1Char(']'));
    return true;
  });
}

std::optional<QString> Registry::ReadString(const QString& key, const QString& name) const {
  const auto raw = IniFile::Read(path_).RawValue(key, name);
  if (!raw) return std::nullopt;
  return Unquote(*raw);
}

std::optional<int> Registry::ReadInt(const QString& key, const QString& name) const {
  const auto raw = IniFile::Read(path_).RawValue(key, name);
  if (!raw) return std::nullopt;
  return ParseDword(*raw);
}

std::vector<QString> Registry::ValueNames(const QString& key) const {
  std::vector<QString> names;
  const IniFile ini = IniFile::Read(path_);
  const qsizetype header = ini.FindSection(NormalKey(key));
  if (header < 0) return names;
  const qsizetype end = ini.SectionEnd(header);
  QString n, v;
  for (qsizetype i = header + 1; i < end; ++i) {
    if (IniFile::SplitEntry(ini.Text(i), &n, &v)) names.push_back(n);
  }
  return names;
}

bool Registry::WriteString(const QString& key, const QString& name, const QString& value) {
  return SetRaw(path_, key, name, Quote(value));
}

bool Registry::WriteInt(const QString& key, const QString& name, int value) {
  return SetRaw(path_, key, name, kDwordPrefix + QString::number(value));
}

bool Registry::DeleteValue(const QString& key, const QString& name) {
  const QString k = NormalKey(key);
  if (!StorableKey(k)) return false;
  return Rewrite(path_, [&](IniFile& ini) {
    const qsizetype header = ini.FindSection(k);
    if (header < 0) return false;
    const qsizetype at = ini.FindValue(header, name);
    if (at < 0) return false;
    ini.Remove(at);
    return true;
  });
}

}  // namespace platform
