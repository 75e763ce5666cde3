/*
 * Runs a Python FTP server as a child process for one test and gives that test its port, its
 * served folder and its command log. The served tree and the log share one temporary folder that
 * lives as long as the object. Start launches the script and reads its standard output until a
 * full first line arrives, which must carry the port; until then the port stays 0. Put and
 * Commands work on the folder itself, not through FTP, so a test can place files before Start.
 */
#include "zozurudez/tests/FtpFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zozurudez_test {

FtpFixture::FtpFixture(QString password, QStringList extra) : password_(std::move(password)), extra_(std::move(extra)) {
  QDir(tree_.path()).mkpath(QStringLiteral("root"));
}

FtpFixture::~FtpFixture() {
  if (process_.state() != QProcess::NotRunning) {
    process_.closeWriteChannel();  // the fixture ends when its input closes
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
}

bool FtpFixture::Start() {
  QStringList args{QStringLiteral(VELTRIN_SOURCE_DIR "/tools/ftp-fixture/ftp_fixture.py"),
                   QStringLiteral("--root"),
                   Root(),
                   QStringLiteral("--password"),
                   password_,
                   QStringLiteral("--log"),
                   tree_.path() + QStringLiteral("/commands.log"),
                   QStringLiteral("--lifetime"),
                   QStringLiteral("90")};
  args += extra_;
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("/usr/bin/python3"), args);
  if (!process_.waitForStarted(10000)) return false;
  const QDeadlineTimer deadline(15000);
  QByteArray out;
  while (!deadline.hasExpired()) {
    // The floor of 1 ms keeps the wait positive if the deadline passes after the loop's check. A
    // wait that ends without data is fatal only when the process has gone.
    if (!process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      if (process_.state() == QProcess::NotRunning) return false;
      continue;
    }
    out += process_.readAllStandardOutput();
    const qsizetype end = out.indexOf('\n');
    // Output can arrive in pieces, so it is gathered until the line end is there.
    if (end < 0) continue;
    const QByteArray line = out.left(end).trimmed();
    if (!line.startsWith("PORT ")) return false;
    // "PORT 40213" gives 40213; text that is not a number gives 0, which counts as a failed start.
    port_ = line.mid(5).toInt();
    return port_ > 0;
  }
  return false;
}

void FtpFixture::Put(const QString& relativePath, const QByteArray& bytes) const {
  const QString path = Root() + QLatin1Char('/') + relativePath;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QStringList FtpFixture::Commands() const {
  QFile file(tree_.path() + QStringLiteral("/commands.log"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

int UnusedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back. If any step
  // fails the result is port 1.
  address.sin_port = 0;
  socklen_t size = sizeof(address);
  int port = 1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

}  // namespace zozurudez_test
