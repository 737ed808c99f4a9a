// A small application for the X11 window tests: one top-level window with the title, position and
// size given on the command line. With --ignore-close it refuses polite close requests without a word;
// with --ask-on-close it answers them as a program with unsaved work does, with a "Save changes?" box:
// "transient" a box that belongs to the window (WM_TRANSIENT_FOR, not modal), "modal" an
// application-modal box that names no window of ours; it says "ASKED" on standard output then. With
// --ignore-term it also survives SIGTERM, saying "TERM" on standard output when one arrives.
//   x11_test_window --title T [--x N --y N --width N --height N] [--ignore-close]
//                   [--ask-on-close transient|modal] [--ignore-term]

#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class Window : public QLabel {
 public:
  Window(bool ignore_close, QString ask) : ignore_close_(ignore_close), ask_(std::move(ask)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!ask_.isEmpty()) {
      event->ignore();
      if (question_ == nullptr) ask();
    } else if (ignore_close_) {
      event->ignore();
    } else {
      event->accept();
    }
  }

 private:
  void ask() {
    const bool transient = ask_ == "transient";
    question_ = new QMessageBox(QMessageBox::Question, "Save changes?", "Save the changes to your notes?",
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                transient ? this : nullptr);
    question_->setWindowModality(transient ? Qt::NonModal : Qt::ApplicationModal);
    question_->show();
    QTimer::singleShot(0, [] {
      std::puts("ASKED");
      std::fflush(stdout);
    });
  }

  bool ignore_close_;
  QString ask_;
  QMessageBox* question_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString title = "x11 test window";
  int x = 100, y = 100, width = 400, height = 300;
  bool ignore_close = false;
  QString ask;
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
    else if (a == "--ask-on-close")
      ask = args[++i];
    else if (a == "--ignore-term")
      signal(SIGTERM, [](int) {
        static const char said[] = "TERM\n";
        [[maybe_unused]] const auto written = write(STDOUT_FILENO, said, sizeof said - 1);
      });
  }
  Window window(ignore_close, ask);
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
  const int code = app.exec();
  // Qt 6.4's Wayland platform can hang for good while it is torn down (its event thread waits in
  // wl_display_read_events while the display is destroyed), which would keep a window closed on request
  // running as a process. This window has nothing to tidy up: it leaves as soon as its event loop ends.
  std::fflush(stdout);
  std::_Exit(code);
}
