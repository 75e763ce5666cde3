#pragma once
// The announcer's start-up up to its window: the message texts, the update server, and the
// products the server's version list offers. It needs no window, so a start with nothing
// to offer ends before the window toolkit connects to the display; the logger starts the
// announcer at each of its own starts, and that is most of them.
#include <QString>

#include <optional>
#include <vector>

#include "platform/Registry.h"
#include "zozurudez/AnnouncerSettings.h"
#include "zozurudez/FtpClient.h"
#include "zozurudez/VersionList.h"

namespace zozurudez {

struct StartupOptions {
  QString registryPath = platform::Registry::DefaultPath();
  int languageId = SystemLanguageId();
  FtpTimeouts timeouts = {};
};

struct StartupFindings {
  MessageTexts texts;
  std::optional<ServerSettings> server;  // none: no server configured
  std::vector<Offer> offers;
  std::optional<QString> error;  // the list was bad or failed to arrive: its message box's text

  // Nothing offered and nothing to report: the program ends without a window.
  bool NothingToShow() const { return offers.empty() && !error; }
};

// Reads the texts and settings and fetches and reads the version list, in memory: nothing
// is written to, read from or removed in the working folder.
StartupFindings CheckForUpdates(const StartupOptions& options);

}  // namespace zozurudez
