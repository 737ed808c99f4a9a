// A small application for the X11 window tests: one top-level window with the title, position and
// size given on the command line. With --ignore-close it refuses polite close requests, like an
// application that asks "save changes?" and waits; with --ignore-term it also survives SIGTERM, saying
// "TERM" on standard output when one arrives.
//   x11_test_window --title T [--x N --y N --width N --height N] [--ignore-close] [--ignore-term]

#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class Window : public QLabel {
 public:
  explicit Window(bool ignore_close) : ignore_close_(ignore_close) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (ignore_close_) {
      event->ignore();
    } else {
      event->accept();
    }
  }

 private:
  bool ignore_close_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString title = "x11 test window";
  int x = 100, y = 100, width = 400, height = 300;
  bool ignore_close = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString next = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == "--title")
      title = args[++i];
    else if (a == "--x")
      x = args[++i].toInt();
    else if (a == "--y")
      y = args[++i].toInt();
    else if (a == "--width")
      width = args[++i].toInt();
    else if (a == "--height")
      height = args[++i].toInt();
    else if (a == "--ignore-close")
      ignore_close = true;
    else if (a == "--ignore-term")
      signal(SIGTERM, [](int) {
        static const char said[] = "TERM\n";
        [[maybe_unused]] const auto written = write(STDOUT_FILENO, said, sizeof said - 1);
      });
  }
  Window window(ignore_close);
  window.setText(title);
  window.setAlignment(Qt::AlignCenter);
  window.setWindowTitle(title);
  window.resize(width, height);
  window.move(x, y);
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("READY");
    std::fflush(stdout);
  });
  return app.exec();
}
