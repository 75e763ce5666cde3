// The update announcer: started by the logger, it lists the products that have a newer
// version on the update server and downloads a chosen setup program.
#include <QApplication>

#include "zozurudez/unitAnnounce.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zozurudez::TForm1 form;
  const int status = form.FormCreate();
  if (status >= 0) return status;
  form.SetClosedHandler([] { QCoreApplication::quit(); });
  return app.exec();
}
