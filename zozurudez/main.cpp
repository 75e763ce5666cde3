// The update announcer: started by the logger, it lists the products that have a newer
// version on the update server and downloads a chosen setup program.
//
// The logger starts it at each of its own starts, and most have no server to ask (none is
// built in): those end here, having loaded only the core library, and so cost the
// logger's start next to nothing. The network and the window are loaded only to ask one.
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

#include "platform/Registry.h"
#include "zozurudez/AnnouncerSettings.h"

namespace {

using Run = int (*)(int argc, char** argv);

constexpr char kWindowModule[] = "libzozurudez_window.so";

}  // namespace

int main(int argc, char** argv) {
  if (!zozurudez::LoadServerSettings(platform::Registry(platform::Registry::DefaultPath()))) return 0;

  // From the program's own folder, never from a search path.
  const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  QLibrary module(folder + QLatin1Char('/') + QLatin1String(kWindowModule));
  const auto run = module.load() ? reinterpret_cast<Run>(module.resolve("ZozurudezRun")) : nullptr;
  if (run == nullptr) {
    std::fprintf(stderr, "zozurudez: %s\n", qUtf8Printable(module.errorString()));
    return 1;
  }
  return run(argc, argv);
}
