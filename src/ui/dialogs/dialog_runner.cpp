#include "ui/dialogs/dialog_runner.h"

#include <QDialog>
#include <utility>

namespace lumetto {

namespace {
DialogRunner& installed_runner() {
  static DialogRunner runner;
  return runner;
}
}  // namespace

int run_dialog(QDialog& dialog) {
  if (installed_runner()) return installed_runner()(dialog);
  return dialog.exec();
}

DialogRunner install_dialog_runner(DialogRunner runner) {
  return std::exchange(installed_runner(), std::move(runner));
}

}  // namespace lumetto
