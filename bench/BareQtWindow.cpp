// A bare Qt Widgets program: one empty window, mapped, then its event loop. The time to
// its first window is what any Qt program pays; the logger's is measured against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(799, 599);
  window.show();
  return app.exec();
}
