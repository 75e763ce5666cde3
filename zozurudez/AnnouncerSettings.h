#pragma once
// What the announcer reads from the registry: its message texts, the update server and
// the anonymous password, and the installed-version records; and the texts it builds for
// a download.
#include <QLocale>
#include <QString>

#include <optional>

#include "platform/Registry.h"
#include "zozurudez/VersionList.h"

namespace zozurudez {

inline constexpr int kDefaultLanguageId = 1033;
inline constexpr int kDefaultFtpPort = 21;

// The key of the announcer's settings; its message texts are in sub-keys named by the
// language id.
inline const QString kSettingsKey = QStringLiteral("\\Software\\VB and VBA Program Settings\\Veltrin\\Diduvizo");
inline const QString kInstalledVersionsKey =
    QStringLiteral("\\Software\\VB and VBA Program Settings\\Veltrin\\ApplicationVersion");

// 1042 for Korean (South Korea), else 1033, as the logger chooses.
int LanguageIdFor(const QLocale& locale);
int SystemLanguageId();

struct MessageTexts {
  QString caption;     // "Message1"
  QString memo;        // "Message2"
  QString completion;  // "Message3"
};

MessageTexts DefaultMessageTexts();
// The key for `languageId`, the id written with "%4d".
QString MessageKey(int languageId);
// From the key of the language, else from the key of 1033 (a missing value reads as an
// empty text), else the defaults.
MessageTexts LoadMessageTexts(const platform::Registry& registry, int languageId);

// The update server and the password of the anonymous login. No built-in server: an empty
// `UpdateServerHost` checks nothing.
struct ServerSettings {
  QString host;  // empty: no server
  int port = kDefaultFtpPort;
  QString password;
};

inline const QString kDefaultAnonymousPassword = QStringLiteral("update-user@example.com");

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; nothing for a text that is
// none of them (an empty host, a port that is not 1 to 65535).
struct HostAndPort {
  QString host;
  int port = kDefaultFtpPort;
};
std::optional<HostAndPort> ParseServerHost(const QString& text);

// `UpdateServerHost` and `AnonymousPassword`; nothing when the host is empty or unusable.
std::optional<ServerSettings> LoadServerSettings(const platform::Registry& registry);

// The installed-version records, read once from the registry.
InstalledRecordLookup InstalledRecordsOf(const platform::Registry& registry);

// The save dialog's suggestion for an entry ("Quillet 3.10.1" gives "Quillet 3.10.1.exe").
// The entry is the server's text: the result is a bare file name (separators and control
// characters replaced by '_', leading dots and blanks dropped, at most 255 UTF-8 bytes with
// the extension kept, "setup.exe" when nothing is left).
QString SuggestedSaveName(const QString& entry);
QString BareFileName(const QString& name);

// "ftp://host[:port] >>> <entry>is receiving. Please wait!!!"
QString ProgressLine(const QString& host, int port, const QString& entry);

}  // namespace zozurudez
