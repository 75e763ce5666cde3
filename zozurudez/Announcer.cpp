// The announcer once it has a server to ask: the start-up's check, then the window when
// there is something to show. Loaded by the program only then, with the network and
// window libraries it needs.
#include <QApplication>

#include "zozurudez/StartupCheck.h"
#include "zozurudez/unitAnnounce.h"

extern "C" __attribute__((visibility("default"))) int ZozurudezRun(int argc, char** argv) {
  // The check comes before the application object: a start with nothing to show ends
  // without connecting to the display.
  const zozurudez::StartupFindings found = zozurudez::CheckForUpdates({});
  if (found.NothingToShow()) return 0;

  QApplication app(argc, argv);
  zozurudez::TForm1 form;
  const int status = form.FormCreate(found);
  if (status >= 0) return status;
  form.SetClosedHandler([] { QCoreApplication::quit(); });
  return app.exec();
}
