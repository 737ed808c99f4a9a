#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

class QWidget;

// Every message box, input dialog, file dialog and browser opening of the program goes through one
// Prompts object, so a test can install a scripted one and walk through flows that would otherwise
// stop at a modal dialog. Use it from the GUI thread only.
namespace lumetto {

class Prompts {
 public:
  enum class Icon { Information, Warning, Critical, Question };

  // One button of a message box: a standard button (optionally relabelled), or a custom one with a role.
  struct Button {
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    QString text;  // the label; for a standard button, empty keeps its usual label
    QMessageBox::ButtonRole role = QMessageBox::ActionRole;  // custom buttons only
  };

  struct Message {
    Icon icon = Icon::Information;
    QString title;
    QString text;
    QString informative_text;
    Qt::TextFormat format = Qt::AutoText;
    std::vector<Button> buttons;  // none: a single OK
    int default_button = -1;      // index into buttons
    int escape_button = -1;       // index into buttons
  };

  virtual ~Prompts() = default;

  // Shows a modal message box. Returns the index of the chosen button (0 for the implicit OK), or -1
  // when the box was dismissed without one.
  virtual int message(QWidget* parent, const Message& message) = 0;

  // Text input; nullopt when cancelled.
  virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                          const QString& text = {},
                                          QLineEdit::EchoMode echo = QLineEdit::Normal) = 0;
  // Multi-line text input; nullopt when cancelled.
  virtual std::optional<QString> get_multiline_text(QWidget* parent, const QString& title,
                                                    const QString& label, const QString& text = {}) = 0;
  // One of `items`; nullopt when cancelled. With `editable` the user may type a new one.
  virtual std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label,
                                          const QStringList& items, int current = 0,
                                          bool editable = false) = 0;
  // A whole number from `minimum` to `maximum`; nullopt when cancelled. Not abstract, so stand-ins
  // written before it existed keep building; the base asks through QInputDialog.
  virtual std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value,
                                     int minimum, int maximum, int step = 1);

  // File dialogs: empty results when cancelled.
  virtual QString open_file(QWidget* parent, const QString& caption, const QString& dir = {},
                            const QString& filter = {}) = 0;
  virtual QStringList open_files(QWidget* parent, const QString& caption, const QString& dir = {},
                                 const QString& filter = {}) = 0;
  virtual QString save_file(QWidget* parent, const QString& caption, const QString& dir = {},
                            const QString& filter = {}) = 0;
  virtual QString existing_directory(QWidget* parent, const QString& caption, const QString& dir = {}) = 0;

  // Opens an address in the system browser (or a local file in its application). False when the
  // desktop refused.
  virtual bool open_url(const QUrl& url) = 0;

  // Shorthands over message() for the common boxes.
  void information(QWidget* parent, const QString& title, const QString& text);
  void warning(QWidget* parent, const QString& title, const QString& text);
  void critical(QWidget* parent, const QString& title, const QString& text);
  // A question with standard buttons; returns the chosen one, or NoButton when dismissed.
  QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                              QMessageBox::No,
                                       QMessageBox::StandardButton default_button = QMessageBox::NoButton);

  // The label a button shows: its own text, or the usual label of its standard button.
  static QString label_of(const Button& button);
};

// The real prompts over QMessageBox, QInputDialog, QFileDialog and QDesktopServices.
class DialogPrompts : public Prompts {
 public:
  int message(QWidget* parent, const Message& message) override;
  std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                  const QString& text, QLineEdit::EchoMode echo) override;
  std::optional<QString> get_multiline_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& text) override;
  std::optional<QString> get_item(QWidget* parent, const QString& title, const QString& label,
                                  const QStringList& items, int current, bool editable) override;
  QString open_file(QWidget* parent, const QString& caption, const QString& dir,
                    const QString& filter) override;
  QStringList open_files(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
  QString save_file(QWidget* parent, const QString& caption, const QString& dir,
                    const QString& filter) override;
  QString existing_directory(QWidget* parent, const QString& caption, const QString& dir) override;
  bool open_url(const QUrl& url) override;
};

// The process-wide prompts: the installed ones, else the real dialogs.
Prompts& prompts();

// A Yes/No question whose default answer is No; true when the user chose Yes.
bool ask_no_default(QWidget* parent, const QString& title, const QString& text);

// Installs `replacement` (not owned; nullptr restores the real dialogs) and returns what was installed.
Prompts* install_prompts(Prompts* replacement);

}  // namespace lumetto
