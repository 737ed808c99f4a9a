#include "ui/dialogs/dialog_runner.h"

#include <QDialog>
#include <utility>

namespace lumetto {

namespace {
DialogRunner& installed() {
  static DialogRunner runner;
  return runner;
}
}  // namespace

int run_dialog(QDialog& dialog) {
  if (installed()) return installed()(dialog);
  return dialog.exec();
}

DialogRunner install_dialog_runner(DialogRunner runner) {
  return std::exchange(installed(), std::move(runner));
}

}  // namespace lumetto
