#pragma once
// The announcer's FTP client over libcurl, for the version list and the setup programs:
// passive, binary, no resume, one RETR of the path as the list writes it (no CWD, dot
// segments kept), the password never in a URL or a message.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace zozurudez {

struct FtpTimeouts {
  int connectMs = 60000;      // to connect (also the greeting and the login)
  int responseMs = 60000;     // for each reply of the server
  int lowSpeedSeconds = 60;   // data below 1 byte/s for this long fails
};

struct FtpLogin {
  QString host;
  int port = 21;
  QString user = QStringLiteral("Anonymous");
  QString password;
};

enum class FtpOutcome {
  Done,
  // Nothing reached a completed login: no network, unknown host, refused, no greeting or
  // login reply in time, login refused.
  ConnectFailed,
  // Anything after the login, or a request refused before a command was sent.
  TransferFailed,
};

struct FtpResult {
  FtpOutcome outcome = FtpOutcome::Done;
  QString message;  // for a message box; never holds the password
};

// Receives the bytes of a file; false stops the transfer as failed.
using FtpSink = std::function<bool(const char* data, std::size_t size)>;

class FtpClient {
 public:
  explicit FtpClient(FtpLogin login, FtpTimeouts timeouts = {});

  // Fetches `remotePath` in one RETR. `maxBytes` (when >= 0) fails a longer file. A path
  // holding a control character is refused before anything is sent. Blocking; callable
  // from any thread, one call at a time per object.
  FtpResult Retrieve(const QByteArray& remotePath, const FtpSink& sink, qint64 maxBytes = -1) const;

  const FtpLogin& Login() const { return login_; }

 private:
  FtpLogin login_;
  FtpTimeouts timeouts_;
};

// What one failed Retrieve learned: libcurl's result and what the callbacks saw.
struct FtpFailure {
  int curlCode = 0;  // a CURLcode
  QString host;      // the server's name, as the settings give it
  qint64 maxBytes = -1;
  bool tooLarge = false;     // more than maxBytes arrived or were announced
  bool sinkRefused = false;  // the receiver could not keep the bytes
  bool started = false;      // the file had begun to arrive
  QByteArray lastReply;      // the server's last complete reply
};

// The failure in words a user can act on, naming the server (never the library's own
// text, which tells a user nothing); a server's refusal keeps its own reply at the end.
QString DescribeFtpFailure(const FtpFailure& failure);

// The path percent-encoded for a URL: unreserved bytes and '/' kept, every other byte %XX.
QString EncodeFtpPath(const QByteArray& path);
bool HasControlCharacter(const QByteArray& path);
// "ftp://host:port/" and the encoded path, built with libcurl's URL API with the dot
// segments left as they are; nothing when libcurl refuses the host.
std::optional<QString> BuildFtpUrl(const QString& host, int port, const QByteArray& path);

}  // namespace zozurudez
