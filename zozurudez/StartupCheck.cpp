/*
 * Goes through the check in one straight line: settings from the registry, the list fetched into
 * memory, then its comparison with the installed records. A step that cannot go on returns the
 * findings gathered so far, so the message texts are filled in on each way out.
 */
#include "zozurudez/StartupCheck.h"

namespace zozurudez {
namespace {

const QByteArray kListPath = QByteArrayLiteral("./pub/CD/ApplicationVersion.txt");

}  // namespace

StartupFindings CheckForUpdates(const StartupOptions& options) {
  StartupFindings found;
  const platform::Registry registry(options.registryPath);
  found.texts = LoadMessageTexts(registry, options.languageId);

  // No server configured: nothing is checked.
  found.server = LoadServerSettings(registry);
  if (!found.server) return found;

  QByteArray list;
  const FtpClient client({found.server->host, found.server->port, QStringLiteral("Anonymous"), found.server->password},
                         options.timeouts);
  const FtpResult fetched = client.Retrieve(
      kListPath,
      [&list](const char* data, std::size_t size) {
        list.append(data, static_cast<qsizetype>(size));
        return true;
      },
      kMaxListBytes);
  // A failure to connect or log in stays silent: without offers and without an error,
  // NothingToShow() holds. Only a failure after the login becomes a message.
  if (fetched.outcome == FtpOutcome::ConnectFailed) return found;
  if (fetched.outcome == FtpOutcome::TransferFailed) {
    found.error = QStringLiteral("The version list could not be downloaded: %1.").arg(fetched.message);
    return found;
  }

  VersionListResult read = ReadVersionList(list, InstalledRecordsOf(registry));
  if (read.error) {
    found.error = read.error->text;
    return found;
  }
  found.offers = std::move(read.offers);
  return found;
}

}  // namespace zozurudez
