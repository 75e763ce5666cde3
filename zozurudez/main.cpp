// The update announcer: started by the logger, it lists the products that have a newer
// version on the update server and downloads a chosen setup program.
#include <QApplication>

#include "zozurudez/StartupCheck.h"
#include "zozurudez/unitAnnounce.h"

int main(int argc, char** argv) {
  // The check comes before the application object: a start with nothing to show ends
  // without connecting to the display, and so costs the logger's own start next to
  // nothing.
  const zozurudez::StartupFindings found = zozurudez::CheckForUpdates({});
  if (found.NothingToShow()) return 0;

  QApplication app(argc, argv);
  zozurudez::TForm1 form;
  const int status = form.FormCreate(found);
  if (status >= 0) return status;
  form.SetClosedHandler([] { QCoreApplication::quit(); });
  return app.exec();
}
