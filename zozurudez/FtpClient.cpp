#include "zozurudez/FtpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace zozurudez {
namespace {

constexpr qsizetype kMaxDetailChars = 200;

void InitCurlOnce() {
  // Before any thread uses libcurl; a static's initialisation runs once, guarded.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)init;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What one transfer learns from libcurl's callbacks.
struct Transfer {
  const FtpSink* sink = nullptr;
  qint64 maxBytes = -1;
  qint64 received = 0;
  bool tooLarge = false;
  bool sinkRefused = false;
  // The server's replies: a 230 marks the completed login. A multi-line reply ("ddd-")
  // runs to the line that starts with the same code and a blank.
  QByteArray openMultiLine;
  QByteArray lastReply;
  bool loggedIn = false;

  void ReplyLine(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (!openMultiLine.isEmpty()) {
      if (line.startsWith(openMultiLine + ' ')) {
        openMultiLine.clear();
        Completed(line);
      }
      return;
    }
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return;
    if (line.size() > 3 && line[3] == '-') {
      openMultiLine = line.left(3);
      return;
    }
    Completed(line);
  }

  void Completed(const QByteArray& line) {
    lastReply = line;
    if (line.startsWith("230")) loggedIn = true;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  const size_t total = size * count;
  static_cast<Transfer*>(user)->ReplyLine(QByteArray(data, static_cast<qsizetype>(total)));
  return total;
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t total = size * count;
  if (t->maxBytes >= 0 && t->received + static_cast<qint64>(total) > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // fails the transfer with a write error
  }
  if (!(*t->sink)(data, total)) {
    t->sinkRefused = true;
    return 0;
  }
  t->received += static_cast<qint64>(total);
  return total;
}

// Server and library texts as one line of a message, without the password.
QString Detail(const QByteArray& text, const QString& password) {
  QString out = QString::fromUtf8(text).trimmed();
  for (QChar& c : out) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  if (!password.isEmpty()) out.replace(password, QStringLiteral("***"));
  if (out.size() > kMaxDetailChars) out = out.left(kMaxDetailChars) + QStringLiteral("...");
  return out;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
  void operator()(char* s) const { curl_free(s); }
};

}  // namespace

QString EncodeFtpPath(const QByteArray& path) {
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c) || c == '/') {
      out += QLatin1Char(static_cast<char>(c));
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(kHex[c >> 4]);
      out += QLatin1Char(kHex[c & 0xF]);
    }
  }
  return out;
}

bool HasControlCharacter(const QByteArray& path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

std::optional<QString> BuildFtpUrl(const QString& host, int port, const QByteArray& path) {
  InitCurlOnce();
  std::unique_ptr<CURLU, CurlFree> url(curl_url());
  if (!url) return std::nullopt;
  // The first '/' ends the authority; the rest is the path as the server gets it.
  const QByteArray encoded = "/" + EncodeFtpPath(path).toLatin1();
  if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, host.toUtf8().constData(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PATH, encoded.constData(), CURLU_PATH_AS_IS) != CURLUE_OK) {
    return std::nullopt;
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, CurlFree> owned(text);
  return QString::fromUtf8(text);
}

FtpClient::FtpClient(FtpLogin login, FtpTimeouts timeouts) : login_(std::move(login)), timeouts_(timeouts) {
  InitCurlOnce();
}

FtpResult FtpClient::Retrieve(const QByteArray& remotePath, const FtpSink& sink, qint64 maxBytes) const {
  if (HasControlCharacter(remotePath)) {
    return {FtpOutcome::TransferFailed, QStringLiteral("the path on the server holds a control character")};
  }
  const auto url = BuildFtpUrl(login_.host, login_.port, remotePath);
  if (!url) return {FtpOutcome::ConnectFailed, QStringLiteral("the server's address is not usable")};
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return {FtpOutcome::ConnectFailed, QStringLiteral("the FTP client could not start")};

  Transfer transfer;
  transfer.sink = &sink;
  transfer.maxBytes = maxBytes;
  char errors[CURL_ERROR_SIZE] = {};
  const QByteArray urlText = url->toUtf8();
  const QByteArray user = login_.user.toUtf8();
  const QByteArray password = login_.password.toUtf8();
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, urlText.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // never through a proxy from the environment
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  // One RETR of the path as written: no CWD, no dot segments removed.
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
  curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
  curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, (timeouts_.responseMs + 999) / 1000)));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, timeouts_.lowSpeedSeconds)));
  if (maxBytes >= 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return {};

  const FtpOutcome outcome = transfer.loggedIn ? FtpOutcome::TransferFailed : FtpOutcome::ConnectFailed;
  QString detail;
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    detail = QStringLiteral("the file on the server is larger than %1 bytes").arg(maxBytes);
  } else if (transfer.sinkRefused) {
    detail = QStringLiteral("the received data could not be written");
  } else {
    detail = Detail(errors[0] != '\0' ? QByteArray(errors) : QByteArray(curl_easy_strerror(code)), login_.password);
    // The server's last word says more than the library's ("550 No such file").
    if (!transfer.lastReply.isEmpty() && !transfer.lastReply.startsWith('2') && !transfer.lastReply.startsWith('1')) {
      detail += QStringLiteral(" (") + Detail(transfer.lastReply, login_.password) + QLatin1Char(')');
    }
  }
  return {outcome, detail};
}

}  // namespace zozurudez
