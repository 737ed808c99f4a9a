#pragma once

#include <QString>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Small pieces every dialog of ours is built from, so they look and behave alike.
namespace lumetto {

// A push button with the object name the style sheet styles it by ("DialogSaveButton", ...).
QPushButton* dialog_button(const QString& text, const char* object_name, QWidget* parent);

// The row of buttons at the bottom of a dialog: pushed to the right, in the order given.
QHBoxLayout* button_row(QPushButton* first, QPushButton* second);

// `content` centred in a table cell.
QWidget* centred_cell(QWidget* content, QWidget* parent);

// A label with the object name the style sheet and the tests know it by.
QLabel* named_label(const QString& text, const char* object_name, QWidget* parent);

// A word-wrapped hint in grey under the controls it explains.
QLabel* grey_hint(const QString& text, QWidget* parent);

// The stored key ("quarter", "eighth", ...) of the subdivision a metronome combo box shows.
std::string subdivision_key_of(const QComboBox* combo);

}  // namespace lumetto
