#pragma once

#include <functional>

class QDialog;

// The program's own modal dialogs (naming a collection, the batch editor, the delete choice ...) are
// shown through one routine, so a test can take the built dialog, fill it in and press its buttons
// instead of waiting on a modal event loop. Use it from the GUI thread only.
namespace lumetto {

// Shows the dialog modally and returns its result (QDialog::Accepted or QDialog::Rejected).
int run_dialog(QDialog& dialog);

// Replaces how dialogs are shown (empty: really show them); returns what was installed.
using DialogRunner = std::function<int(QDialog&)>;
DialogRunner install_dialog_runner(DialogRunner runner);

}  // namespace lumetto
