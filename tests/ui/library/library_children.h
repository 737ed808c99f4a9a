#pragma once
// The library window's widgets and actions, found by the object names the window gives them
// (LibraryWindow::*_NAME): how tests reach what the musician clicks and reads.

#include <QLatin1String>

#include "ui/library/library_window.h"

namespace lumetto::testing {

template <typename Child>
Child* library_child(const LibraryWindow& window, const char* name) {
  return window.findChild<Child*>(QLatin1String(name));
}

}  // namespace lumetto::testing
