#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <charconv>
#include <climits>

namespace platform {
namespace {

constexpr QLatin1String kDwordPrefix("dword:");

// The file as lines, with the sections found in it. Lines are kept as read, so that a
// write changes only the line of its value.
struct IniFile {
  QStringList lines;

  static IniFile Read(const QString& path) {
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ini;
    // A registry file is small; a huge one is not ours and reads as empty.
    if (file.size() > 16 * 1024 * 1024) return ini;
    const QString text = QString::fromUtf8(file.readAll());
    ini.lines = text.split(QLatin1Char('\n'));
    for (QString& line : ini.lines) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    while (!ini.lines.isEmpty() && ini.lines.back().isEmpty()) ini.lines.removeLast();
    return ini;
  }

  // The section header's key, or nothing for other lines.
  static std::optional<QString> SectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return std::nullopt;
    return Registry::NormalKey(t.mid(1, t.size() - 2));
  }

  // The index of the header line of `key`, or -1.
  qsizetype FindSection(const QString& key) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const auto section = SectionOf(lines[i]);
      if (section && section->compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }

  // One past the last line of the section whose header is at `header`.
  qsizetype SectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < lines.size() && !SectionOf(lines[i])) ++i;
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
      if (SplitEntry(lines[i], &n, &v) && n.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
  }

  std::optional<QString> RawValue(const QString& key, const QString& name) const {
    const qsizetype header = FindSection(Registry::NormalKey(key));
    if (header < 0) return std::nullopt;
    const qsizetype at = FindValue(header, name);
    if (at < 0) return std::nullopt;
    QString n, v;
    SplitEntry(lines[at], &n, &v);
    return v;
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
  if (!change(ini)) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray bytes = (ini.lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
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
      ini.lines.append(QLatin1Char('[') + k + QLatin1Char(']'));
      header = ini.lines.size() - 1;
    }
    const qsizetype at = ini.FindValue(header, name);
    if (at >= 0) {
      // The value keeps the spelling of its name.
      QString stored, old;
      IniFile::SplitEntry(ini.lines[at], &stored, &old);
      ini.lines[at] = stored + QLatin1Char('=') + raw;
    } else {
      ini.lines.insert(ini.SectionEnd(header), name + QLatin1Char('=') + raw);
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
    if (ini.FindSection(k) < 0) ini.lines.append(QLatin1Char('[') + k + QLatin1Char(']'));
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
    if (IniFile::SplitEntry(ini.lines[i], &n, &v)) names.push_back(n);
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
    ini.lines.removeAt(at);
    return true;
  });
}

}  // namespace platform
