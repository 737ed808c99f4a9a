#pragma once
// For tests on the real display: pictures of our windows saved where a run asks for them, and the
// window manager's state of a window (support/wait_for.h waits for what it does).

#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "support/wait_for.h"

namespace lumetto::testing {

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
