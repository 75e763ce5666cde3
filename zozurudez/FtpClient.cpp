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
  bool started = false;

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
    if (line.startsWith("150") || line.startsWith("125")) started = true;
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
  t->started = true;
  return total;
}

// A server's reply as one line of a message.
QString Detail(const QByteArray& text) {
  QString out = QString::fromUtf8(text).trimmed();
  for (QChar& c : out) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  if (out.size() > kMaxDetailChars) out = out.left(kMaxDetailChars) + QStringLiteral("...");
  return out;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
  void operator()(char* s) const { curl_free(s); }
};

bool IsRefusal(const QByteArray& reply) { return reply.startsWith('4') || reply.startsWith('5'); }

}  // namespace

QString DescribeFtpFailure(const FtpFailure& f) {
  const QString& host = f.host;
  QString words;
  bool withReply = false;  // the server refused something: its reply says what
  switch (f.curlCode) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      words = QStringLiteral("the update server's name %1 is not usable").arg(host);
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      words = QStringLiteral("the update server %1 could not be found; check the network connection").arg(host);
      break;
    case CURLE_COULDNT_CONNECT:
      words = QStringLiteral("the update server %1 could not be reached or did not accept the connection").arg(host);
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      words = QStringLiteral("%1 did not answer as an FTP server does").arg(host);
      break;
    case CURLE_LOGIN_DENIED:
      words = QStringLiteral("%1 refused the login").arg(host);
      withReply = true;
      break;
    case CURLE_REMOTE_ACCESS_DENIED:
      words = QStringLiteral("%1 refused access to the file").arg(host);
      withReply = true;
      break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
      words = QStringLiteral("the file is not on %1").arg(host);
      withReply = true;
      break;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
      words = QStringLiteral("no data connection to %1 could be opened; a firewall may block it").arg(host);
      break;
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_QUOTE_ERROR:
      words = QStringLiteral("%1 refused to start the transfer").arg(host);
      withReply = true;
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      words = f.started
                  ? QStringLiteral("the connection to %1 was closed before the whole file had arrived").arg(host)
                  : QStringLiteral("the connection to %1 was closed unexpectedly").arg(host);
      break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      words = f.started ? QStringLiteral("%1 stopped sending in the middle of the file").arg(host)
                        : QStringLiteral("%1 did not answer in time").arg(host);
      break;
    case CURLE_FILESIZE_EXCEEDED:
      break;  // below, with the limit
    case CURLE_OUT_OF_MEMORY:
      words = QStringLiteral("this computer ran out of memory");
      break;
    default:
      words = QStringLiteral("the transfer from %1 failed with error %2").arg(host).arg(f.curlCode);
      withReply = true;
      break;
  }
  // The callbacks know better than the code they make libcurl return.
  if (f.tooLarge || f.curlCode == CURLE_FILESIZE_EXCEEDED) {
    words = QStringLiteral("the file on %1 is larger than allowed (more than %2 bytes)").arg(host).arg(f.maxBytes);
    withReply = false;
  } else if (f.sinkRefused) {
    words = QStringLiteral("the received data could not be written");
    withReply = false;
  }
  if (withReply && IsRefusal(f.lastReply)) {
    words += QStringLiteral(" (the server said: \"%1\")").arg(Detail(f.lastReply));
  }
  return words;
}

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
  if (!url) return {FtpOutcome::ConnectFailed, QStringLiteral("the update server's name %1 is not usable").arg(login_.host)};
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return {FtpOutcome::ConnectFailed, QStringLiteral("the FTP client could not start")};

  Transfer transfer;
  transfer.sink = &sink;
  transfer.maxBytes = maxBytes;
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

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return {};

  const FtpOutcome outcome = transfer.loggedIn ? FtpOutcome::TransferFailed : FtpOutcome::ConnectFailed;
  QString detail = DescribeFtpFailure({.curlCode = static_cast<int>(code),
                                       .host = login_.host,
                                       .maxBytes = maxBytes,
                                       .tooLarge = transfer.tooLarge,
                                       .sinkRefused = transfer.sinkRefused,
                                       .started = transfer.started,
                                       .lastReply = transfer.lastReply});
  // A server may echo what it was sent.
  if (!login_.password.isEmpty()) detail.replace(login_.password, QStringLiteral("***"));
  return {outcome, detail};
}

}  // namespace zozurudez
