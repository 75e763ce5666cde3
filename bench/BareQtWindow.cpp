// A bare Qt program that links what the logger links (the same Qt modules and our three
// libraries, each loaded and initialised at start) and does nothing of the logger's own.
// The logger's figures are measured against it:
//   bare-qt-window                   one empty window of the logger's size, then its loop
//   bare-qt-window --dialog-after 100  waits 100 ms on the GUI thread (the wait before the
//                                    logger's first window), then runs one modal dialog of
//                                    the connection dialog's size with an OK and a Cancel
//                                    button
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--dialog-after") == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
    // Plain buttons, as the logger's dialogs have: a standard button box would also load
    // the style's icons for them, which the logger never does.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Device Connection"));
    dialog.resize(302, 166);
    QPushButton ok(QStringLiteral("OK"), &dialog);
    ok.setGeometry(140, 131, 83, 23);
    ok.setDefault(true);
    QPushButton cancel(QStringLiteral("Cancel"), &dialog);
    cancel.setGeometry(227, 131, 75, 23);
    QObject::connect(&ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(&cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
    return 0;
  }
  QWidget window;
  window.resize(799, 599);
  window.show();
  return app.exec();
}
