#include "zozurudez/AnnouncerSettings.h"

#include <QHash>

#include <memory>

#include "platform/Numbers.h"

namespace zozurudez {
namespace {

constexpr int kMaxFileNameBytes = 255;
constexpr qsizetype kMaxKeptExtension = 16;

std::optional<int> ReadPort(const QString& text) {
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (QChar c : text) {
    if (!c.isDigit() || c.unicode() > 0x7F) return std::nullopt;
  }
  const int port = text.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Cuts `text` to at most `bytes` UTF-8 bytes at a character boundary.
QString CutUtf8(const QString& text, int bytes) {
  QString out;
  int used = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype step = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString piece = text.mid(i, step);
    const int size = static_cast<int>(piece.toUtf8().size());
    if (used + size > bytes) break;
    out += piece;
    used += size;
    i += step;
  }
  return out;
}

}  // namespace

int LanguageIdFor(const QLocale& locale) {
  return locale.language() == QLocale::Korean && locale.territory() == QLocale::SouthKorea ? 1042
                                                                                          : kDefaultLanguageId;
}

int SystemLanguageId() { return LanguageIdFor(QLocale::system()); }

MessageTexts DefaultMessageTexts() {
  return {QStringLiteral("Veltrin Zozurudez"),
          QStringLiteral("You have to download and save the new version of software.,Then you close the running "
                         "software and setup the program. PLEASE DOUBLE-CLICK."),
          QStringLiteral("It is completed to download.")};
}

QString MessageKey(int languageId) { return kSettingsKey + QLatin1Char('\\') + platform::Format(u"%4d", languageId); }

MessageTexts LoadMessageTexts(const platform::Registry& registry, int languageId) {
  QString key = MessageKey(languageId);
  if (!registry.KeyExists(key)) key = MessageKey(kDefaultLanguageId);
  if (!registry.KeyExists(key)) return DefaultMessageTexts();
  auto read = [&](const char* name) { return registry.ReadString(key, QString::fromLatin1(name)).value_or(QString()); };
  return {read("Message1"), read("Message2"), read("Message3")};
}

std::optional<HostAndPort> ParseServerHost(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  HostAndPort result;
  QString portText;
  if (t.startsWith(QLatin1Char('['))) {
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 2) return std::nullopt;
    result.host = t.left(close + 1);
    const QString rest = t.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
      portText = rest.mid(1);
      if (portText.isEmpty()) return std::nullopt;
    }
  } else if (t.count(QLatin1Char(':')) == 1) {
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    result.host = t.left(colon);
    portText = t.mid(colon + 1);
    if (portText.isEmpty()) return std::nullopt;
  } else if (t.contains(QLatin1Char(':'))) {
    return std::nullopt;  // an IPv6 address needs its brackets when a port may follow
  } else {
    result.host = t;
  }
  if (result.host.isEmpty()) return std::nullopt;
  for (QChar c : result.host) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('@') ||
        c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
      return std::nullopt;
    }
  }
  if (!portText.isEmpty()) {
    const auto port = ReadPort(portText);
    if (!port) return std::nullopt;
    result.port = *port;
  }
  return result;
}

std::optional<ServerSettings> LoadServerSettings(const platform::Registry& registry) {
  const auto address = ParseServerHost(registry.ReadString(kSettingsKey, QStringLiteral("UpdateServerHost")).value_or(QString()));
  if (!address) return std::nullopt;
  ServerSettings settings;
  settings.host = address->host;
  settings.port = address->port;
  settings.password =
      registry.ReadString(kSettingsKey, QStringLiteral("AnonymousPassword")).value_or(kDefaultAnonymousPassword);
  return settings;
}

InstalledRecordLookup InstalledRecordsOf(const platform::Registry& registry) {
  // Value names compare without case, as the registry's do.
  auto records = std::make_shared<QHash<QString, QString>>();
  for (const QString& name : registry.ValueNames(kInstalledVersionsKey)) {
    const QString folded = name.toCaseFolded();
    if (records->contains(folded)) continue;  // the first of a name is the one the registry reads
    records->insert(folded, registry.ReadString(kInstalledVersionsKey, name).value_or(QString()));
  }
  return [records](const QString& name) {
    if (!IsPlainValueName(name)) return QString();
    return records->value(name.toCaseFolded());
  };
}

namespace {

// Separators and control characters replaced, leading dots and blanks dropped; may be empty.
QString CleanFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                     c.category() == QChar::Other_Control;
    out += bad ? QLatin1Char('_') : c;
  }
  qsizetype first = 0;
  while (first < out.size() && (out[first] == QLatin1Char('.') || out[first].isSpace())) ++first;
  return out.mid(first);
}

// At most 255 UTF-8 bytes, a short extension kept.
QString LimitFileName(const QString& name) {
  if (name.toUtf8().size() <= kMaxFileNameBytes) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot > 0 && name.size() - dot <= kMaxKeptExtension ? name.mid(dot) : QString();
  const int room = kMaxFileNameBytes - static_cast<int>(extension.toUtf8().size());
  return CutUtf8(name.left(name.size() - extension.size()), room) + extension;
}

const QString kFallbackSaveName = QStringLiteral("setup.exe");

}  // namespace

QString BareFileName(const QString& name) {
  const QString clean = CleanFileName(name);
  return clean.isEmpty() ? kFallbackSaveName : LimitFileName(clean);
}

QString SuggestedSaveName(const QString& entry) {
  const QString clean = CleanFileName(entry);
  return clean.isEmpty() ? kFallbackSaveName : LimitFileName(clean + QStringLiteral(".exe"));
}

QString ProgressLine(const QString& host, int port, const QString& entry) {
  QString url = QStringLiteral("ftp://") + host;
  if (port != kDefaultFtpPort) url += QLatin1Char(':') + QString::number(port);
  return url + QStringLiteral(" >>> ") + entry + QStringLiteral("is receiving. Please wait!!!");
}

}  // namespace zozurudez
