#pragma once
// What a test reads off our widgets: a window's part by its object name, the entries of a combo box,
// a menu's entry or a button by its text.

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>
#include <string>

#include "support/named_child.h"

namespace lumetto::testing {

// The child of `window` of this type and object name; a test failure (and an exception, which ends
// the test) when there is none.
template <class T>
T* named(const QObject& window, const char* name) {
  T* part = named_child<T>(window, name);
  if (part == nullptr) {
    ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
    throw std::runtime_error(std::string("missing part ") + name);
  }
  return part;
}

// A part of a main window's central widget by its object name (a dialog the window is the parent of
// may use the same names for its own parts).
template <class T>
T* central(const QMainWindow& window, const char* name) {
  return named<T>(*window.centralWidget(), name);
}

// The button a main window's toolbar shows for the action of this object name.
inline QToolButton* toolbar_button(const QMainWindow& window, const char* action_name) {
  auto* button = qobject_cast<QToolButton*>(
      named<QToolBar>(window, "MainToolbar")->widgetForAction(named<QAction>(window, action_name)));
  if (button == nullptr) ADD_FAILURE() << "no toolbar button for " << action_name;
  return button;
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

// The push button inside `parent` that shows this text, as the musician finds it; a test failure (and
// nullptr) when there is none.
inline QPushButton* button_with_text(const QWidget* parent, const QString& text) {
  for (QPushButton* button : parent->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

}  // namespace lumetto::testing
