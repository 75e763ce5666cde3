// A bare Qt program that links what the logger links (the same Qt modules and our three
// libraries, each loaded and initialised at start) and does nothing of the logger's own.
// The logger's figures are measured against it:
//   bare-qt-window                   one empty window of the logger's size, then its loop
//   bare-qt-window --dialog-after 100  waits 100 ms on the GUI thread (the wait before the
//                                    logger's first window), then runs one modal dialog of
//                                    the connection dialog's size with an OK and a Cancel
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--dialog-after") == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Device Connection"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addStretch();
    layout->addWidget(buttons);
    dialog.resize(302, 166);
    dialog.exec();
    return 0;
  }
  QWidget window;
  window.resize(799, 599);
  window.show();
  return app.exec();
}
