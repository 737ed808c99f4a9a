#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The library window's small questions: whether dropped files become a collection, a collection's
// name, a web address's name, and a web address typed in with its name. Each `ask` shows its dialog
// modally (through run_dialog) and hands back plain values; none of them changes the library.
namespace lumetto {

class AddAsCollectionDialog {
 public:
  // True only when the musician chose "Yes".
  static bool ask(int file_count, QWidget* parent);
};

class CreateCollectionDialog : public QDialog {
  Q_OBJECT

 public:
  // `file_names`, when given, are listed so the musician sees what goes in.
  CreateCollectionDialog(int file_count, const std::optional<QStringList>& file_names, QWidget* parent);
  // The trimmed name when accepted, else the empty string.
  static QString ask(int file_count, const std::optional<QStringList>& file_names, QWidget* parent);

  QString collection_name() const;

  QLabel* count_label = nullptr;
  QPlainTextEdit* files_box = nullptr;  // only when names were given
  QLineEdit* name_edit = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
};

class AddUrlDialog : public QDialog {
  Q_OBJECT

 public:
  AddUrlDialog(const QString& url, QWidget* parent);
  // The trimmed name when accepted (possibly empty), else the empty string.
  static QString ask(const QString& url, QWidget* parent);

  QString url_name() const;

  QLineEdit* name_edit = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* cancel_button = nullptr;
};

class AddUrlWithInputDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddUrlWithInputDialog(QWidget* parent);
  // (address, name) when accepted, the name falling back to the address; else two empty strings.
  static std::pair<QString, QString> ask(QWidget* parent);

  QString url() const;
  QString url_name() const;

  QLineEdit* url_edit = nullptr;
  QLineEdit* name_edit = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* cancel_button = nullptr;

  // Accepts only an address Lumetto can open as one; otherwise says why and stays open.
  void accept() override;

 private:
  void on_url_changed(const QString& text);
};

}  // namespace lumetto
