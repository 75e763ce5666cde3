#pragma once
// A C locale whose decimal separator is a comma, for a scope: de_DE, compiled from the
// system's locale sources (package locales) into the build folder when the test support
// is built, and named by LOCPATH while the scope lasts. Active() says whether it took.
#include <QByteArray>

#include <string>

namespace testsupport {

class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string previous_;
  QByteArray previousPath_;
  bool hadPath_ = false;
  bool active_ = false;
};

}  // namespace testsupport
