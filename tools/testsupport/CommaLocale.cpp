#include "tools/testsupport/CommaLocale.h"

#include <QtGlobal>

#include <clocale>
#include <cstring>

namespace testsupport {

CommaLocale::CommaLocale()
    : previous_(std::setlocale(LC_ALL, nullptr)),
      previousPath_(qgetenv("LOCPATH")),
      hadPath_(qEnvironmentVariableIsSet("LOCPATH")) {
  qputenv("LOCPATH", VELTRIN_COMMA_LOCALE_DIR);
  active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

CommaLocale::~CommaLocale() {
  std::setlocale(LC_ALL, previous_.c_str());
  if (hadPath_) {
    qputenv("LOCPATH", previousPath_);
  } else {
    qunsetenv("LOCPATH");
  }
}

}  // namespace testsupport
