#pragma once

// The program's QApplication. Every event, and every slot the event loop reaches (a button's click, a
// timer, a queued signal), is delivered through notify(), so an error that no handler caught ends up
// here instead of ending the program: it is logged with the event and its receiver, the musician is
// told once, and the program goes on. Windows still catch the errors they know what to say about;
// this is the net under them.

#include <QApplication>
#include <QSet>
#include <QString>

namespace lumetto {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void report(QObject* receiver, QEvent* event, const QString& what);
  void show_pending();

  // One box at a time, each error text once: an error that comes back while its box is up (a paint
  // that fails each time the box uncovers it) or after it was shown is only logged.
  QString pending_;
  bool box_up_ = false;
  QSet<QString> shown_;
};

}  // namespace lumetto
