#pragma once

// A scripted stand-in for the program's prompts: records every box and dialog it was asked to show and
// answers from queues the test fills. Header-only, for test programs that link lumetto_ui.

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/prompts.h"

namespace lumetto::testing {

class FakePrompts : public Prompts {
 public:
  // A message box as it would have appeared.
  struct Shown {
    Icon icon = Icon::Information;
    QString title;
    QString text;
    QString informative_text;
    QStringList buttons;  // labels, standard buttons by their usual label
    int default_button = -1;
    int escape_button = -1;
    QWidget* parent = nullptr;
  };
  // An input or file dialog as it would have appeared.
  struct Asked {
    QString kind;  // "text", "multiline", "item", "int", "open_file", "open_files", "save_file", "directory"
    QString title;
    QString label;    // the label or caption
    QString initial;  // initial text or directory
    QStringList items;
  };

  std::vector<Shown> messages;
  std::vector<Asked> asked;
  std::vector<QUrl> opened_urls;

  // Answers, used front first. A message box answer names the button to click by its label; with no
  // answer left the box is dismissed (-1), as closing it would.
  std::deque<QString> button_answers;
  std::deque<std::optional<QString>> text_answers;  // get_text, get_multiline_text, get_item
  std::deque<QStringList> file_answers;             // every file and directory dialog; empty = cancelled
  bool open_url_result = true;
  // Called as each box appears, to look at the program's state while the box is up.
  std::function<void(const Shown&)> on_message;

  int message(QWidget* parent, const Message& message) override {
    Shown shown{message.icon, message.title,          message.text,          message.informative_text,
                {},           message.default_button, message.escape_button, parent};
    if (message.buttons.empty()) {
      shown.buttons << label_of(Button{QMessageBox::Ok, {}, QMessageBox::AcceptRole});
    }
    for (const Button& button : message.buttons) shown.buttons << label_of(button);
    messages.push_back(shown);
    if (on_message) on_message(shown);
    if (button_answers.empty()) return -1;
    const QString answer = button_answers.front();
    button_answers.pop_front();
    const int index = static_cast<int>(shown.buttons.indexOf(answer));
    if (index < 0) {
      ADD_FAILURE() << "scripted answer \"" << answer.toStdString() << "\" is not a button of \""
                    << message.title.toStdString() << "\": " << shown.buttons.join(", ").toStdString();
    }
    return index;
  }

  std::optional<QString> get_text(QWidget*, const QString& title, const QString& label, const QString& text,
                                  QLineEdit::EchoMode) override {
    asked.push_back({QStringLiteral("text"), title, label, text, {}});
    return next_text();
  }

  std::optional<QString> get_multiline_text(QWidget*, const QString& title, const QString& label,
                                            const QString& text) override {
    asked.push_back({QStringLiteral("multiline"), title, label, text, {}});
    return next_text();
  }

  std::optional<QString> get_item(QWidget*, const QString& title, const QString& label,
                                  const QStringList& items, int current, bool) override {
    asked.push_back({QStringLiteral("item"), title, label, items.value(current), items});
    return next_text();
  }

  // Answered from text_answers; the range asked for is kept in `items` as {minimum, maximum}.
  std::optional<int> get_int(QWidget*, const QString& title, const QString& label, int value, int minimum,
                             int maximum, int) override {
    asked.push_back({QStringLiteral("int"),
                     title,
                     label,
                     QString::number(value),
                     {QString::number(minimum), QString::number(maximum)}});
    const std::optional<QString> answer = next_text();
    if (!answer) return std::nullopt;
    return answer->toInt();
  }

  QString open_file(QWidget*, const QString& caption, const QString& dir, const QString&) override {
    asked.push_back({QStringLiteral("open_file"), caption, caption, dir, {}});
    return next_files().value(0);
  }

  QStringList open_files(QWidget*, const QString& caption, const QString& dir, const QString&) override {
    asked.push_back({QStringLiteral("open_files"), caption, caption, dir, {}});
    return next_files();
  }

  QString save_file(QWidget*, const QString& caption, const QString& dir, const QString&) override {
    asked.push_back({QStringLiteral("save_file"), caption, caption, dir, {}});
    return next_files().value(0);
  }

  QString existing_directory(QWidget*, const QString& caption, const QString& dir) override {
    asked.push_back({QStringLiteral("directory"), caption, caption, dir, {}});
    return next_files().value(0);
  }

  bool open_url(const QUrl& url) override {
    opened_urls.push_back(url);
    return open_url_result;
  }

  QStringList message_titles() const {
    QStringList titles;
    for (const Shown& shown : messages) titles << shown.title;
    return titles;
  }

 private:
  std::optional<QString> next_text() {
    if (text_answers.empty()) return std::nullopt;
    const bool cancelled = !text_answers.front().has_value();
    const QString value = text_answers.front().value_or(QString());
    text_answers.pop_front();
    if (cancelled) return std::nullopt;
    return value;
  }

  QStringList next_files() {
    if (file_answers.empty()) return {};
    QStringList answer = file_answers.front();
    file_answers.pop_front();
    return answer;
  }
};

// A FakePrompts installed as the program's prompts for its lifetime.
class ScopedFakePrompts : public FakePrompts {
 public:
  ScopedFakePrompts() : previous_(install_prompts(this)) {}
  ~ScopedFakePrompts() override { install_prompts(previous_); }
  ScopedFakePrompts(const ScopedFakePrompts&) = delete;
  ScopedFakePrompts& operator=(const ScopedFakePrompts&) = delete;

 private:
  Prompts* previous_;
};

}  // namespace lumetto::testing
