// The reference for the start-up benchmarks: the least a Qt program can do to show a main window
// and run its event loop. It reports readiness the same way Lumetto does: once the event loop runs,
// or with LUMETTO_REPORT_READY=painted once the window has been painted, with its resident memory.
// With LUMETTO_REFERENCE_TEXT set the window shows that text in a label: what a first line of text
// costs a Qt program (its fonts found, loaded and shaped), which no window with words avoids.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long resident_kib() {
  long kib = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
  }
  return kib;
}

void report_and_quit(QApplication& app) {
  QTimer::singleShot(0, &app, [&app] {
    std::printf("LUMETTO_READY rss_kib=%ld\n", resident_kib());
    std::fflush(stdout);
    app.quit();
  });
}

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QApplication& app) : app_(app) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      report_and_quit(app_);
    }
    return false;
  }

 private:
  QApplication& app_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Reference");
  window.resize(900, 600);
  if (const char* text = std::getenv("LUMETTO_REFERENCE_TEXT")) {
    window.setCentralWidget(new QLabel(QString::fromUtf8(text)));
  }
  const char* mode = std::getenv("LUMETTO_REPORT_READY");
  FirstPaint first_paint(app);
  if (mode != nullptr && std::strcmp(mode, "painted") == 0) {
    window.installEventFilter(&first_paint);
  } else {
    report_and_quit(app);
  }
  window.show();
  return app.exec();
}
