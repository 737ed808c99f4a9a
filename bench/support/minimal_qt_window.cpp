// The reference for the start-up benchmark: the least a Qt program can do to show a main window
// and run its event loop. It reports readiness the same way Lumetto does.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Reference");
  window.resize(900, 600);
  window.show();
  QTimer::singleShot(0, &app, [&app] {
    std::fputs("LUMETTO_READY\n", stdout);
    std::fflush(stdout);
    app.quit();
  });
  return app.exec();
}
