#include "ui/prompts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace lumetto {

namespace {

Prompts* installed_prompts = nullptr;

QMessageBox::Icon to_qt_icon(Prompts::Icon icon) {
  switch (icon) {
    case Prompts::Icon::Information:
      return QMessageBox::Information;
    case Prompts::Icon::Warning:
      return QMessageBox::Warning;
    case Prompts::Icon::Critical:
      return QMessageBox::Critical;
    case Prompts::Icon::Question:
      return QMessageBox::Question;
  }
  // Reached only by a value that matches none of the four cases.
  return QMessageBox::NoIcon;
}

// Leaves the button list empty and both indexes at -1, which message() shows as a single OK;
// question() adds its own buttons afterwards.
Prompts::Message simple_message(Prompts::Icon icon, const QString& title, const QString& text) {
  Prompts::Message message;
  message.icon = icon;
  message.title = title;
  message.text = text;
  return message;
}

}  // namespace

void Prompts::information(QWidget* parent, const QString& title, const QString& text) {
  message(parent, simple_message(Icon::Information, title, text));
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text) {
  message(parent, simple_message(Icon::Warning, title, text));
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text) {
  message(parent, simple_message(Icon::Critical, title, text));
}

std::optional<int> Prompts::get_int(QWidget* parent, const QString& title, const QString& label, int value,
                                    int minimum, int maximum, int step) {
  // A cancelled dialog still returns an int, so only this flag tells a cancel from a real answer
  // such as 0.
  bool ok = false;
  const int chosen = QInputDialog::getInt(parent, title, label, value, minimum, maximum, step, &ok);
  if (!ok) return std::nullopt;
  return chosen;
}

// Turns the flag set into an ordered button list and maps the index from message() back to the
// flag at that position. Yes | No with No as default gives Yes index 0 and No index 1, and sets
// both the default and the escape index to 1.
QMessageBox::StandardButton Prompts::question(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button) {
  Message box = simple_message(Icon::Question, title, text);
  // Walk the flags in QMessageBox's own order so the buttons line up as the platform expects.
  for (unsigned flag = QMessageBox::FirstButton; flag <= QMessageBox::LastButton; flag <<= 1) {
    const auto standard = static_cast<QMessageBox::StandardButton>(flag);
    if (!buttons.testFlag(standard)) continue;
    // Read before the push below, so the size is the index this button is about to get. A default
    // that is not among the buttons never matches and leaves -1.
    if (standard == default_button) box.default_button = static_cast<int>(box.buttons.size());
    // No comes before Cancel in flag order, so Yes | No | Cancel sets the escape index to 1 and
    // then to 2: Cancel wins.
    if (standard == QMessageBox::Cancel || standard == QMessageBox::No) {
      box.escape_button = static_cast<int>(box.buttons.size());
    }
    box.buttons.push_back(Button{standard, {}, QMessageBox::InvalidRole});
  }
  const int chosen = message(parent, box);
  // Covers the -1 of a dismissed box, and also an empty flag set: message() then shows the
  // implicit OK and returns 0, which is already past the end of the empty list.
  if (chosen < 0 || chosen >= static_cast<int>(box.buttons.size())) return QMessageBox::NoButton;
  return box.buttons[chosen].standard;
}

// Custom text wins even on a standard button, and a custom button returns its text even when that
// is empty. The usual labels are fixed here, so no message box has to exist to look one up.
QString Prompts::label_of(const Button& button) {
  if (!button.text.isEmpty() || button.standard == QMessageBox::NoButton) return button.text;
  switch (button.standard) {
    case QMessageBox::Ok:
      return QStringLiteral("OK");
    case QMessageBox::Save:
      return QStringLiteral("Save");
    case QMessageBox::SaveAll:
      return QStringLiteral("Save All");
    case QMessageBox::Open:
      return QStringLiteral("Open");
    case QMessageBox::Yes:
      return QStringLiteral("Yes");
    case QMessageBox::YesToAll:
      return QStringLiteral("Yes to All");
    case QMessageBox::No:
      return QStringLiteral("No");
    case QMessageBox::NoToAll:
      return QStringLiteral("No to All");
    case QMessageBox::Abort:
      return QStringLiteral("Abort");
    case QMessageBox::Retry:
      return QStringLiteral("Retry");
    case QMessageBox::Ignore:
      return QStringLiteral("Ignore");
    case QMessageBox::Close:
      return QStringLiteral("Close");
    case QMessageBox::Cancel:
      return QStringLiteral("Cancel");
    case QMessageBox::Discard:
      return QStringLiteral("Discard");
    case QMessageBox::Help:
      return QStringLiteral("Help");
    case QMessageBox::Apply:
      return QStringLiteral("Apply");
    case QMessageBox::Reset:
      return QStringLiteral("Reset");
    case QMessageBox::RestoreDefaults:
      return QStringLiteral("Restore Defaults");
    default:
      return {};
  }
}

// Keeps `shown` parallel to message.buttons, then finds the result by comparing the clicked
// button's pointer with that list. exec() blocks in a nested event loop until the box closes.
int DialogPrompts::message(QWidget* parent, const Message& message) {
  QMessageBox box(parent);
  box.setIcon(to_qt_icon(message.icon));
  box.setWindowTitle(message.title);
  box.setTextFormat(message.format);
  box.setText(message.text);
  if (!message.informative_text.isEmpty()) box.setInformativeText(message.informative_text);

  std::vector<QAbstractButton*> shown;
  if (message.buttons.empty()) {
    // The implicit OK takes index 0, which is what the caller gets when it is clicked.
    shown.push_back(box.addButton(QMessageBox::Ok));
  }
  for (const Button& button : message.buttons) {
    QAbstractButton* added = nullptr;
    if (button.standard != QMessageBox::NoButton) {
      added = box.addButton(button.standard);
      if (added != nullptr && !button.text.isEmpty()) added->setText(button.text);
    } else {
      added = box.addButton(button.text, button.role);
    }
    // Pushed even when null, so that the indexes of later buttons do not shift.
    shown.push_back(added);
  }
  // Filters out the -1 that means unset, indexes past the end and null entries, so none of them is
  // used to read the list.
  const auto valid = [&](int index) {
    return index >= 0 && index < static_cast<int>(shown.size()) && shown[index] != nullptr;
  };
  if (valid(message.default_button)) {
    if (auto* push = qobject_cast<QPushButton*>(shown[message.default_button])) box.setDefaultButton(push);
  }
  if (valid(message.escape_button)) box.setEscapeButton(shown[message.escape_button]);

  box.exec();
  // Qt reports Escape as a click on the escape button if the box has one, so the loop returns that
  // button's index; a null pointer falls through to -1.
  QAbstractButton* clicked = box.clickedButton();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    if (clicked != nullptr && shown[i] == clicked) return i;
  }
  return -1;
}

// An accepted empty field gives an optional holding an empty string, which differs from the
// nullopt of a cancel. Qt's call takes echo before text, the reverse of the order here.
std::optional<QString> DialogPrompts::get_text(QWidget* parent, const QString& title, const QString& label,
                                               const QString& text, QLineEdit::EchoMode echo) {
  bool ok = false;
  const QString value = QInputDialog::getText(parent, title, label, echo, text, &ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<QString> DialogPrompts::get_multiline_text(QWidget* parent, const QString& title,
                                                         const QString& label, const QString& text) {
  bool ok = false;
  const QString value = QInputDialog::getMultiLineText(parent, title, label, text, &ok);
  if (!ok) return std::nullopt;
  return value;
}

// The answer is the item's text and not its index, so duplicate entries in `items` cannot be told
// apart by the caller.
std::optional<QString> DialogPrompts::get_item(QWidget* parent, const QString& title, const QString& label,
                                               const QStringList& items, int current, bool editable) {
  bool ok = false;
  const QString value = QInputDialog::getItem(parent, title, label, items, current, editable, &ok);
  if (!ok) return std::nullopt;
  return value;
}

QString DialogPrompts::open_file(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList DialogPrompts::open_files(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

// Yields only a path; nothing is created or written here.
QString DialogPrompts::save_file(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString DialogPrompts::existing_directory(QWidget* parent, const QString& caption, const QString& dir) {
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

// True means that the desktop took the request, not that the page was loaded.
bool DialogPrompts::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

Prompts& prompts() {
  static DialogPrompts real;
  return installed_prompts != nullptr ? *installed_prompts : real;
}

Prompts* install_prompts(Prompts* replacement) {
  Prompts* previous = installed_prompts;
  installed_prompts = replacement;
  return previous;
}

bool ask_no_default(QWidget* parent, const QString& title, const QString& text) {
  return prompts().question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace lumetto
