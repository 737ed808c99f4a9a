#include "window_management/event_loop_pause.h"

#include <QEventLoop>
#include <QTimer>

namespace lumetto {

void pause_with_event_loop(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace lumetto
