#pragma once
// What a test reads off our widgets: a window's part by its object name, the entries of a combo box,
// a menu's entry by its text.

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace lumetto::testing {

// The child of `window` of this type and object name; a test failure (and an exception, which ends
// the test) when there is none.
template <class T>
T* named(const QObject& window, const char* name) {
  T* part = window.findChild<T*>(QString::fromLatin1(name));
  if (part == nullptr) {
    ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
    throw std::runtime_error(std::string("missing part ") + name);
  }
  return part;
}

inline QStringList combo_texts(const QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// The menu's entry with this text; a test failure (and nullptr) when there is none.
inline QAction* menu_action(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  ADD_FAILURE() << "no menu entry " << text.toStdString();
  return nullptr;
}

}  // namespace lumetto::testing
