#pragma once
// What a test reads off our widgets: the entries of a combo box, a menu's entry or a button by its
// text.

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace lumetto::testing {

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
