#include "tools/testsupport/CommaLocale.h"

#include <QFile>

#include <chrono>
#include <clocale>
#include <cstring>

#include "tools/testsupport/ChildProcess.h"

namespace testsupport {

CommaLocale::CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
  if (TryInstalled()) return;
  // localedef warns and exits 1 on harmless points of the sources; the locale is there all the same.
  if (dir_.isValid() &&
      RunProgram(QStringLiteral("localedef"),
                 {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                  dir_.filePath(QStringLiteral("de_DE.UTF-8"))},
                 std::chrono::seconds(60)) >= 0) {
    qputenv("LOCPATH", QFile::encodeName(dir_.path()));
    TryInstalled();
  }
}

CommaLocale::~CommaLocale() {
  std::setlocale(LC_ALL, previous_.c_str());
  qunsetenv("LOCPATH");
}

bool CommaLocale::TryInstalled() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
      return active_ = true;
  }
  return false;
}

}  // namespace testsupport
