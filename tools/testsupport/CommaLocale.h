#pragma once
// A C locale whose decimal separator is a comma, for a scope: an installed one, or one
// compiled from the system's locale sources (package locales) into a temporary folder
// that LOCPATH names. Active() says whether one could be had.
#include <QTemporaryDir>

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
  bool TryInstalled();
  std::string previous_;
  QTemporaryDir dir_;
  bool active_ = false;
};

}  // namespace testsupport
