#include "ui/dialogs/small_dialogs.h"

#include "ui/dialogs/dialog_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_kinds.h"
#include "core/url_names.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

const QString NAME_PLACEHOLDER = QStringLiteral("e.g., Tutorial Video, Practice Track, Sheet Music...");
const QString URL_EXPLANATION =
    QStringLiteral("This URL will be added to your library. Clicking it will open in your default browser.");

QPushButton* cancel_button_for(QDialog* dialog) {
  auto* button = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", dialog);
  QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
  return button;
}

QPushButton* accept_button_for(QDialog* dialog, const QString& text) {
  auto* button = dialog_button(text, "DialogSaveButton", dialog);
  button->setDefault(true);
  QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
  return button;
}

QLabel* info_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("InfoLabel"));
  label->setWordWrap(true);
  // Addresses and names come from outside; they are shown as text, never interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool AddAsCollectionDialog::ask(int file_count, QWidget* parent) {
  Prompts::Message box;
  box.icon = Prompts::Icon::Question;
  box.title = QStringLiteral("Add as Collection?");
  box.text = QStringLiteral("Add these %1 files as a collection?").arg(file_count);
  box.informative_text = QStringLiteral(
      "Collections group multiple files (PDF, video, audio) that open together as a single practice "
      "unit.\n\nClick 'Yes' to create a collection, or 'No' to add files individually.");
  box.buttons = {{QMessageBox::Yes, {}, QMessageBox::YesRole}, {QMessageBox::No, {}, QMessageBox::NoRole}};
  box.default_button = 0;
  box.escape_button = 1;
  return prompts().message(parent, box) == 0;
}

// ---------------------------------------------------------------------------------------------------

CreateCollectionDialog::CreateCollectionDialog(int file_count, const std::optional<QStringList>& file_names,
                                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Create Collection"));
  setModal(true);
  setMinimumWidth(400);
  auto* layout = new QVBoxLayout(this);

  count_label = new QLabel(QStringLiteral("Creating a collection with %1 file(s):").arg(file_count), this);
  count_label->setWordWrap(true);
  layout->addWidget(count_label);

  if (file_names) {
    files_box = new QPlainTextEdit(this);
    files_box->setReadOnly(true);
    files_box->setMaximumHeight(100);
    QStringList lines;
    for (const QString& name : *file_names) lines << QStringLiteral("• ") + name;
    files_box->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(files_box);
  }

  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new QLabel(QStringLiteral("Collection Name:"), this));
  name_edit = new QLineEdit(this);
  name_edit->setPlaceholderText(QStringLiteral("Enter collection name..."));
  name_row->addWidget(name_edit, 1);
  layout->addLayout(name_row);

  cancel_button = cancel_button_for(this);
  ok_button = accept_button_for(this, QStringLiteral("OK"));
  ok_button->setEnabled(false);
  layout->addLayout(button_row(cancel_button, ok_button));

  connect(name_edit, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_button->setEnabled(!text.trimmed().isEmpty()); });
  name_edit->setFocus();
}

QString CreateCollectionDialog::collection_name() const { return name_edit->text().trimmed(); }

QString CreateCollectionDialog::ask(int file_count, const std::optional<QStringList>& file_names,
                                    QWidget* parent) {
  CreateCollectionDialog dialog(file_count, file_names, parent);
  if (run_dialog(dialog) != QDialog::Accepted) return {};
  return dialog.collection_name();
}

// ---------------------------------------------------------------------------------------------------

AddUrlDialog::AddUrlDialog(const QString& url, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add URL to Library"));
  setModal(true);
  setMinimumWidth(500);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_label(QStringLiteral("URL: ") + url, this));
  layout->addSpacing(10);
  layout->addWidget(new QLabel(QStringLiteral("Name for this URL:"), this));
  name_edit = new QLineEdit(this);
  name_edit->setPlaceholderText(NAME_PLACEHOLDER);
  if (const QString suggestion = suggest_name_from_url(url); !suggestion.isEmpty()) {
    name_edit->setText(suggestion);
  }
  layout->addWidget(name_edit);
  layout->addSpacing(10);
  layout->addWidget(info_label(URL_EXPLANATION, this));
  layout->addSpacing(20);

  cancel_button = cancel_button_for(this);
  add_button = accept_button_for(this, QStringLiteral("Add to Library"));
  layout->addLayout(button_row(cancel_button, add_button));

  name_edit->setFocus();
  name_edit->selectAll();
}

QString AddUrlDialog::url_name() const { return name_edit->text().trimmed(); }

QString AddUrlDialog::ask(const QString& url, QWidget* parent) {
  AddUrlDialog dialog(url, parent);
  if (run_dialog(dialog) != QDialog::Accepted) return {};
  return dialog.url_name();
}

// ---------------------------------------------------------------------------------------------------

AddUrlWithInputDialog::AddUrlWithInputDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Add URL to Library"));
  setModal(true);
  setMinimumWidth(500);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("URL:"), this));
  url_edit = new QLineEdit(this);
  url_edit->setPlaceholderText(QStringLiteral("e.g., https://www.youtube.com/watch?v=tutorial"));
  layout->addWidget(url_edit);
  layout->addSpacing(10);
  layout->addWidget(new QLabel(QStringLiteral("Name:"), this));
  name_edit = new QLineEdit(this);
  name_edit->setPlaceholderText(NAME_PLACEHOLDER);
  layout->addWidget(name_edit);
  layout->addSpacing(10);
  layout->addWidget(info_label(URL_EXPLANATION, this));
  layout->addSpacing(20);

  cancel_button = cancel_button_for(this);
  add_button = accept_button_for(this, QStringLiteral("Add to Library"));
  add_button->setEnabled(false);
  layout->addLayout(button_row(cancel_button, add_button));

  connect(url_edit, &QLineEdit::textChanged, this, &AddUrlWithInputDialog::on_url_changed);
  url_edit->setFocus();
}

void AddUrlWithInputDialog::on_url_changed(const QString& text) {
  const QString address = text.trimmed();
  add_button->setEnabled(!address.isEmpty());
  // Only an empty name field is filled in: a name the musician typed is never replaced.
  if (!address.isEmpty() && name_edit->text().isEmpty()) {
    if (const QString suggestion = suggest_name_from_url(address); !suggestion.isEmpty()) {
      name_edit->setText(suggestion);
    }
  }
}

void AddUrlWithInputDialog::accept() {
  if (!is_typed_web_address(url().toStdString())) {
    prompts().warning(this, QStringLiteral("Invalid URL"), QString::fromUtf8(TYPED_WEB_ADDRESS_RULE));
    url_edit->setFocus();
    return;
  }
  QDialog::accept();
}

QString AddUrlWithInputDialog::url() const { return url_edit->text().trimmed(); }

QString AddUrlWithInputDialog::url_name() const {
  const QString name = name_edit->text().trimmed();
  return name.isEmpty() ? url() : name;
}

std::pair<QString, QString> AddUrlWithInputDialog::ask(QWidget* parent) {
  AddUrlWithInputDialog dialog(parent);
  if (run_dialog(dialog) != QDialog::Accepted) return {};
  return {dialog.url(), dialog.url_name()};
}

}  // namespace lumetto
