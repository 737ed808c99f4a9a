#pragma once

// Widget tests look at the program's real look: the style sheet is applied once per test program.

#include <QApplication>

#include "ui/style.h"

namespace lumetto::testing {

inline void apply_app_style_once() {
  static const bool applied = [] {
    apply_app_style(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    return true;
  }();
  (void)applied;
}

}  // namespace lumetto::testing
