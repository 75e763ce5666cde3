/*
 * Predicts whether the web engine would end the process over its sandbox, from user ids,
 * environment and arguments. The call without parameters gathers these from the process and hands
 * them to the one with parameters, which depends on nothing else. An answer held by a
 * ScopedEngineRefusal comes before all of that.
 */
#include "tessaro/dialogs/EngineSandbox.h"

#include <QCoreApplication>

#include <unistd.h>

namespace tessaro {

namespace {

std::optional<bool>& Override() {
  // Empty means that no answer is in place and the real rule applies.
  static std::optional<bool> answer;
  return answer;
}

// The engine's own splitting of QTWEBENGINE_CHROMIUM_FLAGS: blanks separate, double
// quotes hold a switch with blanks together.
QStringList SplitFlags(const QString& flags) {
  QStringList parts;
  QString part;
  enum { Between, Quoted, Unquoted } state = Between;
  for (const QChar c : flags) {
    if (c == u' ') {
      if (state == Unquoted) {
        parts << part;
        part.clear();
        state = Between;
      } else if (state == Quoted) {
        part += c;
      }
    } else if (c == u'"') {
      if (state == Quoted) {
        // The closing quote ends the part even without a blank after it, and text before the
        // opening quote stays in it: --a="b c" gives the single part --a=b c.
        parts << part;
        part.clear();
        state = Between;
      } else {
        state = Quoted;
      }
    } else {
      part += c;
      if (state == Between) state = Unquoted;
    }
  }
  if (state == Unquoted) parts << part;
  return parts;
}

// Switches as the engine reads them: "--name" or "-name", a value after '=', names
// compared exactly; a bare "--" ends the switches.
bool HasNoSandboxSwitch(const QStringList& switches) {
  for (const QString& s : switches) {
    if (s == QLatin1String("--")) return false;
    QStringView name(s);
    if (name.startsWith(QLatin1String("--"))) {
      name = name.mid(2);
    } else if (name.startsWith(u'-')) {
      name = name.mid(1);
    } else {
      continue;
    }
    // Without '=' indexOf gives -1 and left returns the whole name, so --no-sandbox and
    // --no-sandbox=1 both match.
    if (name.left(name.indexOf(u'=')) == QLatin1String("no-sandbox")) return true;
  }
  return false;
}

bool RootUser() {
  uid_t real = 0, effective = 0, saved = 0;
  if (getresuid(&real, &effective, &saved) != 0) return geteuid() == 0;
  return real == 0 || effective == 0 || saved == 0;
}

}  // namespace

bool EngineRefusesToStart(bool rootUser, const QProcessEnvironment& environment, const QStringList& arguments) {
  if (!rootUser || environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"))) return false;
  const QString flags = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
  if (environment.contains(flags)) return !HasNoSandboxSwitch(SplitFlags(environment.value(flags)));
  // The search begins at 1 to pass over the program name. Without --webEngineArgs no argument
  // counts as an engine switch, so root is refused.
  const qsizetype start = arguments.indexOf(QStringLiteral("--webEngineArgs"), 1);
  return start < 0 || !HasNoSandboxSwitch(arguments.mid(start + 1));
}

bool EngineRefusesToStart() {
  if (Override()) return *Override();
  return EngineRefusesToStart(RootUser(), QProcessEnvironment::systemEnvironment(), QCoreApplication::arguments());
}

ScopedEngineRefusal::ScopedEngineRefusal(bool refuses) : previous_(Override()) { Override() = refuses; }

// Putting back the earlier answer lets scopes nest, as long as they end in reverse order.
ScopedEngineRefusal::~ScopedEngineRefusal() { Override() = previous_; }

}  // namespace tessaro
