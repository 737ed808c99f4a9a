#include "ui/application.h"

#include <QEvent>
#include <QMetaEnum>
#include <QTimer>
#include <QWidget>
#include <exception>

#include "core/logging.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

// "MouseButtonRelease" and the like; the number for a type Qt has no name for.
QString event_type_name(int type) {
  const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
  return name != nullptr ? QString::fromLatin1(name) : QString::number(type);
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    report(receiver, event, QString::fromUtf8(error.what()));
  } catch (...) {
    report(receiver, event, QStringLiteral("an error of unknown kind"));
  }
  return false;
}

void Application::report(QObject* receiver, QEvent* event, const QString& what) {
  // The receiver is still there: its own handler has just thrown (a handler that deletes its object
  // and then throws is a fault of its own).
  QString target = receiver != nullptr ? QString::fromLatin1(receiver->metaObject()->className())
                                       : QStringLiteral("nothing");
  if (receiver != nullptr && !receiver->objectName().isEmpty())
    target += QStringLiteral(" \"%1\"").arg(receiver->objectName());
  log::root()->error("An error was not handled in the {} event of {}: {}",
                     event_type_name(event->type()).toStdString(), target.toStdString(), what.toStdString());
  if (box_up_ || !pending_.isEmpty() || shown_.contains(what)) return;
  pending_ = what;
  // Shown once the event loop is back at its top: a box opened inside a paint or in the middle of a
  // mouse press would run its own event loop on a half-handled event.
  QTimer::singleShot(0, this, [this] { show_pending(); });
}

void Application::show_pending() {
  const QString what = pending_;
  pending_.clear();
  if (what.isEmpty()) return;
  shown_.insert(what);
  box_up_ = true;
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{box_up_};
  prompts().critical(activeWindow(), QStringLiteral("Unexpected Error"),
                     QStringLiteral("Something went wrong that Lumetto did not expect:\n\n%1\n\n"
                                    "Lumetto goes on, and everything saved so far is kept. The log file "
                                    "has the details.")
                         .arg(what));
}

}  // namespace lumetto
