#include "ui/dialogs/settings_actions.h"

#include "core/library_instance.h"
#include "ui/timer/timer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/database/library_transfer.h"
#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/shortcuts_tab.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/dialogs/tag_management_dialog.h"
#include "ui/library/library_window.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/bar_shortcuts.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

// Qt splits this at the double semicolon into two choices; the export and the import file dialogs
// offer the same list.
const QString DATABASE_FILTERS = QStringLiteral("SQLite Database (*.sqlite3);;All Files (*)");

QString from_utf8(const std::string& text) { return QString::fromStdString(text); }

// Extension to the application that opens it: the locked choice, else the scan's.
std::map<std::string, std::string> effective_apps(const AppMapping& mapping, const LockedApps& locked) {
  // The second loop overwrites the first: with pdf scanned as A and locked to B, the result is B.
  // An extension without an application gets no entry, so callers meet a missing key and never an
  // empty name.
  std::map<std::string, std::string> apps;
  for (const auto& [extension, app] : mapping) {
    if (app && !app->empty()) apps[extension] = *app;
  }
  for (const auto& [extension, app] : locked) {
    if (!app.empty()) apps[extension] = app;
  }
  return apps;
}

}  // namespace

void show_default_apps_dialog(PracticeWindow& window, QWidget* parent) {
  Store& store = *window.store();
  ApplicationChoices& choices = window.application_choices();
  choices.rescan();
  // Locked choices for file types the library no longer holds are forgotten.
  choices.drop_locks_for_missing_file_types();
  const auto before = effective_apps(choices.mapping_so_far(), choices.locked_apps());

  DefaultAppsDialog dialog(choices.mapping_so_far(), choices.locked_apps(), choices.restore_delays(), parent);
  if (run_dialog(dialog) != QDialog::Accepted) return;
  auto [mapping, locked, delays] = dialog.get_mappings();
  choices.replace(std::move(mapping), std::move(locked), std::move(delays));

  // Saved layouts name the application that held each window; they follow the new choice.
  const auto after = effective_apps(choices.mapping_so_far(), choices.locked_apps());
  for (const auto& [extension, old_app] : before) {
    const auto now = after.find(extension);
    if (now == after.end() || now->second == old_app) continue;
    try {
      const int count = store.rename_app_in_snapshots(old_app, now->second, extension);
      if (count > 0) {
        window.statusBar()->showMessage(
            QStringLiteral("Transferred %1 saved window position(s) from %2 to %3")
                .arg(count)
                .arg(from_utf8(old_app), from_utf8(now->second)),
            5000);
      }
    } catch (const std::exception& error) {
      log::root()->warn("Moving saved window positions from {} to {} failed: {}", old_app, now->second,
                        error.what());
    }
  }
}

void show_practice_tag_manager(PracticeWindow& window, QWidget* parent) {
  if (!show_tag_manager(*window.store(), parent)) return;
  if (window.linked_library_window() != nullptr) window.linked_library_window()->refresh_tag_filter();
}

QString export_file_name(const QDate& day) {
  // With the year first and zero-padded fields, backups sort by age when sorted by name. Two
  // exports on one day are offered the same name.
  return QStringLiteral("library_backup_%1.sqlite3").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

void handle_export_db(Store& store, QWidget* parent) {
  // The file dialog starts in the folder that holds the library itself, with the dated name filled
  // in.
  const QString folder = QFileInfo(from_utf8(store.db_path())).absolutePath();
  const QString dest =
      prompts().save_file(parent, QStringLiteral("Export Library Database"),
                          QDir(folder).filePath(export_file_name(QDate::currentDate())), DATABASE_FILTERS);
  if (dest.isEmpty()) return;
  try {
    export_library(store, dest.toStdString());
  } catch (const std::exception& error) {
    prompts().critical(
        parent, QStringLiteral("Export Failed"),
        QStringLiteral("Could not export the database:\n%1").arg(QString::fromUtf8(error.what())));
    return;
  }
  prompts().information(parent, QStringLiteral("Export Complete"),
                        QStringLiteral("Library exported to:\n%1").arg(dest));
}

bool handle_import_db(Store& store, QWidget* parent, const std::function<void()>& before_replacing) {
  const QString source = prompts().open_file(parent, QStringLiteral("Import / Restore Library Database"),
                                             QString(), DATABASE_FILTERS);
  if (source.isEmpty()) return false;
  const auto answer = prompts().question(
      parent, QStringLiteral("Replace Library?"),
      QStringLiteral(
          "This will replace your current library database with the selected backup.\n\n"
          "This cannot be undone. Make sure you have exported your current library first.\n\nContinue?"),
      QMessageBox::Yes | QMessageBox::No);
  // Closing the question or answering No leaves the library untouched, and the hook has not run
  // yet.
  if (answer != QMessageBox::Yes) return false;
  // The default argument is an empty std::function, and calling one throws, hence the test. The
  // hook's effects remain even if the import then fails.
  if (before_replacing) before_replacing();
  try {
    // The call returns where the replaced library was kept; that place goes to the log and is not
    // shown in the message.
    const std::string backup = import_library(store, source.toStdString());
    // The windows still show the old library: nothing of it may be written into the new one.
    store.stop_writing();
    log::root()->info("Library replaced by {}; the one it replaced is kept as {}", source.toStdString(),
                      backup);
  } catch (const std::exception& error) {
    prompts().critical(
        parent, QStringLiteral("Import Failed"),
        QStringLiteral("Could not import the database:\n%1").arg(QString::fromUtf8(error.what())));
    // False tells the caller not to restart, so the program carries on and the settings dialog
    // stays open.
    return false;
  }
  prompts().information(
      parent, QStringLiteral("Import Complete"),
      QStringLiteral("Library database restored successfully.\n\nThe app will now restart."));
  return true;
}

bool restart_program(PracticeWindow* window) {
  std::vector<std::string> arguments;
  const QStringList own = QCoreApplication::arguments();
  // Counting starts at 1 because the first argument is the program itself, which is passed
  // separately below. A run started as "program x y" hands on x and y.
  for (qsizetype i = 1; i < own.size(); ++i) arguments.push_back(own[i].toStdString());
  // The new program takes the library's lock; this one lets go of it first.
  if (LibraryInstance* instance = LibraryInstance::current()) instance->release();
  if (!command_runner().start_detached(QCoreApplication::applicationFilePath().toStdString(), arguments)) {
    // This run saves nothing more to the replaced library, so it ends here.
    prompts().warning(window, QStringLiteral("Restart Failed"),
                      QStringLiteral("Lumetto could not start again by itself and closes now. Please start "
                                     "it again to use the restored library."));
    QCoreApplication::quit();
    return false;
  }
  // Closing the window, rather than quitting directly, lets its own close handling run first;
  // without a window quitting is all that is left.
  if (window != nullptr) {
    window->close();  // saves the window's state and ends the run
  } else {
    QCoreApplication::quit();
  }
  return true;
}

void show_settings(PracticeWindow& window) {
  QSettings& settings = window.settings();
  BarShortcuts& shortcuts = window.bar_shortcuts();
  // The key fields must get the keys the bar holds; taken anew (as set now) when the dialog closes.
  shortcuts.set_suspended(true);
  const auto resume = qScopeGuard([&shortcuts] { shortcuts.set_suspended(false); });
  SettingsDialog dialog(&window, &shortcuts);
  dialog.shortcuts_tab->load();
  dialog.minimize_on_launch_checkbox->setChecked(prefs::read(settings, prefs::minimize_on_launch));
  dialog.cleanup_checkbox->setChecked(prefs::read(settings, prefs::desktop_cleanup_enabled));
  dialog.auto_start_timer_checkbox->setChecked(prefs::read(settings, prefs::timer_auto_start_on_item_launch));
  dialog.auto_start_with_metronome_checkbox->setChecked(
      prefs::read(settings, prefs::timer_auto_start_with_metronome));
  dialog.count_in_checkbox->setChecked(prefs::read(settings, prefs::count_in_enabled));
  const int mode = dialog.spacebar_mode_combo->findData(prefs::read(settings, prefs::compact_spacebar_mode));
  dialog.spacebar_mode_combo->setCurrentIndex(mode >= 0 ? mode : 0);
  // Out-of-range stored values show (and are written back) at the nearest limit.
  dialog.global_restore_delay_spin->setValue(prefs::read(settings, prefs::restore_global_delay_sec));
  dialog.restore_poll_interval_spin->setValue(prefs::read(settings, prefs::restore_poll_interval_ms));
  dialog.restore_stable_polls_spin->setValue(prefs::read(settings, prefs::restore_stable_polls_required));

  QObject::connect(dialog.manage_apps_btn, &QPushButton::clicked, &dialog,
                   [&window, &dialog] { show_default_apps_dialog(window, &dialog); });
  QObject::connect(dialog.manage_tags_btn, &QPushButton::clicked, &dialog,
                   [&window, &dialog] { show_practice_tag_manager(window, &dialog); });
  QObject::connect(dialog.export_db_btn, &QPushButton::clicked, &dialog,
                   [&window, &dialog] { handle_export_db(*window.store(), &dialog); });
  bool restart = false;
  QObject::connect(dialog.import_db_btn, &QPushButton::clicked, &dialog, [&window, &dialog, &restart] {
    // A practice run under way belongs to the library it started in: it ends there, before the import.
    const auto end_practice_run = [&window] {
      if (window.timer_dialog() && window.timer_dialog()->practice_run_in_progress())
        window.timer_dialog()->stop_timer();
    };
    if (!handle_import_db(*window.store(), &dialog, end_practice_run)) return;
    restart = true;
    dialog.reject();
  });

  const int result = run_dialog(dialog);
  if (restart) {
    restart_program(&window);
    return;
  }
  if (result != QDialog::Accepted) return;
  settings.setValue(prefs::minimize_on_launch.name, dialog.minimize_on_launch_checkbox->isChecked());
  settings.setValue(prefs::desktop_cleanup_enabled.name, dialog.cleanup_checkbox->isChecked());
  settings.setValue(prefs::timer_auto_start_on_item_launch.name,
                    dialog.auto_start_timer_checkbox->isChecked());
  settings.setValue(prefs::timer_auto_start_with_metronome.name,
                    dialog.auto_start_with_metronome_checkbox->isChecked());
  settings.setValue(prefs::count_in_enabled.name, dialog.count_in_checkbox->isChecked());
  settings.setValue(prefs::compact_spacebar_mode.name, dialog.spacebar_mode_combo->currentData().toString());
  settings.setValue(prefs::restore_global_delay_sec.name, dialog.global_restore_delay_spin->value());
  settings.setValue(prefs::restore_poll_interval_ms.name, dialog.restore_poll_interval_spin->value());
  settings.setValue(prefs::restore_stable_polls_required.name, dialog.restore_stable_polls_spin->value());
  dialog.shortcuts_tab->save();
  settings.sync();
}

}  // namespace lumetto
