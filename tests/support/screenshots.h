#pragma once
// For tests on the real display: waiting on the event loop for what the window manager does, and
// pictures of our windows saved where a run asks for them.

#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace lumetto::testing {

// Runs the event loop in 20 ms steps until `condition` holds or `timeout_ms` has passed; then the
// condition's own answer decides.
template <typename Condition>
bool wait_for(Condition condition, int timeout_ms = 3000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (condition()) return true;
    QTest::qWait(20);
  }
  return condition();
}

// Saves the picture as `name` in $LUMETTO_SCREENSHOT_DIR; does nothing when that is not set.
inline void save_shot(const QPixmap& picture, const QString& name) {
  const char* dir = std::getenv("LUMETTO_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  picture.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

// The window's _NET_WM_STATE as xprop prints it ("_NET_WM_STATE_ABOVE, ..."), read from the X server.
inline QString window_state_atoms(QWidget* window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
  xprop.waitForFinished(5000);
  return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

}  // namespace lumetto::testing
