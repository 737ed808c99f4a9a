#pragma once

// Scripted answers for the program's own modal dialogs (those shown through run_dialog): each dialog
// that would appear is handed to the next step of the script, which fills it in and presses a button.
// Header-only, for test programs that link lumetto_ui.

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <typeinfo>

#include "ui/dialogs/dialog_runner.h"

namespace lumetto::testing {

class DialogScript {
 public:
  using Step = std::function<int(QDialog&)>;

  DialogScript() : previous_(install_dialog_runner([this](QDialog& dialog) { return run(dialog); })) {}
  ~DialogScript() { install_dialog_runner(previous_); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The next dialog must be a D; `step` gets it and returns the dialog's result.
  template <typename D>
  DialogScript& then(std::function<int(D&)> step) {
    steps_.push_back([step](QDialog& dialog) {
      auto* typed = dynamic_cast<D*>(&dialog);
      if (typed == nullptr) {
        ADD_FAILURE() << "expected a " << typeid(D).name() << ", got \"" << dialog.windowTitle().toStdString()
                      << "\"";
        dialog.reject();
        return static_cast<int>(QDialog::Rejected);
      }
      return step(*typed);
    });
    return *this;
  }

  // The next dialog, whatever it is, is cancelled (its own reject runs).
  DialogScript& then_cancel() {
    steps_.push_back([](QDialog& dialog) {
      dialog.reject();
      return dialog.result();
    });
    return *this;
  }

  bool done() const { return steps_.empty(); }
  // Window titles of the dialogs shown, in order.
  QStringList titles;
  // Called with each dialog before its step runs, to look at it while it is up.
  std::function<void(QDialog&)> on_show;

 private:
  int run(QDialog& dialog) {
    titles << dialog.windowTitle();
    if (on_show) on_show(dialog);
    if (steps_.empty()) {
      ADD_FAILURE() << "unexpected dialog \"" << dialog.windowTitle().toStdString() << "\"";
      dialog.reject();
      return dialog.result();
    }
    const Step step = steps_.front();
    steps_.pop_front();
    return step(dialog);
  }

  std::deque<Step> steps_;
  DialogRunner previous_;
};

}  // namespace lumetto::testing
