#pragma once
// A window's widget or action, found by the object name the window gives it (the window's *_NAME
// constants): how tests reach what the musician clicks and reads while the window keeps its members
// to itself. Null when the window has none of that name and type.

#include <QLatin1String>
#include <QObject>

namespace lumetto::testing {

template <typename Child>
Child* named_child(const QObject& parent, const char* name) {
  return parent.findChild<Child*>(QLatin1String(name));
}

}  // namespace lumetto::testing
