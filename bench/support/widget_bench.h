#pragma once

// What a benchmark that builds our windows needs before it times anything.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/style.h"

namespace lumetto::bench_support {

// Preferences in a folder of the benchmark's own, never the user's.
inline void private_preferences() {
  static QTemporaryDir dir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// The program's own look, applied once, so windows are measured as a musician sees them.
inline void styled() {
  static bool done = false;
  if (!done) apply_app_style(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  done = true;
}

}  // namespace lumetto::bench_support
