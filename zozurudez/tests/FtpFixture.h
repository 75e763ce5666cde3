#pragma once
// The fixture FTP server (tools/ftp-fixture) on 127.0.0.1, started for one test with its
// own tree and command log; it goes with the test.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zozurudez_test {

class FtpFixture {
 public:
  // `extra`: fault options of the fixture ("--stall-after", "100", ...).
  explicit FtpFixture(QString password, QStringList extra = {});
  ~FtpFixture();
  FtpFixture(const FtpFixture&) = delete;
  FtpFixture& operator=(const FtpFixture&) = delete;

  // False when the server did not report its port in time.
  bool Start();
  int Port() const { return port_; }
  QString Root() const { return tree_.path() + QStringLiteral("/root"); }
  // Writes a file of the served tree (folders made as needed).
  void Put(const QString& relativePath, const QByteArray& bytes) const;
  // The commands received so far, one a line.
  QStringList Commands() const;

 private:
  QString password_;
  QStringList extra_;
  QTemporaryDir tree_;
  QProcess process_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound, then let go).
int UnusedPort();

}  // namespace zozurudez_test
