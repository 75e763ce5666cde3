// Build step: the map page with the installation's tile settings placed into it.
// Arguments: the page, a file holding the tile address template, a file holding the
// attribution (both UTF-8, usually empty), the page to write.
#include <QFile>
#include <QString>

#include <cstdio>

#include "tessaro/dialogs/MapPage.h"

namespace {

bool Read(const char* path, QByteArray& bytes) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s page address-file attribution-file output\n", argv[0]);
    return 2;
  }
  QByteArray page, address, attribution;
  if (!Read(argv[1], page) || !Read(argv[2], address) || !Read(argv[3], attribution)) {
    std::fprintf(stderr, "%s: cannot read its inputs\n", argv[0]);
    return 1;
  }
  // The escaped settings keep the page ASCII, so Latin-1 round-trips it byte for byte.
  const QString placed = tessaro::PlaceTileSettings(QString::fromLatin1(page), QString::fromUtf8(address).trimmed(),
                                                    QString::fromUtf8(attribution).trimmed());
  QFile out(QString::fromLocal8Bit(argv[4]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(placed.toLatin1()) < 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[4]);
    return 1;
  }
  return 0;
}
