#pragma once
// Whether the web engine would refuse to start in this process. Run by root with its
// sandbox on, the engine reports no failure: it prints one line and ends the whole program
// (exit code 1) while it sets up. So the browser asks here before it loads the engine,
// from the conditions the engine itself reads. Tests put their own answer in its place
// for a scope.
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace tessaro {

// The engine's rule: refused when one of the process's user ids (real, effective, saved)
// is 0, unless its sandbox is off. It is off when QTWEBENGINE_DISABLE_SANDBOX is set (to
// anything, even empty), or when --no-sandbox is among the engine's switches: those in
// QTWEBENGINE_CHROMIUM_FLAGS when that is set (the program's arguments are then not read),
// else the program's arguments after --webEngineArgs. `arguments` begins with the
// program, as QCoreApplication::arguments does.
bool EngineRefusesToStart(bool rootUser, const QProcessEnvironment& environment, const QStringList& arguments);

// The rule for this process, or the answer a test put in its place.
bool EngineRefusesToStart();

class ScopedEngineRefusal {
 public:
  explicit ScopedEngineRefusal(bool refuses);
  ~ScopedEngineRefusal();
  ScopedEngineRefusal(const ScopedEngineRefusal&) = delete;
  ScopedEngineRefusal& operator=(const ScopedEngineRefusal&) = delete;

 private:
  std::optional<bool> previous_;
};

}  // namespace tessaro
